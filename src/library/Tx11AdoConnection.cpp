/*
 * Extends the platform connection with the library's helpers. Scripts and bound statements run
 * through execute, and datasets and single-value lookups go through Dataset or query. Keys come
 * from db::nextKey under a transaction, and schema tests use db::Catalog. DCount, DMax, DMin and
 * DSum wrap a function expression and reuse the table-based DLookup, which builds its SQL with
 * selectText. The lookups, Exec and OpenRecordSet catch failures into ErrorMessage, while
 * GetNextID, InsertWithNextID and SaveSetting let them propagate. doConnect, doDisconnect and the
 * Open forms keep FTotalUsers.
 */
#include "library/Tx11AdoConnection.h"

#include "library/LibUtils.h"
#include "library/ServerBoxes.h"

#include "platform/db/Catalog.h"
#include "platform/db/Dataset.h"
#include "platform/db/Dialect.h"
#include "platform/db/Error.h"
#include "platform/db/FieldType.h"
#include "platform/db/Keys.h"
#include "platform/db/ScriptSplitter.h"
#include "platform/db/Transaction.h"
#include "platform/ini/IniFile.h"

#include <algorithm>
#include <optional>

namespace db = platform::db;

namespace {

// For example, ("Users", "Name_e", "User_ID = 3") gives "Select Name_e From Users Where (User_ID =
// 3)"; blank criteria add no Where clause, and the parentheses keep the criteria as one condition.
std::string selectText(std::string_view tableName, std::string_view fieldName,
                       std::string_view criteria)
{
    std::string sql = "Select " + std::string(fieldName) + " From " + std::string(tableName);
    if (!IsBlank(criteria))
        sql += " Where (" + std::string(criteria) + ")";
    return sql;
}

// The column types GetNextID can step: the numeric ones and text. Dates, blobs and any other type
// are refused.
bool takesKey(db::FieldType t)
{
    switch (t) {
    case db::FieldType::SmallInt:
    case db::FieldType::Integer:
    case db::FieldType::LargeInt:
    case db::FieldType::Float:
    case db::FieldType::Currency:
    case db::FieldType::String:
    case db::FieldType::Memo:
        return true;
    default:
        return false;
    }
}

} // namespace

Tx11AdoConnection::Tx11AdoConnection() = default;
Tx11AdoConnection::Tx11AdoConnection(db::ConnectionParams params) : Connection(std::move(params)) {}
Tx11AdoConnection::~Tx11AdoConnection() = default;

// --- State ------------------------------------------------------------------------------------

void Tx11AdoConnection::doConnect()
{
    Connection::doConnect();
    // The count rises only after the base connect returns, so a connect that throws is not
    // counted.
    ++FTotalUsers;
}

void Tx11AdoConnection::doDisconnect()
{
    Connection::doDisconnect();
    // The guard keeps an extra disconnect from taking the counter below zero.
    if (FTotalUsers > 0)
        --FTotalUsers;
}

void Tx11AdoConnection::Open()
{
    // Counts a further user of an already open connection; a first open is left to doConnect.
    if (isOpen())
        ++FTotalUsers;
    open();
}

void Tx11AdoConnection::Open(const std::string& userId, const std::string& password)
{
    if (isOpen())
        ++FTotalUsers;
    open(userId, password);
}

void Tx11AdoConnection::SetConnected(bool value)
{
    // The count rises whenever the connection is already open, whether value asks to open or to
    // close.
    if (isOpen())
        ++FTotalUsers;
    if (value)
        open();
    else
        close();
}

std::string Tx11AdoConnection::poolTimeoutMessage() const
{
    // Chooses the Arabic or English text by the reading order, like the other user-facing messages
    // here.
    return ChooseByReadingOrder("كل اتصالات قاعدة البيانات مشغولة الآن، حاول مرة أخرى بعد قليل.",
                                "All database connections are busy now; please try again in a "
                                "moment.");
}

