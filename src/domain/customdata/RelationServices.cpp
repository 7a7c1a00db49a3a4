#include "domain/customdata/RelationServices.h"
#include "library/LibUtils.h"

#include "common/AppLog.h"
#include "library/Tx11AdoConnection.h"
#include "platform/db/Currency.h"
#include "platform/db/QueryResult.h"
#include "platform/db/Transaction.h"
#include "domain/documents/DocStoreFiles.h"
#include "session/SessionContext.h"

#include <charconv>
#include <optional>
#include <vector>

using platform::db::Currency;
using platform::db::Params;
using platform::db::Transaction;
using platform::db::TransactionMode;
using namespace docstore;

namespace {

std::optional<int> docFolder(TStoreContext& ctx, int docId)
{
    auto r = ctx.Conn.query("Select Folder_id From Doc_Store Where Doc_id=?", {docId});
    if (r.rowCount() == 0)
        return std::nullopt;
    return r.value(0, 0).isNullOrEmpty() ? 0 : r.value(0, 0).toInt();
}

// The distinct folders of a correspondence record's rows (none when there is no record).
std::vector<int> recordFolders(TStoreContext& ctx, TCurrencyId treatmentId)
{
    auto r = ctx.Conn.query("Select Distinct Folder_id From Doc_TreatmentStore "
                            "Where Treatment_id=? Order By Folder_id",
                            {Currency::fromInt(treatmentId)});
    std::vector<int> folders;
    for (std::size_t i = 0; i < r.rowCount(); ++i)
        folders.push_back(r.value(i, 0).isNullOrEmpty() ? 0 : r.value(i, 0).toInt());
    return folders;
}

std::string recordNotFound(TStoreContext& ctx, TCurrencyId treatmentId)
{
    const std::string id = std::to_string(treatmentId);
    return ctx.text("سجل المراسلة (" + id + ") غير موجود",
                    "The correspondence record (" + id + ") was not found");
}

bool allowEditOn(TStoreContext& ctx, int userId, const std::vector<int>& folders, int docId,
                 TCurrencyId treatmentId)
{
    for (int f : folders)
        if (!allowDoc(ctx, userId, f, docId, treatmentId, &TzSecDocPreviliges::CanEdit))
            return false;
    return true;
}

// Count(*) of a program query; throws on a database error.
int countOf(TStoreContext& ctx, const std::string& sql, const Params& params)
{
    auto v = ctx.Conn.scalar(sql, params);
    return v.isNullOrEmpty() ? 0 : v.toInt();
}

// A use of a definition: a Count(*) query and its bound values.
struct Use {
    std::string sql;
    Params params;
};

int usesOf(TStoreContext& ctx, const std::vector<Use>& uses)
{
    int n = 0;
    for (const Use& u : uses)
        n += countOf(ctx, u.sql, u.params);
    return n;
}

// A definition test: True when nothing uses it. An error must not read as "not in use".
bool noneOf(TStoreContext& ctx, const std::vector<Use>& uses)
{
    try {
        return usesOf(ctx, uses) == 0;
    } catch (const std::exception& e) {
        if (ctx.AppLog)
            ctx.AppLog(e.what());
        return false;
    }
}

bool noneOf(TStoreContext& ctx, const std::string& sql, const Params& params)
{
    return noneOf(ctx, {{sql, params}});
}

// Everything that names a class: documents and records (as class or parent class), folders,
// departments, employees, groups, workflows, assignments, object tables, and the settings
// that hold the department and employee classes.
std::vector<Use> classUses(int classId)
{
    const Params id{classId};
    const Params twice{classId, classId};
    return {
        {"Select Count(*) From Doc_Store Where Class_id=? Or Parent_Class_ID=?", twice},
        {"Select Count(*) From Doc_TreatmentStore Where Class_id=? Or Parent_Class_ID=?", twice},
        {"Select Count(*) From Folders Where Class_id=?", id},
        {"Select Count(*) From department Where Class_id=? Or Parent_Class_ID=?", twice},
        {"Select Count(*) From Employees Where Class_id=? Or Parent_Class_ID=?", twice},
        {"Select Count(*) From Groups Where Class_id=? Or Parent_Class_ID=?", twice},
        {"Select Count(*) From workflow Where Use_In_Class_Id=?", id},
        {"Select Count(*) From Doc_Assignent Where Class_ID=?", id},
        {"Select Count(*) From Table_List Where Class_ID=?", id},
        {"Select Count(*) From Settings Where Setting_name In ('DepartmentClass_Id', "
         "'EmployeeClass_Id') And Setting_value=?",
         {std::to_string(classId)}},
    };
}

// Runs the delete statements of a definition in one write transaction unless inUseSql counts
// a row; the user-log row of the attempt follows unless the definition was in use.
bool deleteDefinition(TStoreContext& ctx, int userId, int id, const std::vector<Use>& inUse,
                      const std::string& inUseText, const std::vector<std::string>& deletes,
                      const std::string& logRemark)
{
    bool ok = false;
    try {
        Transaction tx(ctx.Conn, TransactionMode::Immediate);
        if (usesOf(ctx, inUse) > 0) {
            tx.rollback();
            ctx.LastErrorText = inUseText;
            return false;
        }
        for (const auto& sql : deletes)
            ctx.Conn.execute(sql, {id});
        tx.commit();
        ok = true;
    } catch (...) {
        ctx.noteFailure("deleteDefinition");
    }
    if (ctx.SecLog)
        ctx.SecLog(userId, 64, 0, 0, logRemark);
    return ok;
}

} // namespace

