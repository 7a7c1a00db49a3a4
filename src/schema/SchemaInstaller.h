#pragma once
// Creates the schema on an open connection and tells whether a database is one of this system.
#include "schema/DdlGenerator.h"

#include <string>
#include <vector>

namespace platform::db {
class Connection;
}

namespace schema {

// The rows a new database starts with besides the lookup seeds: the administrators' group,
// its first administrator and the version and backup settings.
struct InitialData {
    std::string adminGroupName;
    std::string adminUserName;
    std::string adminPassword; // stored as given: the caller passes the salted hash
    std::string backupPath;    // the data folder + "BackUp/"
};

class SchemaInstaller {
public:
    // The generator for the connection's engine.
    static DdlGenerator generatorFor(const platform::db::Connection& conn);

    // Every table, index and seed row of the current schema, in one transaction: on any
    // failure nothing is left behind and the database error propagates. Joins the caller's
    // transaction when one is open. Expects a database without the system's tables.
    static void create(platform::db::Connection& conn);

    // The two secUsers rows and the five Settings rows of a new database ("Version" 1.0.54).
    // Names and password are bound as parameters. Runs in the caller's transaction, if any.
    // A text longer than its column allows throws std::invalid_argument before any write.
    static void insertInitialData(platform::db::Connection& conn, const InitialData& data);

    // create() and insertInitialData() in one transaction.
    static void createWithInitialData(platform::db::Connection& conn, const InitialData& data);

    // True when the core tables exist: those every version of the system has had, so an older
    // database the upgrade chain can bring up counts too.
    static bool isSystemDatabase(platform::db::Connection& conn);
    // Tables of the current schema the database lacks, in creation order.
    static std::vector<std::string> missingTables(platform::db::Connection& conn);
};

} // namespace schema