db::PoolOptions Tx11AdoConnection::PoolSettings(const std::filesystem::path& iniFile)
{
    db::PoolOptions o;
    try {
        const platform::ini::IniFile ini(iniFile);
        // A missing key reads as 0, which, like any value below 1, leaves o.size at the
        // PoolOptions default.
        const long long size = ini.readInteger("Database", "PoolSize", 0);
        // Larger values are capped; e.g. 5000 gives a pool of 1000.
        if (size >= 1)
            o.size = static_cast<std::size_t>(std::min(size, 1000LL));
    } catch (const std::exception&) {
        // an unreadable ini keeps the defaults
    }
    return o;
}

std::unique_ptr<Tx11AdoConnection> Tx11AdoConnection::OpenOther(const std::string& database) const
{
    // Copies this connection's parameters with only the database replaced. If Open throws, the
    // unique_ptr frees the new object during unwinding.
    auto other = std::make_unique<Tx11AdoConnection>(params().withDatabase(database));
    other->Open();
    return other;
}

// --- Scripts ----------------------------------------------------------------------------------

bool Tx11AdoConnection::Exec(std::string_view script)
{
    if (!isOpen())
        return false;
    try {
        // The catch lies outside the loop, so the first throwing statement ends the whole run.
        for (const std::string& statement : db::splitSqlScript(script))
            execute(statement);
    } catch (const std::exception& e) {
        ErrorMessage = e.what();
        return false;
    }
    return true;
}

bool Tx11AdoConnection::Exec(std::string_view sql, const Params& params)
{
    if (!isOpen())
        return false;
    try {
        execute(sql, params);
    } catch (const std::exception& e) {
        ErrorMessage = e.what();
        return false;
    }
    return true;
}

std::unique_ptr<db::Dataset> Tx11AdoConnection::OpenRecordSet(std::string_view sql, bool readOnly)
{
    return OpenRecordSet(sql, {}, readOnly);
}

std::unique_ptr<db::Dataset> Tx11AdoConnection::OpenRecordSet(std::string_view sql,
                                                              const Params& params, bool readOnly)
{
    if (!isOpen())
        return nullptr;
    auto ds = std::make_unique<db::Dataset>(this);
    ds->setCommandText(std::string(sql));
    ds->setParams(params);
    ds->setReadOnly(readOnly);
    try {
        ds->open();
    } catch (const std::exception& e) {
        ErrorMessage = std::string(e.what()) + "\r\n" + std::string(sql);
        return nullptr;
    }
    return ds;
}

// --- Single-value lookups ---------------------------------------------------------------------

Tx11AdoConnection::Variant Tx11AdoConnection::DLookup(std::string_view tableName,
                                                      std::string_view fieldName,
                                                      std::string_view criteria,
                                                      const Params& params)
{
    if (!isOpen())
        return {};
    // Starts as integer 0, so no row, a null value and a caught failure all give 0, unlike the
    // empty Variant for a closed connection.
    Variant result(0);
    try {
        const db::QueryResult r = query(selectText(tableName, fieldName, criteria), params);
        if (r.rowCount() > 0 && !r.columns.empty()) {
            Variant v = r.value(0, 0);
            if (!v.isNullOrEmpty())
                result = std::move(v);
        }
    } catch (const std::exception& e) {
        ErrorMessage = e.what();
    }
    return result;
}

bool Tx11AdoConnection::DLookup(std::string_view sqlSelect, std::vector<Variant>& values)
{
    return DLookup(sqlSelect, {}, values);
}

bool Tx11AdoConnection::DLookup(std::string_view sqlSelect, const Params& params,
                                std::vector<Variant>& values)
{
    // Emptied first so that a False result never leaves values from an earlier call.
    for (Variant& v : values)
        v = Variant();
    auto ds = OpenRecordSet(sqlSelect, params, true);
    if (!ds || ds->isEmpty())
        return false;
    // The counts must match exactly; e.g. a three-column select into a two-element vector shows
    // the error box and returns False with every element empty.
    if (ds->fieldCount() != static_cast<int>(values.size())) {
        ShowError("DLookup: number of fields not the same as output array.");
        return false;
    }
    for (int i = 0; i < ds->fieldCount(); ++i)
        values[i] = ds->field(i).value();
    return true;
}

