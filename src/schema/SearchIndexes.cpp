#include "schema/SearchIndexes.h"

#include "platform/db/Connection.h"
#include "platform/db/Error.h"

namespace schema {

namespace db = platform::db;

namespace {

bool pgExtensionInstalled(db::Connection& conn)
{
    return !conn.scalar("SELECT 1 FROM pg_extension WHERE extname = 'pg_trgm'").isNullOrEmpty();
}

bool pgExtensionAvailable(db::Connection& conn)
{
    return !conn.scalar("SELECT 1 FROM pg_available_extensions WHERE name = 'pg_trgm'")
                .isNullOrEmpty();
}

const char* const kSqlite[] = {
    "CREATE VIRTUAL TABLE IF NOT EXISTS Doc_Name_Fts USING fts5(Doc_name, content='Doc_Store', "
    "content_rowid='Doc_id', tokenize='trigram')",
    "CREATE TRIGGER IF NOT EXISTS Doc_Store_Name_Ins AFTER INSERT ON Doc_Store BEGIN "
    "INSERT INTO Doc_Name_Fts(rowid, Doc_name) VALUES (new.Doc_id, new.Doc_name); END",
    "CREATE TRIGGER IF NOT EXISTS Doc_Store_Name_Del AFTER DELETE ON Doc_Store BEGIN "
    "INSERT INTO Doc_Name_Fts(Doc_Name_Fts, rowid, Doc_name) "
    "VALUES ('delete', old.Doc_id, old.Doc_name); END",
    "CREATE TRIGGER IF NOT EXISTS Doc_Store_Name_Upd AFTER UPDATE OF Doc_id, Doc_name ON "
    "Doc_Store BEGIN INSERT INTO Doc_Name_Fts(Doc_Name_Fts, rowid, Doc_name) "
    "VALUES ('delete', old.Doc_id, old.Doc_name); "
    "INSERT INTO Doc_Name_Fts(rowid, Doc_name) VALUES (new.Doc_id, new.Doc_name); END",
};

} // namespace

void prepareSearchIndexes(db::Connection& conn)
{
    if (conn.engine() != db::Engine::PostgreSQL || pgExtensionInstalled(conn) ||
        !pgExtensionAvailable(conn))
        return;
    try {
        conn.execute("CREATE EXTENSION IF NOT EXISTS pg_trgm");
    } catch (const db::Error&) {
        // A concurrent CREATE EXTENSION won the race; anything else is a real failure.
        if (!pgExtensionInstalled(conn))
            throw;
    }
}

bool createSearchIndexes(db::Connection& conn, bool rebuild)
{
    if (conn.engine() == db::Engine::PostgreSQL) {
        if (!pgExtensionInstalled(conn)) {
            if (!pgExtensionAvailable(conn))
                return false;
            conn.execute("CREATE EXTENSION IF NOT EXISTS pg_trgm");
        }
        conn.execute("CREATE INDEX IF NOT EXISTS qx_Doc_Store_NameTrgm ON Doc_Store "
                     "USING gin ((lower(Doc_name::text)) gin_trgm_ops)");
        return true;
    }
    for (const char* s : kSqlite)
        conn.execute(s);
    if (rebuild)
        conn.execute("INSERT INTO Doc_Name_Fts(Doc_Name_Fts) VALUES ('rebuild')");
    return true;
}

bool hasSearchIndexes(db::Connection& conn)
{
    if (conn.engine() == db::Engine::PostgreSQL)
        return !conn.scalar("SELECT 1 FROM pg_indexes WHERE indexname = 'qx_doc_store_nametrgm'")
                    .isNullOrEmpty();
    return !conn.scalar("SELECT 1 FROM sqlite_master WHERE name = 'Doc_Name_Fts'")
                .isNullOrEmpty();
}

} // namespace schema
