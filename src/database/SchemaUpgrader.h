#pragma once
// The schema upgrade chain: brings a database of an older version step by step to the current
// one ("1.0.54"), on either engine. The work of each step is expressed through the schema
// description and the connection's dialect, so the same step runs on SQLite and PostgreSQL.
//
// Rules the chain keeps:
//  - A version newer than the program, or one the chain does not know, is refused before
//    anything is written; the database stays as it is.
//  - Names of tables, columns and indexes are compared without regard to letter case.
//  - Columns are only added or retyped, never dropped: a table brought to a new structure keeps
//    its rows and any column the description does not know.
//  - Each step runs in its own transaction and stamps the version it reaches in that
//    transaction, so a failing step leaves the database at the last good version.
#include "platform/base/Error.h"
#include "platform/db/Connection.h"

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace schema {
struct Table;
class DdlGenerator;
} // namespace schema

// A refusal or a failed step, in both languages; what() is the English text unless the
// Arabic one is asked for.
class TUpgradeError : public platform::UserError {
public:
    TUpgradeError(std::string arabic, std::string english, std::string version,
                  bool arabicWhat = false)
        : platform::UserError(std::move(arabic), std::move(english), arabicWhat),
          version_(std::move(version))
    {
    }
    // The version the database holds after the error.
    const std::string& version() const { return version_; }

private:
    std::string version_;
};

class SchemaUpgrader {
public:
    static constexpr std::string_view CurrentVersion = "1.0.54";

    struct Outcome {
        std::string fromVersion; // as stored before the run ("" when the row was missing)
        std::string toVersion;   // as stored after the run
        int stepsRun = 0;
    };

    explicit SchemaUpgrader(platform::db::Connection& conn);

    // Reads the version and climbs to the current one. Throws TUpgradeError for a newer or
    // unknown version (nothing written) and for a failing step (the database keeps the version
    // of the last step that committed; the message carries the database's error text).
    Outcome run();

    // The last step of every run, whatever the version: employee passwords still stored as
    // typed are replaced by their Argon2id hashes (an empty one stays empty). Each row is
    // hashed outside any transaction and written only if nobody changed it meanwhile. Returns
    // the rows hashed.
    int hashEmployeePasswords();

    // Called after each committed step with the version reached (for a progress display).
    std::function<void(const std::string& version)> onStep;

    // The stored version (Setting_id 1), or nullopt when there is no such row.
    std::optional<std::string> storedVersion() const;

    // A version text as numbers ("1.0.5" -> {1,0,5}); nullopt for anything else.
    static std::optional<std::vector<int>> parseVersion(std::string_view text);

    // Existence tests, ignoring letter case.
    bool TableExists(std::string_view table) const;
    bool ColumnExists(std::string_view table, std::string_view column) const;
    bool IndexExists(std::string_view table, std::string_view index) const;

    // Folder codes: the code for a new child of the parent, and the renumbering of the
    // parent's children and, recursively, theirs.
    std::string GetNextFolderCode(int parentId);
    void RebuildFolderCodes(int parentId);

    // The step work, public for the form and the tests; each expects an open transaction.
    // A column of the schema description added when missing (the table is created whole
    // when it is missing); stepDefault fills a default the description does not declare.
    // Returns true when something was added.
    bool addColumn(std::string_view table, std::string_view column,
                   std::optional<std::string> stepDefault = {});
    // A table of the description with its indexes and seed rows, when missing.
    bool createTable(std::string_view table);
    // The table rebuilt to the description's structure: columns added or retyped, rows kept,
    // columns unknown to the description kept as they are; its indexes become the
    // description's. Created when missing.
    void conformTable(std::string_view table);
    // When the index exists: dropped and made again unique on the columns given.
    void redefineUniqueIndex(std::string_view table, std::string_view index,
                             const std::vector<std::string>& columns);
    // A named index of the description, when missing.
    void createIndex(std::string_view table, std::string_view index);
    void saveSetting(int settingId, std::string_view name, std::string_view value);

private:
    struct Step;
    static const std::vector<Step>& steps();
    void stampVersion(std::string_view version);
    void createTableAs(const schema::Table& table);
    void runInTransaction(const std::function<void()>& work);
    void rebuildFolderCodes(int parentId, std::vector<int>& path);

    platform::db::Connection& conn_;
};
