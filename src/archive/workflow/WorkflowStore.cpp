#include "archive/workflow/WorkflowStore.h"

#include "common/Permissions.h"
#include "library/LibUtils.h"
#include "platform/base/Error.h"
#include "platform/db/Connection.h"
#include "platform/db/Dialect.h"
#include "platform/db/Keys.h"
#include "platform/db/Transaction.h"
#include "session/SessionContext.h"

#include <algorithm>
#include <cctype>

namespace db = platform::db;

namespace wfstore {

const char* const kNoRightAr = "ليس لديك الصلاحية لعمل هذه الوظيفة";
const char* const kNoRightEn = "You do not have permission to do this task";

namespace {

constexpr const char* kWorkflowKey = "WorkFlow_Edit";
constexpr const char* kStateKey = "Flow_State_List";
constexpr const char* kStateListKey = "State_Edit";

[[noreturn]] void refuse(const char* ar, const char* en)
{
    throw platform::UserError(ar, en);
}

void requireScreen(const char* key, const char* action)
{
    if (!GetScreenPermission(key, action))
        refuse(kNoRightAr, kNoRightEn);
}

void requireCanAssign()
{
    SessionContext* s = CurrentSessionOrNull();
    if (!s || s->LoginUserInfo.User_id == 0 || !s->LoginUserInfo.secFolder.CanAssign)
        refuse(kNoRightAr, kNoRightEn);
}

std::int64_t count(db::Connection& c, const std::string& sql, const db::Params& p)
{
    return c.scalar(sql, p).toInt64();
}

std::string trimmed(const std::string& s)
{
    const auto b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos)
        return {};
    return s.substr(b, s.find_last_not_of(" \t\r\n") - b + 1);
}

// Bit columns are small integers on both engines.
db::Variant bit(bool b)
{
    return db::Variant(b ? 1 : 0);
}

db::Variant idOrNull(int id)
{
    return id > 0 ? db::Variant(id) : db::Variant::null();
}

} // namespace

int WorkflowStore::takeKey(const char* table, const char* column)
{
    const std::string name = std::string(table) + "." + column;
    const std::int64_t next = db::nextKey(conn_, table, column).toInt64();
    const db::Variant last =
        conn_.scalar("Select Last_Key From KeyHighWater Where Key_Name = ?", {name});
    const std::int64_t key = std::max(next, last.isNullOrEmpty() ? 1 : last.toInt64() + 1);
    if (last.isEmpty())
        conn_.execute("Insert Into KeyHighWater (Key_Name, Last_Key) Values (?, ?)", {name, key});
    else
        conn_.execute("Update KeyHighWater Set Last_Key = ? Where Key_Name = ?", {key, name});
    return static_cast<int>(key);
}

void WorkflowStore::keepTaken(const char* table, const char* column, int key)
{
    const std::string name = std::string(table) + "." + column;
    conn_.dialect().lockKey(conn_, table, column); // the same lock the key allocation holds
    const db::Variant last =
        conn_.scalar("Select Last_Key From KeyHighWater Where Key_Name = ?", {name});
    if (last.isEmpty())
        conn_.execute("Insert Into KeyHighWater (Key_Name, Last_Key) Values (?, ?)", {name, key});
    else if (last.isNull() || last.toInt64() < key)
        conn_.execute("Update KeyHighWater Set Last_Key = ? Where Key_Name = ?", {key, name});
}

int WorkflowStore::saveWorkflow(const Workflow& w)
{
    requireScreen(kWorkflowKey, w.flowId == 0 ? "Add" : "Edit");
    db::Transaction tx(conn_, db::TransactionMode::Immediate);
    int id = w.flowId;
    if (id == 0) {
        id = takeKey("workflow", "flow_ID");
        conn_.execute("Insert Into workflow (flow_ID, FlowName, Description, Use_In_Class_Id) "
                      "Values (?, ?, ?, ?)",
                      {id, w.name, w.description, idOrNull(w.classId)});
    } else if (conn_.execute("Update workflow Set FlowName = ?, Description = ?, "
                             "Use_In_Class_Id = ? Where flow_ID = ?",
                             {w.name, w.description, idOrNull(w.classId), id}) == 0) {
        refuse("خريطة التدفق لم تعد موجودة.", "This workflow no longer exists.");
    }
    tx.commit();
    return id;
}

