#pragma once
// Copying an embedded database of this system into a new database (a server database or a new
// embedded file): the new database gets the current schema and every row of the source, table
// by table and column by column by name, in one transaction. Any error fails the whole
// migration: the transaction is rolled back and the new database is removed again; nothing
// that existed before is touched.
#include "database/DatabaseCreation.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace platform::db {
class Connection;
}
namespace schema {
struct InitialData;
}

struct TMigrationObserver {
    // One line of the migration log ("Start Filling table Folders", ...).
    std::function<void(const std::string& line)> log;
    // After each table: tables done so far and the number of tables to copy.
    std::function<void(int done, int total)> progress;
};

struct TMigrationReport {
    // The tables copied, as the target spells them, with their row counts, in copy order.
    std::vector<std::pair<std::string, std::int64_t>> tables;
};

// Copies source into target, an empty database: creates the current schema, replaces the seed
// rows of every table the source also has with the source's rows and keeps the source's users.
// When the source has no user at all, the administrator of firstAdmin (group and user; the
// password already hashed) is added so the new database can be logged into; without
// firstAdmin such a source is refused. One transaction on target; throws TDbSetupError.
TMigrationReport MigrateDatabase(platform::db::Connection& source, platform::db::Connection& target,
                                 const schema::InitialData* firstAdmin,
                                 const TMigrationObserver& observer = {});

// The embedded database sourceFile into a new database `name` of the server. The new database
// is dropped again when anything fails.
TMigrationReport MigrateEmbeddedToServer(const std::filesystem::path& sourceFile,
                                         const TServerLogin& login, const std::string& name,
                                         const schema::InitialData* firstAdmin,
                                         const TMigrationObserver& observer = {});

// The embedded database sourceFile into the new embedded file targetFile (refused when it
// exists); the new file is removed again when anything fails.
TMigrationReport MigrateEmbeddedToEmbedded(const std::filesystem::path& sourceFile,
                                           const std::filesystem::path& targetFile,
                                           const schema::InitialData* firstAdmin,
                                           const TMigrationObserver& observer = {});
