#pragma once
// CREATE statements for one engine from the schema description.
//
// Text comparison ignores letter case on both engines, for every text column, because the
// system's SQL relies on it everywhere (the original database collation was case- and
// accent-insensitive): unique names such as secUsers.User_name, settings found by name written
// once as "DoBackup" and once as "DOBACKUP", searches with LIKE.
//  - SQLite: COLLATE NOCASE on every text column. Equality, ORDER BY, indexes and unique
//    indexes follow it; LIKE is ASCII-case-insensitive by default.
//  - PostgreSQL: the citext type on every text column. Chosen over lower() expression indexes,
//    which make only the uniqueness case-insensitive and leave every `col = 'x'` of the
//    system's SQL case-sensitive, and over a nondeterministic ICU collation, which PostgreSQL 15
//    refuses under LIKE. citext keeps =, LIKE, ORDER BY and unique indexes case-insensitive with
//    the SQL unchanged. Caveat: a parameter bound with the explicit type text (OID 25) compares
//    as text, so string parameters must be sent untyped; and citext must be on the search_path.
// Neither engine folds Arabic diacritics as the original accent-insensitive collation did.
//
// Declared lengths, Varchar(n): enforced on both engines by CHECK (length <= n), for every such
// column. SQL Server refused any over-long text, and the system relies on that refusal (settings
// values over 128 characters, user-log remarks over 100, keywords over 24). citext has no length
// modifier, so PostgreSQL needs the CHECK too; both engines then report a check violation.
// Value ranges of Tinyint (0..255) and bit (0, 1) are checked on both engines, those of Integer,
// Smallint and Money on SQLite, whose INTEGER and NUMERIC hold any 64-bit value.
#include "platform/db/Connection.h"
#include "schema/SchemaDescription.h"

#include <string>
#include <string_view>
#include <vector>

namespace schema {

using platform::db::Engine;

class DdlGenerator {
public:
    explicit DdlGenerator(Engine engine) : engine_(engine) {}

    Engine engine() const { return engine_; }

    // A table, column or index name as the engine's dialect quotes it: the exact letters on
    // SQLite, folded to lower case on PostgreSQL (the same as created unquoted).
    std::string name(std::string_view identifier) const;

    // The engine's type for a column, without constraints ("citext", "numeric(19,4)", ...).
    std::string columnType(const Column& column) const;
    // Full column definition: type, NOT NULL, DEFAULT, collation, checks.
    std::string columnDefinition(const Table& table, const Column& column) const;

    std::string createTable(const Table& table) const;
    std::string createIndex(const Table& table, const Index& index) const;
    std::vector<std::string> seedInserts(const Table& table) const;

    // Statements that must run before the tables, outside the creating transaction
    // (PostgreSQL: the citext extension). Empty on SQLite.
    std::vector<std::string> prelude() const;

    // Every table with its indexes in creation order, then the seed rows in table order.
    std::vector<std::string> createStatements(const SchemaDescription& description) const;

    // An engine-neutral literal of a seed value.
    static std::string literal(const SeedValue& value);

private:
    std::vector<std::string> checks(const Column& column) const;
    bool postgres() const { return engine_ == Engine::PostgreSQL; }

    Engine engine_;
};

} // namespace schema
