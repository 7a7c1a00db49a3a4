#pragma once
// The one description of the database schema at the current version: every table in creation
// order with its columns, keys, named indexes, extra lookup indexes and seed rows. DDL for each
// engine is generated from it (DdlGenerator); nothing else spells the schema out.
#include "schema/SchemaModel.h"

#include <string>
#include <string_view>
#include <vector>

namespace schema {

class SchemaDescription {
public:
    // The schema a newly created database has ("1.0.54").
    static const SchemaDescription& current();

    const std::string& version() const { return version_; }
    const std::vector<Table>& tables() const { return tables_; }

    // Case-insensitive look-ups; nullptr when absent.
    const Table* findTable(std::string_view table) const;
    const Column* findColumn(std::string_view table, std::string_view column) const;
    // Like the above but throw std::out_of_range naming what is missing.
    const Table& table(std::string_view table) const;
    const Column& column(std::string_view table, std::string_view column) const;

    // Tables an existing database of this system has at any version the upgrade chain can
    // climb from (the chain creates the others itself).
    const std::vector<std::string>& coreTables() const { return coreTables_; }

    std::size_t namedIndexCount() const; // the system's own indexes (25)
    std::size_t seedRowCount() const;    // rows the creation script writes (23)

    explicit SchemaDescription(std::string version, std::vector<Table> tables,
                               std::vector<std::string> coreTables);

private:
    std::string version_;
    std::vector<Table> tables_;
    std::vector<std::string> coreTables_;
};

} // namespace schema