// --- Relations ---------------------------------------------------------------------------------

bool TRelationStore::AddDocRelation(int docId, int relDocId, int, int userId)
{
    try {
        auto folder = docFolder(ctx_, docId);
        if (!folder) {
            ctx_.LastErrorText = notFoundText(docId);
            return false;
        }
        if (!allowEditOn(ctx_, userId, {*folder}, docId, 0))
            return false;
        if (!docFolder(ctx_, relDocId)) {
            ctx_.LastErrorText = notFoundText(relDocId);
            return false;
        }
        ctx_.Conn.execute("Insert Into Doc_RelationShips (Doc_id, Rel_Doc_ID) Values (?,?)",
                          {docId, relDocId});
        if (ctx_.SecLog)
            ctx_.SecLog(userId, 0, 0, 64,
                        "Update Document Reltionshiips Of Doc Id:" + std::to_string(docId));
        return true;
    } catch (...) {
        return ctx_.failed(false);
    }
}

bool TRelationStore::DeleteDocRelation(int docId, int relDocId, int folderId, int userId)
{
    try {
        // A relation may outlive its document's row; the caller's folder is then all we have.
        const int folder = docFolder(ctx_, docId).value_or(folderId);
        if (!allowEditOn(ctx_, userId, {folder}, docId, 0))
            return false;
        ctx_.Conn.execute("Delete From Doc_RelationShips Where Doc_id=? And Rel_Doc_ID=?",
                          {docId, relDocId});
        return true;
    } catch (...) {
        return ctx_.failed(false);
    }
}

bool TRelationStore::AddTreatmentRelation(int, int userId, TCurrencyId treatmentId,
                                          TCurrencyId relTreatmentId, int relId,
                                          const std::string& relName, const std::string& relRemark)
{
    try {
        const auto folders = recordFolders(ctx_, treatmentId);
        if (folders.empty()) {
            ctx_.LastErrorText = recordNotFound(ctx_, treatmentId);
            return false;
        }
        if (!allowEditOn(ctx_, userId, folders, 0, treatmentId))
            return false;
        if (recordFolders(ctx_, relTreatmentId).empty()) {
            ctx_.LastErrorText = recordNotFound(ctx_, relTreatmentId);
            return false;
        }
        ctx_.Conn.execute("Insert Into Treatment_RelationShips "
                          "(Treatment_id, Rel_Treatment_id, Rel_id, Rel_Name, Rel_Remark) "
                          "Values (?,?,?,?,?)",
                          {Currency::fromInt(treatmentId), Currency::fromInt(relTreatmentId), relId,
                           relName, relRemark});
        if (ctx_.SecLog)
            ctx_.SecLog(userId, 0, 0, 64,
                        "Update Treatment Reltionshiips Of Treatment:" +
                            std::to_string(treatmentId));
        return true;
    } catch (...) {
        return ctx_.failed(false);
    }
}

bool TRelationStore::DeleteTreatmentRelation(int folderId, int userId, TCurrencyId treatmentId,
                                             TCurrencyId relTreatmentId)
{
    try {
        auto folders = recordFolders(ctx_, treatmentId);
        if (folders.empty())
            folders.push_back(folderId);
        if (!allowEditOn(ctx_, userId, folders, 0, treatmentId))
            return false;
        ctx_.Conn.execute("Delete From Treatment_RelationShips "
                          "Where Treatment_id=? And Rel_Treatment_id=?",
                          {Currency::fromInt(treatmentId), Currency::fromInt(relTreatmentId)});
        return true;
    } catch (...) {
        return ctx_.failed(false);
    }
}

bool TRelationStore::DocRelationExists(int docId, int relDocId)
{
    try {
        return countOf(ctx_,
                       "Select Count(*) From Doc_RelationShips Where Doc_id=? And Rel_Doc_ID=?",
                       {docId, relDocId}) > 0;
    } catch (const std::exception& e) {
        if (ctx_.AppLog)
            ctx_.AppLog(e.what());
        return false;
    }
}