void WorkflowStore::deleteWorkflow(int flowId)
{
    requireScreen(kWorkflowKey, "Delete");
    db::Transaction tx(conn_, db::TransactionMode::Immediate);
    const db::Params key{flowId};
    if (count(conn_, "Select Count(*) From Doc_Store Where Flow_ID = ?", key) > 0 ||
        count(conn_, "Select Count(*) From Doc_TreatmentStore Where Flow_ID = ?", key) > 0 ||
        count(conn_, "Select Count(*) From Folders Where Flow_ID = ?", key) > 0)
        refuse("لا يمكن حذف خريطة التدفق لأنها مستخدمة في مجلدات أو وثائق أو معاملات.",
               "This workflow cannot be deleted: folders, documents or correspondence use it.");
    conn_.execute("Delete From workflowStates_Properties Where flow_ID = ?", key);
    conn_.execute("Delete From workflowStates Where flow_ID = ?", key);
    conn_.execute("Delete From workflow Where flow_ID = ?", key);
    keepTaken("workflow", "flow_ID", flowId);
    tx.commit();
}

void WorkflowStore::deleteState(int flowId, int stateId)
{
    requireScreen(kWorkflowKey, "Delete");
    db::Transaction tx(conn_, db::TransactionMode::Immediate);
    conn_.execute("Delete From workflowStates_Properties Where flow_ID = ? And StateID = ?",
                  {flowId, stateId});
    conn_.execute("Delete From workflowStates Where flow_ID = ? And StateID = ?",
                  {flowId, stateId});
    tx.commit();
}

int WorkflowStore::saveState(int flowId, int oldStateId, const StateSettings& s)
{
    requireScreen(kStateKey, oldStateId == 0 ? "Add" : "Edit");
    requireCanAssign();
    if (s.stateId <= 0)
        refuse("من فضلك اختر الحالة أولاً.", "Please choose the state first.");
    db::Transaction tx(conn_, db::TransactionMode::Immediate);
    if (count(conn_, "Select Count(*) From workflow Where flow_ID = ?", {flowId}) == 0)
        refuse("خريطة التدفق لم تعد موجودة.", "This workflow no longer exists.");
    // The name as the state list holds it now, not as the page last showed it.
    const db::Variant listed =
        conn_.scalar("Select State_name From States Where state_ID = ?", {s.stateId});
    if (listed.isEmpty())
        refuse("هذه الحالة لم تعد موجودة في قائمة الحالات.",
               "This state is no longer in the state list.");
    if (s.stateId != oldStateId &&
        count(conn_, "Select Count(*) From workflowStates Where flow_ID = ? And StateID = ?",
              {flowId, s.stateId}) > 0)
        refuse("هذه الحالة موجودة بالفعل في خريطة التدفق.",
               "This state is already part of the workflow.");

    // A flag that is off leaves nothing behind for the engine to act on.
    const db::Params values{
        s.stateId,
        listed.isNull() ? std::string() : listed.toString(),
        bit(s.allowPrecondition),
        s.allowPrecondition ? idOrNull(s.preconditionId) : db::Variant::null(),
        bit(s.allowPostConditions),
        s.allowPostConditions ? idOrNull(s.postConditionsId) : db::Variant::null(),
        std::clamp(s.periodDays, 0, 32767),
        bit(s.assignToUser),
        s.assignToUser ? db::Variant(s.assignToUserIds) : db::Variant(""),
        bit(s.sendNotify),
        s.sendNotify ? idOrNull(s.notifyId) : db::Variant::null(),
        bit(s.expireAssignToUser),
        s.expireAssignToUser ? db::Variant(s.expireAssignToUserIds) : db::Variant(""),
        bit(s.expireSendNotify),
        s.expireSendNotify ? idOrNull(s.expireNotifyId) : db::Variant::null(),
    };
    const char* const columns[] = {"StateID",
                                   "StateName",
                                   "AllowPrecondition",
                                   "Percondition_ID",
                                   "AllowPost_Conditions",
                                   "Post_Conditions",
                                   "sate_Period_Days",
                                   "Action_AssignToUser",
                                   "Action_AssignToUserIDs",
                                   "Action_SendNotify",
                                   "Action_Notify_ID",
                                   "sate_Expire_Action_AssignToUser",
                                   "sate_Expire_Action_AssignToUserIDs",
                                   "sate_Expire_Action_SendNotify",
                                   "sate_Expire_Action_Notify_ID"};
    if (oldStateId == 0) {
        const int position =
            db::nextKey(conn_, "workflowStates", "State_ID", "flow_ID = ?", {flowId}).toInt();
        std::string names = "flow_ID, State_ID", marks = "?, ?";
        for (const char* c : columns) {
            names += std::string(", ") + c;
            marks += ", ?";
        }
        db::Params p{flowId, position};
        p.insert(p.end(), values.begin(), values.end());
        conn_.execute("Insert Into workflowStates (" + names + ") Values (" + marks + ")", p);
    } else {
        std::string sets;
        for (const char* c : columns)
            sets += (sets.empty() ? "" : ", ") + std::string(c) + " = ?";
        db::Params p = values;
        p.push_back(flowId);
        p.push_back(oldStateId);
        if (conn_.execute("Update workflowStates Set " + sets +
                              " Where flow_ID = ? And StateID = ?",
                          p) == 0)
            refuse("هذه الحالة لم تعد موجودة في خريطة التدفق.",
                   "This state is no longer part of the workflow.");
        if (s.stateId != oldStateId)
            conn_.execute("Update workflowStates_Properties Set StateID = ? Where flow_ID = ? "
                          "And StateID = ?",
                          {s.stateId, flowId, oldStateId});
    }
    tx.commit();
    return s.stateId;
}

