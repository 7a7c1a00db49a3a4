/*
 * Guards insert, edit and delete on a platform dataset, and builds its SQL from select, where and
 * order parts. Each before-event checks the allow flags and rights first, then the posted flag and
 * the related-data count, then an optional delete question, and only then calls the base
 * before-event. A refusal shows a box in the owner's language where one is due and ends with a
 * silent abort. A delete question answered later by a callback replays the delete itself once the
 * record is checked to be unchanged.
 */
#include "library/Tx60ADODataSet.h"

#include "library/ESilentAbort.h"
#include "library/LibUtils.h"
#include "library/ServerBoxes.h"
#include "library/Tx60Security.h"

#include "platform/db/Error.h"
#include "platform/db/ErrorText.h"
#include "platform/web/Control.h"

#include <vector>

namespace db = platform::db;

namespace {

const char* const kPostedA = "لايمكن إلغاء أو تعديل بيانات السجل الحالي لأنه مرحل.";
const char* const kPostedE = "Can't edit or delete record because it is posted.";
const char* const kRelatedA =
    "لايمكن إلغاء أو تعديل بيانات السجل الحالي لوجود بيانات أخرى مرتبطة به.";
const char* const kRelatedE =
    "Can't edit or delete current record because there is related data exists.";

// cm_All counts as both an edit check and a delete check.
bool checksEdit(Tx60CheckModeType m)
{
    return m == Tx60CheckModeType::cm_Edit || m == Tx60CheckModeType::cm_All;
}

bool checksDelete(Tx60CheckModeType m)
{
    return m == Tx60CheckModeType::cm_Delete || m == Tx60CheckModeType::cm_All;
}

// Key types that cannot be bound as a check value; any one of them stops the related-data check.
bool unsupportedForCheck(db::FieldType t)
{
    return t == db::FieldType::Unknown || t == db::FieldType::Blob || t == db::FieldType::Guid;
}

} // namespace

Tx60ADODataSet::Tx60ADODataSet(db::Connection* conn, platform::web::Control* owner,
                               std::string name)
    : Dataset(conn), Name(std::move(name)), Owner(owner), alive_(std::make_shared<bool>(true))
{
}

Tx60ADODataSet::~Tx60ADODataSet() = default;

void Tx60ADODataSet::BuildSQL()
{
    // A blank select leaves the command text as it was, so a query set directly is not
    // overwritten.
    if (IsBlankText(_SQLSelect))
        return;
    std::string sql = _SQLSelect;
    if (!IsBlankText(_SQLWhere))
        sql += " Where " + _SQLWhere;
    if (!IsBlankText(_SQLOrder))
        sql += " Order By " + _SQLOrder;
    setCommandText(std::move(sql));
}

long double Tx60ADODataSet::CalcFieldSum(const std::string& fieldName) const
{
    db::Field* f = findField(fieldName);
    if (!f)
        return 0;
    const int index = f->index();
    // A read-only clone is walked so this cursor keeps its record; values 2 and 3.5 give a sum of
    // 5.5.
    auto clone = cloneReadOnly();
    long double sum = 0;
    for (clone->first(); !clone->eof(); clone->next())
        sum += clone->field(index).value().toDouble();
    return sum;
}

bool Tx60ADODataSet::ownerRightToLeft() const
{
    return Owner ? Owner->rightToLeft() : ApplicationIsRightToLeft();
}

std::string Tx60ADODataSet::prefix() const
{
    // With no owner the prefix is just "." followed by the dataset name.
    return (Owner ? Owner->name() : std::string()) + "." + Name;
}

// ---- the guard -------------------------------------------------------------------------------

void Tx60ADODataSet::doBeforeInsert()
{
    // Refusing here, before the base call, keeps the screen's own before-insert handler from
    // running.
    if (!_AllowAdd || (_Security && !_Security->CanAdd()))
        SilentAbort();
    Dataset::doBeforeInsert();
}