Tx11AdoConnection::Variant
Tx11AdoConnection::aggregate(std::string_view function, std::string_view tableName,
                             std::string_view argument, std::string_view alias,
                             std::string_view criteria, const Params& params)
{
    // E.g. DMax("Orders", "Total", "") becomes the field "Max (Total) As The_Max_Value", and so
    // "Select Max (Total) As The_Max_Value From Orders".
    return DLookup(tableName,
                   std::string(function) + " (" + std::string(argument) + ") As " +
                       std::string(alias),
                   criteria, params);
}

int Tx11AdoConnection::DCount(std::string_view tableName, std::string_view criteria,
                              const Params& params)
{
    const Variant v = aggregate("Count", tableName, "*", "The_Total_Count", criteria, params);
    try {
        // A value that cannot convert to an integer throws db::Error and counts as 0; a failed
        // query has already given 0 through DLookup.
        return v.toInt();
    } catch (const db::Error&) {
        return 0;
    }
}

Tx11AdoConnection::Variant Tx11AdoConnection::DMax(std::string_view tableName,
                                                   std::string_view fieldName,
                                                   std::string_view criteria, const Params& params)
{
    return aggregate("Max", tableName, fieldName, "The_Max_Value", criteria, params);
}

Tx11AdoConnection::Variant Tx11AdoConnection::DMin(std::string_view tableName,
                                                   std::string_view fieldName,
                                                   std::string_view criteria, const Params& params)
{
    return aggregate("Min", tableName, fieldName, "The_Min_Value", criteria, params);
}

Tx11AdoConnection::Variant Tx11AdoConnection::DSum(std::string_view tableName,
                                                   std::string_view fieldName,
                                                   std::string_view criteria, const Params& params)
{
    Variant v = aggregate("Sum", tableName, fieldName, "The_Sum_Amount", criteria, params);
    // A non-blob result whose text is blank is replaced by the text "0"; a blob is passed through
    // without being turned into text.
    if (v.kind() != db::VariantKind::Blob && IsBlank(v.toString()))
        return Variant("0");
    return v;
}

std::string Tx11AdoConnection::NameLookup(std::string_view tableName, std::string_view criteria,
                                          bool rightToLeft, std::string_view arabicField,
                                          std::string_view englishField)
{
    return NameLookup(tableName, criteria, {}, rightToLeft, arabicField, englishField);
}

std::string Tx11AdoConnection::NameLookup(std::string_view tableName, std::string_view criteria,
                                          const Params& params, bool rightToLeft,
                                          std::string_view arabicField,
                                          std::string_view englishField)
{
    const std::string_view field = rightToLeft ? arabicField : englishField;
    // Only the column of the current reading order is checked. ShowErrorAbort ends the call, so
    // the lookup below never runs on a missing column.
    if (!FieldExists(tableName, field))
        ShowErrorAbort(
            ChooseByReadingOrder("ربما أحد أو كلا الحقلين [Name_a] و [Name_e] غير موجود.",
                                 "Either [Name_a] or [Name_e] field doesn't exist."));
    const Variant v = DLookup(tableName, field, criteria, params);
    if (v.kind() == db::VariantKind::Blob)
        return {};
    std::string text = v.toString();
    // DLookup gives integer 0 for no row or a null, so the text "0" maps to ""; a stored name that
    // is literally "0" also comes back empty.
    return text == "0" ? std::string() : text;
}

// --- Keys -------------------------------------------------------------------------------------

Tx11AdoConnection::Variant Tx11AdoConnection::GetNextID(std::string_view tableName,
                                                        std::string_view fieldName,
                                                        std::string_view criteria,
                                                        const Params& params)
{
    if (!isOpen())
        return {};
    // An empty result means the table or column is missing, which throws instead of returning
    // empty; the column's type is read from its second member.
    const auto column = db::Catalog(*this).resolveColumn(tableName, fieldName);
    if (!column)
        throw db::UsageError("no column " + std::string(db::unbracket(fieldName)) + " in table " +
                             std::string(db::unbracket(tableName)));
    if (!takesKey(column->second.type)) {
        ShowError("GetNextID error: Unsupported field data type.");
        return {};
    }
    // Outside a transaction only a proposal: the lock ends with the short transaction.
    return InsertWithNextID(
        tableName, fieldName, [](const Variant&) {}, criteria, params);
}