int WorkflowStore::saveStateName(int stateId, const std::string& name)
{
    requireScreen(kStateListKey, stateId == 0 ? "Add" : "Edit");
    requireCanAssign();
    // A blank name would be listed as an empty row nobody can tell apart.
    if (IsBlank(name))
        refuse("من فضلك أدخل اسم الحالة.", "Please enter the state name.");
    db::Transaction tx(conn_, db::TransactionMode::Immediate);
    int id = stateId;
    if (id == 0) {
        id = takeKey("States", "state_ID");
        conn_.execute("Insert Into States (state_ID, State_name) Values (?, ?)", {id, name});
    } else if (conn_.execute("Update States Set State_name = ? Where state_ID = ?", {name, id}) ==
               0) {
        refuse("هذه الحالة لم تعد موجودة.", "This state no longer exists.");
    }
    tx.commit();
    return id;
}

void WorkflowStore::deleteStateName(int stateId)
{
    requireScreen(kStateListKey, "Delete");
    requireCanAssign();
    db::Transaction tx(conn_, db::TransactionMode::Immediate);
    const db::Params key{stateId};
    if (count(conn_, "Select Count(*) From workflowStates Where StateID = ?", key) > 0 ||
        count(conn_, "Select Count(*) From Doc_Store Where State_ID = ?", key) > 0 ||
        count(conn_, "Select Count(*) From Doc_TreatmentStore Where State_ID = ?", key) > 0)
        refuse("لا يمكن حذف هذه الحالة لأنها مستخدمة في خريطة تدفق أو وثيقة أو معاملة.",
               "This state cannot be deleted: a workflow, a document or a correspondence uses it.");
    conn_.execute("Delete From States Where state_ID = ?", key);
    keepTaken("States", "state_ID", stateId);
    tx.commit();
}

int WorkflowStore::saveCondition(int filterId, const std::string& name)
{
    requireCanAssign();
    db::Transaction tx(conn_, db::TransactionMode::Immediate);
    int id = filterId;
    if (id == 0) {
        id = takeKey("Filter_condition", "Filter_ID");
        conn_.execute("Insert Into Filter_condition (Filter_ID, Filter_Name) Values (?, ?)",
                      {id, name});
    } else if (conn_.execute("Update Filter_condition Set Filter_Name = ? Where Filter_ID = ?",
                             {name, id}) == 0) {
        refuse("الشرط لم يعد موجوداً.", "This condition no longer exists.");
    }
    tx.commit();
    return id;
}

int WorkflowStore::addConditionTest(int filterId, const std::string& name, const ConditionTest& t)
{
    requireCanAssign();
    if (t.propertyId <= 0)
        refuse("من فضلك اختر الخاصية أولاً.", "Please choose the property first.");
    db::Transaction tx(conn_, db::TransactionMode::Immediate);
    int id = filterId;
    if (id == 0) {
        id = takeKey("Filter_condition", "Filter_ID");
        conn_.execute("Insert Into Filter_condition (Filter_ID, Filter_Name) Values (?, ?)",
                      {id, name});
    } else if (count(conn_, "Select Count(*) From Filter_condition Where Filter_ID = ?", {id}) ==
               0) {
        refuse("الشرط لم يعد موجوداً.", "This condition no longer exists.");
    }
    if (count(conn_,
              "Select Count(*) From Filter_condition_Properties Where Filter_ID = ? And "
              "Property_ID = ?",
              {id, t.propertyId}) > 0)
        refuse("هذه الخاصية مختبرة بالفعل في هذا الشرط.",
               "This condition already tests that property.");
    conn_.execute("Insert Into Filter_condition_Properties (Filter_ID, Property_ID, "
                  "Filter_Operator, Filter_Value) Values (?, ?, ?, ?)",
                  {id, t.propertyId, t.op, t.value});
    tx.commit();
    return id;
}