void Tx60ADODataSet::doBeforeEdit()
{
    if (!_AllowEdit || (_Security && !_Security->CanEdit()))
        SilentAbort();
    // For an edit, the rights are checked first, then the posted flag, then the related-data
    // check.
    refusePosted();
    if (checksEdit(_CheckMode))
        relatedDataCheck();
    Dataset::doBeforeEdit();
}

void Tx60ADODataSet::doBeforeDelete()
{
    if (!_AllowDel || (_Security && !_Security->CanDel()))
        SilentAbort();
    // For a delete the related-data check runs before the posted check, and the question comes
    // last.
    if (checksDelete(_CheckMode))
        relatedDataCheck();
    refusePosted();
    // confirmedDelete_ is set only while a late Yes replays the delete, so that run is not asked
    // again.
    if (_ConfirmDel && !confirmedDelete_)
        confirmDelete();
    Dataset::doBeforeDelete();
}

void Tx60ADODataSet::refusePosted()
{
    if (IsBlankText(_PostedField))
        return;
    const db::Variant v = fieldByName(_PostedField).value();
    // A null, empty or false value means the record is not posted.
    if (v.isNullOrEmpty() || !v.toBool())
        return;
    // When both of the dataset's own messages are blank, the built-in pair is shown instead, and
    // its abort ends the refusal there.
    if (IsBlankText(_PostedMsg_a) && IsBlankText(_PostedMsg_e))
        ShowBoxErrorAbortAE(kPostedA, kPostedE, ownerRightToLeft());
    ShowBoxErrorAbortAE(_PostedMsg_a, _PostedMsg_e, ownerRightToLeft());
}

std::string Tx60ADODataSet::CheckStatement(db::Params& params) const
{
    // Cleared first, so params holds only this statement's key values, in the same order as the
    // "?" marks.
    params.clear();
    std::string names = _CheckFields;
    std::string criteria;
    while (!IsBlankText(names)) {
        // Each ";"-separated name becomes one "(name=?)" term; a blank token ends the list.
        const std::string name = CutTokenAll(names, ";");
        if (IsBlankText(name))
            break;
        const db::Field& f = fieldByName(name);
        if (unsupportedForCheck(f.type()))
            return {};
        const db::Variant v = f.value();
        if (v.isNullOrEmpty() || IsBlankText(v.toString()))
            return {};
        if (!criteria.empty())
            criteria += " And ";
        // The key value is bound, never spliced into the statement.
        criteria += "(" + name + "=?)";
        // Boolean keys are bound as a true bool value rather than as the raw variant.
        params.push_back(f.type() == db::FieldType::Boolean ? db::Variant(v.toBool()) : v);
    }
    if (criteria.empty())
        return {};
    criteria += " And Exists (" + _CheckSQL + ")";
    // Example: fields "ID;Year" and table "Inv.x" give "Select Count (*) As The_Total_Count From
    // Inv Where ((ID=?) And (Year=?) And Exists (sub));".
    const std::string table = _CheckTable.substr(0, _CheckTable.find('.'));
    return "Select Count (*) As The_Total_Count From " + table + " Where (" + criteria + ");";
}

