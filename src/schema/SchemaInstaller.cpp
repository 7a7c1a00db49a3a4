#include "schema/SchemaInstaller.h"

#include "schema/SearchIndexes.h"

#include "platform/db/Catalog.h"
#include "platform/db/Connection.h"
#include "platform/db/Error.h"
#include "platform/db/Transaction.h"

#include <optional>
#include <stdexcept>

namespace schema {

namespace db = platform::db;

namespace {

// Runs fn inside a transaction of its own unless the caller already holds one.
template <class Fn> void inTransaction(db::Connection& conn, Fn&& fn)
{
    if (conn.inTransaction()) {
        fn();
        return;
    }
    db::Transaction tx(conn, db::TransactionMode::Immediate);
    fn();
    tx.commit();
}

bool extensionInstalled(db::Connection& conn, const char* name)
{
    return !conn.scalar("SELECT 1 FROM pg_extension WHERE extname = ?", {name}).isNullOrEmpty();
}

// citext once per database. Outside the creating transaction: two databases being set up at
// once on one server must not abort each other's creation over the extension's catalogue row.
void runPrelude(db::Connection& conn, const DdlGenerator& gen)
{
    if (gen.engine() != db::Engine::PostgreSQL || conn.inTransaction()) {
        for (const std::string& s : gen.prelude())
            conn.execute(s);
        return;
    }
    if (extensionInstalled(conn, "citext"))
        return;
    try {
        for (const std::string& s : gen.prelude())
            conn.execute(s);
    } catch (const db::Error&) {
        // A concurrent CREATE EXTENSION won the race; anything else is a real failure.
        if (!extensionInstalled(conn, "citext"))
            throw;
    }
}

std::size_t characters(const std::string& utf8)
{
    std::size_t n = 0;
    for (unsigned char c : utf8)
        n += (c & 0xC0) != 0x80;
    return n;
}

// Refuses, before anything is written, a text the column would refuse, naming the column.
void checkFits(const char* table, const char* column, const std::string& value)
{
    const Column& c = SchemaDescription::current().column(table, column);
    if (c.type == ColumnType::Varchar && characters(value) > static_cast<std::size_t>(c.length))
        throw std::invalid_argument(std::string(table) + "." + column + " holds at most " +
                                    std::to_string(c.length) + " characters");
}

void checkInitialData(const InitialData& data)
{
    checkFits("secUsers", "User_name", data.adminGroupName);
    checkFits("secUsers", "User_name", data.adminUserName);
    checkFits("secUsers", "User_pass", data.adminPassword);
    checkFits("Settings", "Setting_value", data.backupPath);
}

} // namespace

DdlGenerator SchemaInstaller::generatorFor(const db::Connection& conn)
{
    return DdlGenerator(conn.engine());
}

void SchemaInstaller::create(db::Connection& conn)
{
    const DdlGenerator gen = generatorFor(conn);
    runPrelude(conn, gen);
    if (!conn.inTransaction())
        prepareSearchIndexes(conn);
    const auto statements = gen.createStatements(SchemaDescription::current());
    inTransaction(conn, [&] {
        for (const std::string& s : statements)
            conn.execute(s);
        createSearchIndexes(conn, false);
    });
}

void SchemaInstaller::insertInitialData(db::Connection& conn, const InitialData& data)
{
    checkInitialData(data);
    inTransaction(conn, [&] {
        conn.execute("INSERT INTO secUsers (User_id, Parent_id, User_name, Features, Folder_perm, "
                     "Doc_perm) VALUES (1, 0, ?, 4095, 4095, 4095)",
                     {data.adminGroupName});
        conn.execute("INSERT INTO secUsers (User_id, Parent_id, User_name, User_pass, Features, "
                     "Folder_perm, Doc_perm) VALUES (2, 1, ?, ?, 4095, 4095, 4095)",
                     {data.adminUserName, data.adminPassword});
        // In this order and with these ids; the settings store finds them by name.
        const struct {
            int id;
            const char* name;
            std::string value;
        } settings[] = {
            {1, "Version", SchemaDescription::current().version()},
            {3, "DoBackup", "False"},
            {4, "BackupPath", data.backupPath},
            {6, "BackupCount", "1"},
            {5, "BackupLastDate", "0"},
        };
        for (const auto& s : settings)
            conn.execute("INSERT INTO Settings (Setting_id, Setting_name, Setting_value, Dept_ID, "
                         "User_ID) VALUES (?, ?, ?, 0, 0)",
                         {s.id, s.name, s.value});
    });
}

void SchemaInstaller::createWithInitialData(db::Connection& conn, const InitialData& data)
{
    checkInitialData(data);
    const DdlGenerator gen = generatorFor(conn);
    runPrelude(conn, gen);
    prepareSearchIndexes(conn);
    inTransaction(conn, [&] {
        create(conn);
        insertInitialData(conn, data);
    });
}

bool SchemaInstaller::isSystemDatabase(db::Connection& conn)
{
    const db::Catalog catalog(conn);
    for (const std::string& t : SchemaDescription::current().coreTables())
        if (!catalog.hasTable(t))
            return false;
    return true;
}

std::vector<std::string> SchemaInstaller::missingTables(db::Connection& conn)
{
    const db::Catalog catalog(conn);
    std::vector<std::string> missing;
    for (const Table& t : SchemaDescription::current().tables())
        if (!catalog.hasTable(t.name))
            missing.push_back(t.name);
    return missing;
}

} // namespace schema