// --- Definitions -------------------------------------------------------------------------------

bool TRelationStore::IsClassUsed(int classId)
{
    return noneOf(ctx_, classUses(classId));
}

bool TRelationStore::IsClassFieldUsed(int classId, int fieldId)
{
    return noneOf(ctx_,
                  "Select Count(*) From Doc_Store Inner Join QuarrimelInfo "
                  "On Doc_Store.Doc_id=QuarrimelInfo.Doc_id "
                  "Where Doc_Store.Class_id=? And QuarrimelInfo.Field_id=?",
                  {classId, fieldId});
}

bool TRelationStore::IsPropertyUsed(int fieldId)
{
    return noneOf(ctx_, "Select Count(*) From ClassFields Where Field_id=?", {fieldId});
}

namespace {

// A value list is used by custom fields, and by the list columns of object tables (their
// registration's Lists: "column;listId|column;listId").
std::vector<Use> valueListUses(int listId)
{
    const std::string id = std::to_string(listId);
    return {
        {"Select Count(*) From CustomFields Where List_id=?", {listId}},
        {"Select Count(*) From Table_List Where Lists Like ? Or Lists Like ?",
         {"%;" + id + "|%", "%;" + id}},
    };
}

} // namespace

bool TRelationStore::IsValueListUsed(int listId)
{
    return noneOf(ctx_, valueListUses(listId));
}

bool TRelationStore::DeleteClass(int classId, int userId)
{
    const std::string id = std::to_string(classId);
    return deleteDefinition(
        ctx_, userId, classId, classUses(classId),
        ctx_.text("لا يمكن حذف التصنيف (" + id + ") لأنه مستخدم",
                  "The class (" + id + ") is in use and cannot be deleted"),
        {"Delete From ClassFields Where Class_id=?", "Delete From Classes Where Class_id=?"},
        "Delete Class ID :" + id);
}

bool TRelationStore::DeleteProperty(int fieldId, int userId)
{
    const std::string id = std::to_string(fieldId);
    return deleteDefinition(
        ctx_, userId, fieldId, {{"Select Count(*) From ClassFields Where Field_id=?", {fieldId}}},
        ctx_.text("لا يمكن حذف الخاصية (" + id + ") لأنها مستخدمة في تصنيفات",
                  "The property (" + id + ") is used by classes and cannot be deleted"),
        {"Delete From CustomFields Where Field_id=?"}, "Delete properity Id :" + id);
}

bool TRelationStore::DeleteValueList(int listId, int userId)
{
    const std::string id = std::to_string(listId);
    return deleteDefinition(
        ctx_, userId, listId, valueListUses(listId),
        ctx_.text("لا يمكن حذف القائمة (" + id + ") لأنها مستخدمة",
                  "The value list (" + id + ") is in use and cannot be deleted"),
        {"Delete From ValueListsD Where List_id=?", "Delete From ValueLists Where List_id=?"},
        "Delete value List Id  :" + id);
}

bool TRelationStore::GetCustomFieldsPivotSQL(const std::string& fieldIds, const std::string&,
                                             std::string& columns)
{
    columns.clear();
    try {
        std::string out;
        std::size_t start = 0;
        while (start <= fieldIds.size()) {
            std::size_t bar = fieldIds.find('|', start);
            if (bar == std::string::npos)
                bar = fieldIds.size();
            const std::string piece = Trim(fieldIds.substr(start, bar - start));
            start = bar + 1;
            if (piece.empty())
                continue;
            int id = 0;
            auto [end, ec] = std::from_chars(piece.data(), piece.data() + piece.size(), id);
            if (ec != std::errc() || end != piece.data() + piece.size()) {
                ctx_.LastErrorText =
                    ctx_.text("رقم حقل غير صالح: ", "Invalid custom field id: ") + piece;
                return false;
            }
            auto v = ctx_.Conn.scalar("Select Field_name From CustomFields Where Field_id=?", {id});
            const std::string name = v.isNullOrEmpty() ? "0" : v.toString();
            if (!out.empty())
                out += "|";
            out += "[" + name + "]";
        }
        columns = out;
        return true;
    } catch (...) {
        return ctx_.failed(false);
    }
}

bool AddTreatmentRelationship(int folderId, int userId, int relId, TCurrencyId treatmentId,
                              TCurrencyId relTreatmentId, const std::string& relName,
                              const std::string& relRemark)
{
    TModuleStoreContext store(CurrentSession());
    return TRelationStore(store.context())
        .AddTreatmentRelation(folderId, userId, treatmentId, relTreatmentId, relId, relName,
                              relRemark);
}
