#pragma once
// Where the engines' SQL differs, in one place per engine. Pure text builders take names the
// program chose (or that passed checkIdentifier); the operations taking a Connection run
// statements themselves.
#include "platform/db/Catalog.h"
#include "platform/db/Connection.h"
#include "platform/db/FieldType.h"

#include <string>
#include <string_view>
#include <vector>

namespace platform::db {

class Dialect {
public:
    virtual ~Dialect() = default;
    virtual Engine engine() const = 0;

    // The statement in the engine's own terms: on PostgreSQL bracket names are stripped
    // ("[Doc_Store]" -> "Doc_Store") and "?" placeholders numbered; SQLite takes it as is.
    virtual std::string translate(std::string_view sql) const = 0;

    // A name safe to put in SQL: letters (ASCII or Arabic), digits and "_", not starting
    // with a digit, at most 63 bytes. Names users choose must pass before they are used.
    static bool isSafeIdentifier(std::string_view name);
    static void checkIdentifier(std::string_view name); // UsageError when not safe
    // "Name" quoted for the engine; on PostgreSQL folded to lower case, matching tables that
    // were created unquoted. Brackets around the name are removed first.
    virtual std::string quoteIdentifier(std::string_view name) const = 0;

    // Column type text for CREATE/ALTER TABLE.
    virtual std::string typeName(FieldType type, int size = 0) const = 0;

    // "SELECT ..." limited to the first n rows.
    std::string limit(std::string_view select, long n) const;
    // String concatenation of SQL expressions.
    std::string concat(const std::vector<std::string>& expressions) const;
    // Predicate comparing two text expressions without regard to (ASCII) letter case.
    virtual std::string equalsIgnoringCase(std::string_view left, std::string_view right) const = 0;
    // Predicate true when the text expression is a non-empty run of decimal digits.
    virtual std::string digitsOnly(std::string_view expression) const = 0;

    std::string addColumn(std::string_view table, std::string_view column,
                          std::string_view typeDecl) const;
    std::string dropColumn(std::string_view table, std::string_view column) const;
    std::string renameColumn(std::string_view table, std::string_view from,
                             std::string_view to) const;
    std::string dropIndex(std::string_view table, std::string_view index) const;
    // Changes a column's type (typeDecl as from typeName). SQLite keeps values as they are and
    // changes the declared type; PostgreSQL converts the stored values.
    virtual void alterColumnType(Connection& conn, std::string_view table, std::string_view column,
                                 std::string_view typeDecl) const = 0;

    // Databases next to this one: PostgreSQL databases of the server (no templates), or SQLite
    // files (".db", ".sqlite", ".sqlite3") in the folder of the connection's file.
    virtual std::vector<std::string> listDatabases(Connection& conn) const = 0;
    virtual void createDatabase(Connection& conn, const std::string& name) const = 0;
    virtual void dropDatabase(Connection& conn, const std::string& name) const = 0;
    void vacuum(Connection& conn) const;

    // Serialises key allocation on table+column for the current transaction (PostgreSQL
    // transaction-scoped advisory lock; SQLite holds the write lock already).
    virtual void lockKey(Connection& conn, std::string_view table,
                         std::string_view column) const = 0;

    // Schema reading, used by Catalog.
    virtual std::vector<std::string> tables(Connection& conn) const = 0;
    virtual std::vector<ColumnDef> columns(Connection& conn, std::string_view table) const = 0;
    virtual std::vector<IndexDef> indexes(Connection& conn, std::string_view table) const = 0;

    static const Dialect& forEngine(Engine engine);

protected:
    // The column types each engine names its own way; typeNameWith names the others alike.
    struct EngineTypeNames {
        const char* autoInc;
        const char* floating;
        const char* currency;
        const char* blob;
        const char* dateTime;
    };
    static std::string typeNameWith(const EngineTypeNames& own, FieldType type, int size);
};

// A name exactly as the database spells it, double-quoted (valid on both engines).
std::string quoteExact(std::string_view name);

// Removes one pair of surrounding brackets or double quotes: "[Doc_id]" -> "Doc_id".
std::string_view unbracket(std::string_view name);

} // namespace platform::db