// True when the operation may go on; related data refuses with a box and a silent abort.
bool Tx60ADODataSet::relatedDataCheck()
{
    // The check is off; the operation goes on.
    if (_CheckMode == Tx60CheckModeType::cm_None)
        return true;
    if (IsBlankText(_CheckSQL)) {
        ShowBoxError(prefix() + ".CheckSQL : not specified !.");
        return false;
    }
    if (IsBlankText(_CheckFields)) {
        ShowBoxError(prefix() + ".CheckFields : not specified !.");
        return false;
    }
    if (CountTokens(_CheckFields, ";") == 0) {
        ShowBoxError(prefix() + ".CheckFields : incorrect fields.");
        return false;
    }
    {
        std::string names = _CheckFields;
        while (!IsBlankText(names)) {
            const std::string name = CutTokenAll(names, ";");
            if (IsBlankText(name))
                break;
            if (unsupportedForCheck(fieldByName(name).type())) {
                ShowBoxError(_CheckTable + "." + name + " : unhandled field data type.");
                return false;
            }
        }
    }
    db::Params params;
    const std::string sql = CheckStatement(params);
    if (sql.empty())
        return false; // a blank key: nothing can refer to this record yet
    std::int64_t count = 0;
    try {
        // A missing connection is thrown, so it is reported through the same catch as a failed
        // query.
        if (!connection())
            throw db::UsageError("the dataset has no connection");
        count = connection()->scalar(sql, params).toInt64();
    } catch (const std::exception& e) {
        // Shown as the dispatcher would show it; the statement is for the log only.
        try {
            DebugLog("CheckRelatedData:" + db::logText(e) + "\r\n" + sql);
        } catch (const std::exception&) {
            // The box below still tells the user; an unwritable log must not hide it.
        }
        ShowBoxError(db::userText(e, ownerRightToLeft()));
        // A failed count is treated as no related data, so after the box the operation goes on.
        count = 0;
    }
    // Any referring row, even one, refuses the edit or delete.
    if (count > 0)
        ShowBoxErrorAbortAE(kRelatedA, kRelatedE, ownerRightToLeft());
    return true;
}

// The question is answered through a callback. An answer given at once (no browser, or a
// sink that answers synchronously) decides now; otherwise this attempt ends silently and a
// later Yes deletes the same record, if it is still the one at that position.
void Tx60ADODataSet::confirmDelete()
{
    // The owner's reading order picks the language and the confirm field, whose display text ends
    // the question.
    const bool rtl = ownerRightToLeft();
    std::string msg;
    if (rtl) {
        msg = "سيتم إلغاء بيانات السجل الحالي: ";
        if (!IsBlankText(_ConfirmFieldA))
            msg += fieldByName(_ConfirmFieldA).displayText();
    } else {
        msg = "Current record will be deleted: ";
        if (!IsBlankText(_ConfirmFieldE))
            msg += fieldByName(_ConfirmFieldE).displayText();
    }

    // Shared by this call and the callback: inCall tells an answer given during AskBoxSure from
    // one that comes later.
    struct Pending {
        bool inCall = true;
        int answer = -1; // -1 not yet, 0 No, 1 Yes
    };
    auto pending = std::make_shared<Pending>();
    // All field values and the record number are kept, so a late Yes can confirm it still sees the
    // same record.
    std::vector<db::Variant> snapshot;
    for (int i = 0; i < fieldCount(); ++i)
        snapshot.push_back(field(i).value());
    std::weak_ptr<bool> alive = alive_;
    const int position = recNo();

    AskBoxSure(msg, false, [this, pending, alive, position, snapshot](bool yes) {
        if (pending->inCall) {
            pending->answer = yes ? 1 : 0;
            return;
        }
        // alive is checked before anything touches this, so an answer that arrives after the
        // dataset is destroyed is dropped; a No, a non-browse state or a position now out of range
        // is dropped too.
        if (!yes || alive.expired() || state() != db::DatasetState::Browse || position < 1 ||
            position > recordCount())
            return;
        setRecNo(position);
        // Any field that differs from the snapshot means the record at that position changed, and
        // nothing is deleted.
        for (int i = 0; i < fieldCount() && i < static_cast<int>(snapshot.size()); ++i)
            if (!(field(i).value() == snapshot[i]))
                return;
        // Set around remove so its doBeforeDelete skips the question; it is reset on both the
        // normal and the throwing path.
        confirmedDelete_ = true;
        try {
            remove();
        } catch (...) {
            confirmedDelete_ = false;
            throw;
        }
        confirmedDelete_ = false;
    });
    // From here on an answer takes the late path; only a Yes given during the call lets this
    // delete go on.
    pending->inCall = false;
    if (pending->answer != 1)
        SilentAbort();
}
