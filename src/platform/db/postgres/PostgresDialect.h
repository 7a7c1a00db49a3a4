/*
 * Declares the PostgreSQL implementation of the Dialect interface: it reports Engine::PostgreSQL
 * and supplies SQL translation, identifier quoting, type names and expression builders. It also
 * declares operations run through a given Connection: column type changes, listing, creating and
 * dropping databases, key locking, and reading table, column and index definitions.
 */
#pragma once
#include "platform/db/Dialect.h"

namespace platform::db::detail {

class PostgresDialect final : public Dialect {
public:
    Engine engine() const override { return Engine::PostgreSQL; }
    std::string translate(std::string_view sql) const override;
    std::string quoteIdentifier(std::string_view name) const override;
    std::string typeName(FieldType type, int size) const override;
    std::string digitsOnly(std::string_view expression) const override;
    std::string equalsIgnoringCase(std::string_view a, std::string_view b) const override;
    void alterColumnType(Connection& conn, std::string_view table, std::string_view column,
                         std::string_view typeDecl) const override;
    std::vector<std::string> listDatabases(Connection& conn) const override;
    void createDatabase(Connection& conn, const std::string& name) const override;
    void dropDatabase(Connection& conn, const std::string& name) const override;
    void lockKey(Connection& conn, std::string_view table, std::string_view column) const override;
    std::vector<std::string> tables(Connection& conn) const override;
    std::vector<ColumnDef> columns(Connection& conn, std::string_view table) const override;
    std::vector<IndexDef> indexes(Connection& conn, std::string_view table) const override;
};

} // namespace platform::db::detail
