#include "domain/correspondence/CorrespondenceServices.h"

#include "library/DateTimeUtils.h"
#include "library/IntDates.h"
#include "library/Tx11AdoConnection.h"
#include "platform/db/Currency.h"
#include "platform/db/QueryResult.h"
#include "platform/db/Transaction.h"
#include "domain/documents/DocStoreFiles.h"
#include "session/SessionContext.h"

#include <cmath>
#include <map>
#include <optional>
#include <vector>

using platform::db::Currency;
using platform::db::Transaction;
using platform::db::TransactionMode;
using namespace docstore;

int AssignmentActualDays(int assignDate, int completeDate)
{
    auto toDate = [](int i) -> std::optional<TDateTime> {
        if (!IsValidIntDate(i) || IntDateDay(i) > DaysInIntDateMonth(i))
            return std::nullopt;
        if (IsHijriIntDate(i))
            i = SwitchIntDateCalendar(i);
        int y, m, d;
        DecodeIntDate(i, y, m, d);
        return TryEncodeDate(y, m, d);
    };
    const auto a = toDate(assignDate), b = toDate(completeDate);
    if (!a || !b)
        return 0;
    return static_cast<int>(std::llround(std::fabs(*b - *a)));
}

namespace {

std::string idText(TCurrencyId id)
{
    return std::to_string(id);
}

std::string recordNotFound(TStoreContext& ctx, TCurrencyId treatmentId)
{
    return ctx.text("سجل المراسلة (" + idText(treatmentId) + ") غير موجود",
                    "The correspondence record (" + idText(treatmentId) + ") was not found");
}

// The user's right on every folder the record's rows are in; False with the refusal (or the
// record's absence) in LastErrorText.
bool allowRecord(TStoreContext& ctx, int userId, TCurrencyId treatmentId,
                 bool TzSecDocPreviliges::*flag)
{
    auto r = ctx.Conn.query("Select Distinct Folder_id From Doc_TreatmentStore "
                            "Where Treatment_id=? Order By Folder_id",
                            {Currency::fromInt(treatmentId)});
    if (r.rowCount() == 0) {
        ctx.LastErrorText = recordNotFound(ctx, treatmentId);
        return false;
    }
    for (std::size_t i = 0; i < r.rowCount(); ++i) {
        const int folder = r.value(i, 0).isNullOrEmpty() ? 0 : r.value(i, 0).toInt();
        if (!allowDoc(ctx, userId, folder, 0, treatmentId, flag))
            return false;
    }
    return true;
}

struct RecordDoc {
    int docId = 0;
    int folderId = 0;
};

std::vector<RecordDoc> recordDocs(TStoreContext& ctx, TCurrencyId treatmentId)
{
    auto r = ctx.Conn.query("Select Doc_id, Folder_id From Doc_Store Where Treatment_id=? "
                            "Order By Doc_id",
                            {Currency::fromInt(treatmentId)});
    std::vector<RecordDoc> docs;
    for (std::size_t i = 0; i < r.rowCount(); ++i)
        docs.push_back(
            {r.value(i, 0).toInt(), r.value(i, 1).isNullOrEmpty() ? 0 : r.value(i, 1).toInt()});
    return docs;
}

// "7 (reason); 9" for the documents left, with the reason each service gave.
std::string leftDocsText(const platform::db::QueryResult& left,
                         const std::map<int, std::string>& reasons)
{
    std::string s;
    for (std::size_t i = 0; i < left.rowCount(); ++i) {
        const int id = left.value(i, 0).toInt();
        if (!s.empty())
            s += "; ";
        s += std::to_string(id);
        auto it = reasons.find(id);
        if (it != reasons.end() && !it->second.empty())
            s += " (" + it->second + ")";
    }
    return s;
}

bool setRecordLock(TStoreContext& ctx, int userId, TCurrencyId treatmentId, bool lock)
{
    try {
        if (!allowRecord(ctx, userId, treatmentId, &TzSecDocPreviliges::CanLock))
            return false;
        TDocStore docs(ctx);
        // A document the user may not lock keeps its state; the record follows anyway.
        for (const auto& d : recordDocs(ctx, treatmentId)) {
            if (lock)
                docs.LockDoc(d.folderId, d.docId, userId);
            else
                docs.UnlockDoc(d.folderId, d.docId, userId);
        }
        const Currency treat = Currency::fromInt(treatmentId);
        if (lock)
            ctx.Conn.execute("Update Doc_TreatmentStore Set Locked=1, User_Id=? "
                             "Where Treatment_id=?",
                             {userId, treat});
        else
            ctx.Conn.execute("Update Doc_TreatmentStore Set Locked=0, User_Id=Owner_USer_ID "
                             "Where Treatment_id=?",
                             {treat});
        return true;
    } catch (...) {
        return ctx.failed(false);
    }
}

} // namespace

bool TCorrStore::LockTreatment(int userId, TCurrencyId treatmentId)
{
    return setRecordLock(ctx_, userId, treatmentId, true);
}

bool TCorrStore::UnlockTreatment(int userId, TCurrencyId treatmentId)
{
    return setRecordLock(ctx_, userId, treatmentId, false);
}

