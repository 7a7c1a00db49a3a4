#pragma once
// The database connection of the whole system: the platform connection plus the library's
// script runner, single-value lookups, key generator, dataset factory, existence tests, the
// Settings table by id, a requery of every open dataset and a use counter.
//
// Operations on a connection that is not open do nothing and return False, null, 0 or an empty
// value. Failures of Exec, OpenRecordSet and the single-value lookups are caught and kept in
// ErrorMessage, never shown; callers read it after a False or empty result.
//
// Criteria texts are SQL written by the program. Text a user typed goes only into the bound
// parameters ("?" placeholders) of the overloads that take Params.
#include "platform/db/Connection.h"
#include "platform/db/Pool.h"
#include "platform/db/Variant.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform::db {
class Dataset;
}

class Tx11AdoConnection : public platform::db::Connection {
public:
    using Variant = platform::db::Variant;
    using Params = platform::db::Params;

    Tx11AdoConnection();
    explicit Tx11AdoConnection(platform::db::ConnectionParams params);
    ~Tx11AdoConnection() override;

    // The text of the last failure an operation caught; never cleared, only overwritten.
    std::string ErrorMessage;

    // --- State --------------------------------------------------------------------------------

    // Both forms count one more user first when the connection is already open.
    void Open();
    void Open(const std::string& userId, const std::string& password);
    bool Connected() const { return isOpen(); }
    // Counts one more user first when already open, then opens or closes.
    void SetConnected(bool value);
    // Opens counted one each, closes take one off (never below 0).
    int TotalUsers() const { return FTotalUsers; }

    // How a session's connection borrows: section [Database], key PoolSize of the program's
    // ini (missing, not a number or below 1: the engine's default; at most 1000).
    static platform::db::PoolOptions PoolSettings(const std::filesystem::path& iniFile);

    // A temporary connection to another database of the same server (or folder), open; the
    // caller owns it. Connection failures throw.
    std::unique_ptr<Tx11AdoConnection> OpenOther(const std::string& database) const;

    // --- Scripts ------------------------------------------------------------------------------

    // Runs the statements of a script one after another, cut only where a statement ends (never
    // inside quoted text, a comment or a trigger body). True when every statement ran; at the
    // first failure False with its message in ErrorMessage, later statements not run, earlier
    // ones kept (no transaction). Not open: False, ErrorMessage unchanged.
    bool Exec(std::string_view script);
    // One statement with "?" placeholders bound to params.
    bool Exec(std::string_view sql, const Params& params);

    // An open dataset on sql (read-only or editable), owned by the caller; nullptr when not
    // open or the open failed (ErrorMessage := message + CR LF + sql).
    std::unique_ptr<platform::db::Dataset> OpenRecordSet(std::string_view sql, bool readOnly);
    std::unique_ptr<platform::db::Dataset> OpenRecordSet(std::string_view sql, const Params& params,
                                                         bool readOnly);

    // --- Single-value lookups -----------------------------------------------------------------

    // The first field of the first row of "Select fieldName From tableName" plus
    // " Where (" criteria ")" when criteria is not blank. No row or a null: the integer 0.
    // Not open: empty. A failed query: 0, with its message in ErrorMessage.
    Variant DLookup(std::string_view tableName, std::string_view fieldName,
                    std::string_view criteria, const Params& params = {});
    // Every element of values is emptied, then filled from the first row of sqlSelect when
    // there is one and its field count equals values.size() (True). A different field count
    // shows the error box and gives False; no row or a failed query give False.
    bool DLookup(std::string_view sqlSelect, std::vector<Variant>& values);
    bool DLookup(std::string_view sqlSelect, const Params& params, std::vector<Variant>& values);

    int DCount(std::string_view tableName, std::string_view criteria, const Params& params = {});
    Variant DMax(std::string_view tableName, std::string_view fieldName, std::string_view criteria,
                 const Params& params = {});
    Variant DMin(std::string_view tableName, std::string_view fieldName, std::string_view criteria,
                 const Params& params = {});
    // As DLookup of the sum; the text "0" when the lookup gave nothing at all.
    Variant DSum(std::string_view tableName, std::string_view fieldName, std::string_view criteria,
                 const Params& params = {});

    // The text of arabicField (right-to-left) or englishField; "" for no row or null. A column
    // missing from the table: the error box, then a silent abort.
    std::string NameLookup(std::string_view tableName, std::string_view criteria, bool rightToLeft,
                           std::string_view arabicField, std::string_view englishField);
    std::string NameLookup(std::string_view tableName, std::string_view criteria,
                           const Params& params, bool rightToLeft, std::string_view arabicField,
                           std::string_view englishField);

    // --- Keys ---------------------------------------------------------------------------------

    // The next key of fieldName within criteria: integer, float and currency columns the
    // maximum plus one (1 for none); text columns the trailing digits of the greatest value
    // stepped with carry ("19" -> "20", "A99" -> "A100"), the numeric maximum when every value
    // is a number. Not open: empty. A column type that takes no key: the error box, empty.
    // A missing table or column throws.
    // Outside a transaction the value is only a proposal (another session may take it first);
    // to use a key without a race call InsertWithNextID, or call this inside a
    // platform::db::Transaction with TransactionMode::Immediate and insert there.
    Variant GetNextID(std::string_view tableName, std::string_view fieldName,
                      std::string_view criteria, const Params& params = {});

    // Takes the next key and runs insert(key) in one write transaction (SQLite BEGIN
    // IMMEDIATE, PostgreSQL advisory lock on table+column), so two sessions never get the same
    // key; commits and returns the key. Joins the caller's immediate transaction when one is
    // open. Any failure rolls back and propagates.
    Variant InsertWithNextID(std::string_view tableName, std::string_view fieldName,
                             const std::function<void(const Variant& key)>& insert,
                             std::string_view criteria = {}, const Params& params = {});

    // --- Schema -------------------------------------------------------------------------------

    // Case-insensitive; user tables only. Not open: False.
    bool TableExists(std::string_view tableName);
    bool FieldExists(std::string_view tableName, std::string_view fieldName);

    // --- Settings table -----------------------------------------------------------------------

    // Setting_value of the Settings row with this id; a null or empty value gives def. A
    // missing row is added with an empty name and def as text. Not open: def.
    Variant ReadSetting(int settingId, const Variant& def);
    // Sets Setting_value (as text) of the row with this id, adding the row when missing; an
    // empty Setting_name takes settingName, an existing name is kept. Errors reach the caller.
    void SaveSetting(int settingId, std::string_view settingName, const Variant& value);

    // Requeries every attached dataset in browse state; a failing one is skipped.
    void Refresh();

protected:
    void doConnect() override;
    void doDisconnect() override;
    std::string poolTimeoutMessage() const override;

private:
    // DLookup of "function (argument) As alias".
    Variant aggregate(std::string_view function, std::string_view tableName,
                      std::string_view argument, std::string_view alias, std::string_view criteria,
                      const Params& params);

    int FTotalUsers = 0;
};