void WorkflowStore::deleteConditionTest(int filterId, int propertyId)
{
    requireCanAssign();
    db::Transaction tx(conn_, db::TransactionMode::Immediate);
    conn_.execute("Delete From Filter_condition_Properties Where Filter_ID = ? And "
                  "Property_ID = ?",
                  {filterId, propertyId});
    tx.commit();
}

void WorkflowStore::addStateProperty(int flowId, int stateId, int propertyId)
{
    requireCanAssign();
    if (propertyId <= 0)
        refuse("من فضلك اختر الخاصية أولاً.", "Please choose the property first.");
    db::Transaction tx(conn_, db::TransactionMode::Immediate);
    if (count(conn_, "Select Count(*) From workflowStates Where flow_ID = ? And StateID = ?",
              {flowId, stateId}) == 0)
        refuse("هذه الحالة لم تعد موجودة في خريطة التدفق.",
               "This state is no longer in the workflow.");
    if (count(conn_, "Select Count(*) From CustomFields Where Field_id = ?", {propertyId}) == 0)
        refuse("هذه الخاصية لم تعد موجودة.", "This property no longer exists.");
    if (count(conn_,
              "Select Count(*) From workflowStates_Properties Where flow_ID = ? And StateID = ? "
              "And Property_ID = ?",
              {flowId, stateId, propertyId}) > 0)
        refuse("هذه الخاصية مضافة بالفعل لهذه الحالة.", "This state already has that property.");
    conn_.execute("Insert Into workflowStates_Properties (flow_ID, StateID, Property_ID) Values "
                  "(?, ?, ?)",
                  {flowId, stateId, propertyId});
    tx.commit();
}

void WorkflowStore::deleteStateProperty(int flowId, int stateId, int propertyId)
{
    requireCanAssign();
    db::Transaction tx(conn_, db::TransactionMode::Immediate);
    conn_.execute("Delete From workflowStates_Properties Where flow_ID = ? And StateID = ? And "
                  "Property_ID = ?",
                  {flowId, stateId, propertyId});
    tx.commit();
}

int WorkflowStore::saveNotification(const Notification& n)
{
    requireCanAssign();
    if (trimmed(n.subject).empty())
        refuse("من فضلك اكتب موضوع التنبيه ", "Please write subject");
    db::Transaction tx(conn_, db::TransactionMode::Immediate);
    int id = n.notifyId;
    if (id == 0) {
        id = takeKey("Notification", "Notify_ID");
        conn_.execute("Insert Into Notification (Notify_ID, Notify_UserIds, Notify_Subject, "
                      "Notify_Message) Values (?, ?, ?, ?)",
                      {id, n.userIds, n.subject, n.message});
    } else if (conn_.execute("Update Notification Set Notify_UserIds = ?, Notify_Subject = ?, "
                             "Notify_Message = ? Where Notify_ID = ?",
                             {n.userIds, n.subject, n.message, id}) == 0) {
        refuse("التنبيه لم يعد موجوداً.", "This notification no longer exists.");
    }
    tx.commit();
    return id;
}

std::vector<int> ParseUserIds(const std::string& text)
{
    std::vector<int> ids;
    std::size_t from = 0;
    while (from <= text.size()) {
        std::size_t comma = text.find(',', from);
        if (comma == std::string::npos)
            comma = text.size();
        const std::string piece = trimmed(text.substr(from, comma - from));
        from = comma + 1;
        if (piece.empty())
            continue;
        const bool digits = piece.size() <= 9 && std::all_of(piece.begin(), piece.end(), [](char c) {
                                return std::isdigit(static_cast<unsigned char>(c));
                            });
        if (!digits)
            throw platform::UserError("قائمة المستخدمين تحتوي قيمة ليست رقماً: " + piece,
                                      "The user list holds a value that is not a number: " +
                                          piece);
        const int id = std::stoi(piece);
        if (id != 0 && std::find(ids.begin(), ids.end(), id) == ids.end())
            ids.push_back(id);
    }
    return ids;
}

std::string JoinUserIds(const std::vector<int>& ids)
{
    std::string s;
    for (int id : ids)
        s += (s.empty() ? "" : ",") + std::to_string(id);
    return s;
}

} // namespace wfstore