bool TCorrStore::MoveTreatment(int oldFolderId, int newFolderId, TCurrencyId treatmentId,
                               int userId)
{
    try {
        if (!allowRecord(ctx_, userId, treatmentId, &TzSecDocPreviliges::CanMove))
            return false;
        readFolder(ctx_, newFolderId); // the target must exist before anything moves
        TDocStore docs(ctx_);
        std::map<int, std::string> reasons;
        for (const auto& d : recordDocs(ctx_, treatmentId))
            if (!docs.MoveDoc(d.docId, oldFolderId, newFolderId, userId))
                reasons[d.docId] = ctx_.LastErrorText;
        const Currency treat = Currency::fromInt(treatmentId);
        Transaction tx(ctx_.Conn, TransactionMode::Immediate);
        auto left = ctx_.Conn.query("Select Doc_id From Doc_Store Where Treatment_id=? "
                                    "And Folder_id<>? Order By Doc_id",
                                    {treat, newFolderId});
        if (left.rowCount() > 0) {
            tx.rollback();
            ctx_.LastErrorText =
                ctx_.text("لم ينقل سجل المراسلة (" + idText(treatmentId) +
                              ") لأن هذه المستندات منه لم تنقل: ",
                          "The correspondence record (" + idText(treatmentId) +
                              ") was not moved: these of its documents were not moved: ") +
                leftDocsText(left, reasons);
            return false;
        }
        ctx_.Conn.execute("Update Doc_TreatmentStore Set Folder_id=? Where Treatment_id=?",
                          {newFolderId, treat});
        tx.commit();
        return true;
    } catch (...) {
        return ctx_.failed(false);
    }
}

bool TCorrStore::DeleteTreatment(int userId, TCurrencyId treatmentId)
{
    try {
        if (!allowRecord(ctx_, userId, treatmentId, &TzSecDocPreviliges::CanDel))
            return false;
        TDocStore docs(ctx_);
        std::map<int, std::string> reasons;
        for (const auto& d : recordDocs(ctx_, treatmentId))
            if (!docs.DeleteDoc(d.docId, d.folderId, userId))
                reasons[d.docId] = ctx_.LastErrorText;
        const Currency treat = Currency::fromInt(treatmentId);
        {
            // Decided where the record's rows go: a document added meanwhile keeps it too.
            Transaction tx(ctx_.Conn, TransactionMode::Immediate);
            auto left = ctx_.Conn.query(
                "Select Doc_id From Doc_Store Where Treatment_id=? Order By Doc_id", {treat});
            if (left.rowCount() > 0) {
                tx.rollback();
                ctx_.LastErrorText =
                    ctx_.text("لم يحذف سجل المراسلة (" + idText(treatmentId) +
                                  ") لأن هذه المستندات منه لم تحذف: ",
                              "The correspondence record (" + idText(treatmentId) +
                                  ") was not deleted: these of its documents were left: ") +
                    leftDocsText(left, reasons);
                return false;
            }
            ctx_.Conn.execute("Delete From Doc_TreatmentStore Where Treatment_id=?", {treat});
            // What is keyed by the record goes with it, so that a later record given the same
            // id inherits none of it. Treatment_id 0 marks rows of no record: never touched.
            if (treatmentId > 0) {
                ctx_.Conn.execute("Delete From Treatment_RelationShips Where Treatment_id=? Or "
                                  "Rel_Treatment_id=?",
                                  {treat, treat});
                ctx_.Conn.execute("Delete From Keywords Where Treatment_id=?", {treat});
                ctx_.Conn.execute("Delete From QuarrimelInfo Where Treatment_id=?", {treat});
                ctx_.Conn.execute("Delete From Doc_Assignent_Users Where Assignment_Id In (Select "
                                  "Assignment_Id From Doc_Assignent Where Treatment_id=?)",
                                  {treat});
                ctx_.Conn.execute("Delete From Doc_Assignent Where Treatment_id=?", {treat});
                ctx_.Conn.execute("Delete From WorkflowInbox Where Treatment_id=?", {treat});
            }
            tx.commit();
        }
        if (!reasons.empty()) {
            // Every document row went, but a document service reported a failure (files that
            // could not be removed): the record is gone and the caller learns what stayed.
            std::string what;
            for (const auto& [id, reason] : reasons)
                what += (what.empty() ? "" : "; ") + std::to_string(id) + " (" + reason + ")";
            ctx_.LastErrorText =
                ctx_.text("حذف سجل المراسلة (" + idText(treatmentId) + ") مع أخطاء في المستندات: ",
                          "The correspondence record (" + idText(treatmentId) +
                              ") was deleted with errors in its documents: ") +
                what;
            return false;
        }
        return true;
    } catch (...) {
        return ctx_.failed(false);
    }
}

bool TCorrStore::CompleteDocAssignment(int docId, int userId)
{
    try {
        auto a =
            ctx_.Conn.scalar("Select Current_Assignment_Id From Doc_Store Where Doc_id=?", {docId});
        const int assignment = a.isNullOrEmpty() ? 0 : a.toInt();
        if (assignment == 0) {
            ctx_.LastErrorText =
                ctx_.text("لا توجد مهمة حالية للمستند (" + std::to_string(docId) + ")",
                          "The document (" + std::to_string(docId) + ") has no current assignment");
            return false;
        }
        auto d = ctx_.Conn.scalar("Select Assign_Date From Doc_Assignent Where Assignment_Id=?",
                                  {assignment});
        const int assigned = d.isNullOrEmpty() ? 0 : d.toInt();
        const int today = todayInt();
        ctx_.Conn.execute(
            "Update Doc_Assignent Set Completed=1, Actual_Days=?, Complete_Date=?, "
            "Complete_Time=?, Completed_User_ID=? "
            "Where Assignment_Id=? And Completed=0",
            {AssignmentActualDays(assigned, today), today, nowTimeInt(), userId, assignment});
        return true;
    } catch (...) {
        return ctx_.failed(false, "CompleteDocAssignment");
    }
}

int TCorrStore::DCount(const std::string& tableName, const std::string& criteria)
{
    return ctx_.Conn.DCount(tableName, criteria);
}
