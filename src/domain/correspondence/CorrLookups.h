#pragma once
// The small tables that give a correspondence record its lists of choices (types, parties,
// priorities, files, directions, source types, relationship types), and keys that are never
// handed out twice.
//
// A lookup row may be deleted while records still carry its id (they then show no name), so
// a freed id must never come back: a new row would silently relabel those records. New ids
// come after every id ever used (KeyHighWater keeps the highest per "table.column"), and are
// taken inside the transaction that saves the row.
#include "platform/db/Variant.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace platform::db {
class Connection;
}

namespace corr {

struct TLookupTable {
    const char* screenKey;
    const char* frameClass;
    const char* table;
    const char* idColumn;
    const char* nameColumn;
    const char* titleEn; // the frame's title
    const char* titleAr;
};

// The seven lookup tables, in the order the setup window shows them.
const std::vector<TLookupTable>& LookupTables();
// nullptr when no lookup table has that frame class (case counts).
const TLookupTable* FindLookupByClass(const std::string& frameClass);

struct TLookupRow {
    int id = 0;
    std::string name;
};

// Rows in id order.
std::vector<TLookupRow> LoadLookupRows(platform::db::Connection& conn, const TLookupTable& t);
// Stores a row in one write transaction: id 0 inserts with a new key, else renames the row.
// Returns the row's id. UserError when the row to rename is gone.
int SaveLookupRow(platform::db::Connection& conn, const TLookupTable& t, int id,
                  const std::string& name);
// Deletes the row; its id stays taken.
void DeleteLookupRow(platform::db::Connection& conn, const TLookupTable& t, int id);

// The next key of table.column past both the column's maximum and every key handed out
// before; records it as taken. Call inside an immediate write transaction.
std::int64_t TakeNeverReusedKey(platform::db::Connection& conn, const std::string& table,
                                const std::string& column);
// Records key as taken (after a delete, or for a key set by other means).
void KeepKeyTaken(platform::db::Connection& conn, const std::string& table,
                  const std::string& column, std::int64_t key);

} // namespace corr