Tx11AdoConnection::Variant
Tx11AdoConnection::InsertWithNextID(std::string_view tableName, std::string_view fieldName,
                                    const std::function<void(const Variant& key)>& insert,
                                    std::string_view criteria, const Params& params)
{
    std::optional<db::Transaction> tx; // none inside the caller's transaction
    // Immediate takes the write lock at the start, so no other session can read the same maximum
    // before this insert commits.
    if (!inTransaction())
        tx.emplace(*this, db::TransactionMode::Immediate);
    Variant key = db::nextKey(*this, tableName, fieldName, criteria, params);
    // insert runs before commit. If it throws, tx is destroyed uncommitted and no key is returned.
    insert(key);
    if (tx)
        tx->commit();
    return key;
}

// --- Schema -----------------------------------------------------------------------------------

bool Tx11AdoConnection::TableExists(std::string_view tableName)
{
    if (!isOpen())
        return false;
    // Both names pass through db::unbracket before the catalog test.
    return db::Catalog(*this).hasTable(db::unbracket(tableName));
}

bool Tx11AdoConnection::FieldExists(std::string_view tableName, std::string_view fieldName)
{
    if (!isOpen())
        return false;
    return db::Catalog(*this).hasColumn(db::unbracket(tableName), db::unbracket(fieldName));
}

// --- Settings table ---------------------------------------------------------------------------
// Each call reads the row afresh, so a value another session saved is seen at once.

Tx11AdoConnection::Variant Tx11AdoConnection::ReadSetting(int settingId, const Variant& def)
{
    if (!isOpen())
        return def;
    Variant result = def;
    const db::QueryResult r =
        query("SELECT Setting_value FROM Settings WHERE Setting_id = ?", {settingId});
    if (r.rowCount() > 0)
        result = r.value(0, 0);
    else
        SaveSetting(settingId, "", def);
    // Null, empty Variants and empty text all fall back to def. On the path that added a row,
    // result is still def, so def comes back in its own kind rather than as the stored text.
    if (result.isNullOrEmpty() ||
        (result.kind() == db::VariantKind::Text && result.asText().empty()))
        return def;
    return result;
}

void Tx11AdoConnection::SaveSetting(int settingId, std::string_view settingName,
                                    const Variant& value)
{
    // Through a dataset on the rows of this id: the row found first is written back by its
    // full key, so rows of departments and users that share the id are left alone.
    for (int attempt = 0;; ++attempt) {
        // A fresh dataset on each attempt, so a retry reopens the query and finds the row another
        // session added.
        db::Dataset ds(this);
        ds.setCommandText("SELECT * FROM Settings WHERE Setting_id = ?");
        ds.setParams({settingId});
        ds.open();
        // An empty result means no row yet, so a new row keyed by settingId is appended; otherwise
        // the first row found is edited.
        const bool adding = ds.isEmpty();
        if (adding) {
            ds.append();
            ds["Setting_id"].setValue(settingId);
            ds["Setting_name"].setValue(std::string(settingName));
        } else
            ds.edit();
        if (ds["Setting_name"].asString().empty())
            ds["Setting_name"].setValue(std::string(settingName));
        ds["Setting_value"].setValue(value.toString());
        try {
            // A unique violation on the first add outside a transaction loops once more and edits
            // the row now present; any other violation reaches the caller.
            ds.post();
            return;
        } catch (const db::UniqueViolation&) {
            // Another session added the row meanwhile: update that one instead.
            if (!adding || attempt > 0 || inTransaction())
                throw;
        }
    }
}

void Tx11AdoConnection::Refresh()
{
    // The snapshot is taken first because requery handlers can add or remove datasets while the
    // loop runs.
    const std::vector<db::Dataset*> all = datasets();
    for (db::Dataset* ds : all) {
        // A requery's handlers may have closed or freed another dataset meanwhile.
        const std::vector<db::Dataset*> now = datasets();
        // Only datasets still attached and in browse state are requeried; one being edited or
        // inserted is skipped so its pending changes stay.
        if (std::find(now.begin(), now.end(), ds) == now.end() ||
            ds->state() != db::DatasetState::Browse)
            continue;
        try {
            ds->requery();
        } catch (const std::exception&) {
            // one failing dataset does not stop the others
        }
    }
}
