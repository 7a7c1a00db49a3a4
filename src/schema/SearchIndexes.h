#pragma once
// The index that serves a search for a fragment of a document's name, kept by the database
// itself in the transaction that writes the row:
// - SQLite: the FTS5 table Doc_Name_Fts (trigram tokenizer) over Doc_Store.Doc_name, filled
//   by triggers on Doc_Store;
// - PostgreSQL: a pg_trgm GIN index on lower(Doc_name). Without the pg_trgm extension on the
//   server the index is left out and the search reads every row: slower, same results.
#include <string>
#include <vector>

namespace platform::db {
class Connection;
}

namespace schema {

// What to run outside any transaction first (PostgreSQL: the extension); errors are the
// caller's to judge (see createSearchIndexes).
void prepareSearchIndexes(platform::db::Connection& conn);
// Creates what is missing (on PostgreSQL the extension too, in the caller's transaction);
// rebuild fills a new SQLite index from the rows already there. False when the PostgreSQL
// server has no pg_trgm (nothing created: the search then reads every row).
bool createSearchIndexes(platform::db::Connection& conn, bool rebuild);
// True when the name index exists.
bool hasSearchIndexes(platform::db::Connection& conn);

} // namespace schema
