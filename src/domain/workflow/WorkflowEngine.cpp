#include "domain/workflow/WorkflowEngine.h"

#include "common/AppLog.h"
#include "common/Permissions.h"
#include "common/WorkflowInbox.h"
#include "domain/correspondence/CorrespondenceServices.h"
#include "domain/documents/DocStoreFiles.h"
#include "library/IntDates.h"
#include "library/Tx11AdoConnection.h"
#include "platform/base/Error.h"
#include "platform/db/Currency.h"
#include "platform/db/Dialect.h"
#include "platform/db/Error.h"
#include "platform/db/Keys.h"
#include "platform/db/QueryResult.h"
#include "platform/db/Transaction.h"
#include "session/SessionContext.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <optional>
#include <set>

using platform::db::Connection;
using platform::db::Currency;
using platform::db::Transaction;
using platform::db::TransactionMode;
using platform::db::Variant;

namespace workflow {

namespace {

const platform::UserError noRight()
{
    return platform::UserError("ليس لديك الصلاحية لعمل هذه الوظيفة",
                               "You do not have permission to do this task");
}

std::string trim(std::string_view s)
{
    const auto b = s.find_first_not_of(" \t\r\n");
    if (b == std::string_view::npos)
        return {};
    const auto e = s.find_last_not_of(" \t\r\n");
    return std::string(s.substr(b, e - b + 1));
}

bool readInt(std::string_view s, std::int64_t& out)
{
    if (s.empty())
        return false;
    const char* b = s.data();
    if (*b == '+')
        ++b;
    const auto [end, ec] = std::from_chars(b, s.data() + s.size(), out);
    return ec == std::errc() && end == s.data() + s.size();
}

bool readNumber(const std::string& text, double& out)
{
    const std::string t = trim(text);
    if (t.empty())
        return false;
    const char* b = t.data();
    if (*b == '+')
        ++b;
    const auto [end, ec] = std::from_chars(b, t.data() + t.size(), out);
    return ec == std::errc() && end == t.data() + t.size();
}

// An integer date from yyyymmdd or day/month/year text.
bool readDate(const std::string& text, double& out)
{
    const std::string t = trim(text);
    std::int64_t n = 0;
    if (readInt(t, n)) {
        out = static_cast<double>(n);
        return true;
    }
    const int d = TextToIntDate(t);
    if (d <= 0 || !IsValidIntDate(d))
        return false;
    out = d;
    return true;
}

// hhmm, or h:mm (seconds ignored).
bool readTime(const std::string& text, double& out)
{
    const std::string t = trim(text);
    std::int64_t n = 0;
    if (readInt(t, n)) {
        out = static_cast<double>(n);
        return true;
    }
    const auto colon = t.find(':');
    std::int64_t h = 0, m = 0;
    if (colon == std::string::npos || !readInt(trim(t.substr(0, colon)), h))
        return false;
    const std::string rest = t.substr(colon + 1);
    if (!readInt(trim(rest.substr(0, rest.find(':'))), m) || h > 23 || m > 59 || h < 0 || m < 0)
        return false;
    out = static_cast<double>(h * 100 + m);
    return true;
}

int intOf(const Variant& v)
{
    if (v.isNullOrEmpty())
        return 0;
    try {
        return v.toInt();
    } catch (const platform::db::ConversionError&) {
        return 0; // a text that is no number counts as none, as a missing value does
    }
}

std::string textOf(const Variant& v)
{
    return v.isNullOrEmpty() ? std::string() : v.toString();
}

TCurrencyId idOf(const Variant& v)
{
    return v.isNullOrEmpty() ? 0 : v.toCurrency().roundToInt();
}

Variant money(TCurrencyId id)
{
    return Currency::fromInt(id);
}

// The workflowStates row of (flow, state); empty values when there is none.
struct StateRow {
    bool found = false;
    std::string name;
    int preCondition = 0;
    int postCondition = 0;
    std::string assignIds;
    int notifyId = 0;
    int periodDays = 0;
    std::string expireAssignIds;
    int expireNotifyId = 0;
};

StateRow readState(Connection& c, int flowId, int stateId)
{
    StateRow s;
    const auto r = c.query(
        "SELECT StateName, Percondition_ID, Post_Conditions, Action_AssignToUserIDs, "
        "Action_Notify_ID, sate_Period_Days, sate_Expire_Action_AssignToUserIDs, "
        "sate_Expire_Action_Notify_ID FROM workflowStates WHERE flow_ID = ? AND StateID = ?",
        {flowId, stateId});
    if (r.rowCount() == 0)
        return s;
    s.found = true;
    s.name = textOf(r.value(0, 0));
    s.preCondition = intOf(r.value(0, 1));
    s.postCondition = intOf(r.value(0, 2));
    s.assignIds = textOf(r.value(0, 3));
    s.notifyId = intOf(r.value(0, 4));
    s.periodDays = intOf(r.value(0, 5));
    s.expireAssignIds = textOf(r.value(0, 6));
    s.expireNotifyId = intOf(r.value(0, 7));
    return s;
}

bool noUsers(const std::string& list)
{
    const std::string t = trim(list);
    return t.empty() || t == "0";
}

// "name1,name2" of the ids in order (GetAssigned_to_UserNames on the connection).
std::string userNames(Connection& c, const std::vector<int>& ids)
{
    std::string out;
    for (int id : ids) {
        const Variant n = c.scalar("SELECT User_name FROM secUsers WHERE User_id = ?", {id});
        if (n.isNullOrEmpty())
            continue;
        if (!out.empty())
            out += ",";
        out += trim(n.toString());
    }
    return out;
}

} // namespace

// --- Free helpers ------------------------------------------------------------------------------

std::vector<int> ParseUserIds(const std::string& list,
                              const std::function<void(const std::string&)>& log)
{
    std::vector<int> ids;
    if (noUsers(list))
        return ids;
    std::set<int> seen;
    std::size_t start = 0;
    while (start <= list.size()) {
        std::size_t comma = list.find(',', start);
        if (comma == std::string::npos)
            comma = list.size();
        const std::string piece = trim(std::string_view(list).substr(start, comma - start));
        start = comma + 1;
        if (piece.empty())
            continue;
        std::int64_t id = 0;
        if (!readInt(piece, id) || id < 0 || id > INT32_MAX) {
            if (log)
                log("Workflow: \"" + piece + "\" in the user list \"" + list +
                    "\" is not a user id; skipped");
            continue;
        }
        if (id != 0 && seen.insert(static_cast<int>(id)).second)
            ids.push_back(static_cast<int>(id));
    }
    return ids;
}

bool CompareCondition(const std::string& v, const std::string& x, const std::string& op,
                      int dataType)
{
    int cmp = 0;
    double a = 0, b = 0;
    bool numeric = false;
    switch (dataType) {
    case 1:
    case 6:
        numeric = readNumber(v, a) && readNumber(x, b);
        break;
    case 2:
        numeric = readDate(v, a) && readDate(x, b);
        break;
    case 3:
        numeric = readTime(v, a) && readTime(x, b);
        break;
    default:
        break;
    }
    if (numeric)
        cmp = a < b ? -1 : (a > b ? 1 : 0);
    else
        cmp = v.compare(x) < 0 ? -1 : (v.compare(x) > 0 ? 1 : 0);
    const std::string o = trim(op);
    if (o == "=")
        return cmp == 0;
    if (o == "<")
        return cmp < 0;
    if (o == ">")
        return cmp > 0;
    if (o == "<=")
        return cmp <= 0;
    if (o == ">=")
        return cmp >= 0;
    return false;
}

void WriteAssignmentMembers(Connection& conn, int assignmentId, const std::string& assignedToIds)
{
    conn.execute("DELETE FROM Doc_Assignent_Users WHERE Assignment_Id = ?", {assignmentId});
    for (int id : ParseUserIds(assignedToIds))
        conn.execute("INSERT INTO Doc_Assignent_Users (Assignment_Id, User_id) VALUES (?, ?)",
                     {assignmentId, id});
}

// --- The engine --------------------------------------------------------------------------------

TWorkflowEngine::TWorkflowEngine(TStoreContext& ctx, TWorkflowSettings settings)
    : ctx_(ctx), settings_(std::move(settings))
{
}

int TWorkflowEngine::today() const
{
    return settings_.Today ? settings_.Today() : docstore::todayInt();
}

int TWorkflowEngine::now() const
{
    return settings_.Now ? settings_.Now() : docstore::nowTimeInt();
}

void TWorkflowEngine::step(std::string_view name) const
{
    if (settings_.BeforeWrite)
        settings_.BeforeWrite(name);
}

void TWorkflowEngine::log(const std::string& line) const
{
    if (ctx_.AppLog)
        ctx_.AppLog(line);
}

void TWorkflowEngine::requireRight(const char* key) const
{
    if (settings_.ScreenRight && !settings_.ScreenRight(key, "Open"))
        throw noRight();
}

int TWorkflowEngine::CurrentState(int docId, int flowId, TCurrencyId treatmentId)
{
    Connection& c = ctx_.Conn;
    if (docId == 0 && treatmentId > 0) {
        // The record itself holds its new state already (its editor saves first): the state it
        // leaves is where its latest recorded change took it.
        const auto r = c.query("SELECT DestinationStateID FROM DocumentTransitionHistory WHERE "
                               "Doc_Id = 0 AND Treatment_id = ? AND flow_ID = ? "
                               "ORDER BY Transition_Id DESC",
                               {money(treatmentId), flowId});
        return r.rowCount() ? intOf(r.value(0, 0)) : 0;
    }
    return intOf(c.scalar("SELECT State_ID FROM Doc_Store WHERE Doc_id = ?", {docId}));
}

void TWorkflowEngine::checkConditions(int filterId, int docId, TCurrencyId treatmentId,
                                      bool post)
{
    if (filterId <= 0)
        return;
    Connection& c = ctx_.Conn;
    const auto rows = c.query("SELECT f.Property_ID, f.Filter_Operator, f.Filter_Value, "
                              "cf.Data_type FROM Filter_condition_Properties f LEFT JOIN "
                              "CustomFields cf ON cf.Field_id = f.Property_ID "
                              "WHERE f.Filter_ID = ? ORDER BY f.Property_ID",
                              {filterId});
    for (std::size_t i = 0; i < rows.rowCount(); ++i) {
        const int field = intOf(rows.value(i, 0));
        // A correspondence record's own values carry its Treatment_ID and no document.
        const auto v =
            docId == 0 && treatmentId > 0
                ? c.query("SELECT Field_data FROM QuarrimelInfo WHERE Doc_id = 0 AND "
                          "Treatment_id = ? AND Field_id = ?",
                          {money(treatmentId), field})
                : c.query("SELECT Field_data FROM QuarrimelInfo WHERE Doc_id = ? AND "
                          "Field_id = ?",
                          {docId, field});
        // No row, or a null, reads as "0"; a stored empty text stays empty.
        const std::string value =
            v.rowCount() == 0 || v.value(0, 0).isNull() ? std::string("0") : textOf(v.value(0, 0));
        if (!CompareCondition(value, textOf(rows.value(i, 2)), textOf(rows.value(i, 1)),
                              intOf(rows.value(i, 3)))) {
            if (post)
                throw platform::UserError("شرط انتقال الحالة الحالية غير صحيح",
                                          "current state postcondition is not correct");
            throw platform::UserError("الحالة التالية شرط الانتقال لها غير صحيح",
                                      "Next state Precondition is not correct");
        }
    }
}

int TWorkflowEngine::autoAssign(const std::string& ids, int period, int docId, int folderId,
                                TCurrencyId treatmentId, int userId, TCurrencyId empId,
                                TCurrencyId deptId)
{
    Connection& c = ctx_.Conn;
    const int day = today();
    const int deadline = period >= 1 ? IncIntDateDays(day, period) : 0;
    const int assumed = period >= 1 ? period : 0;
    const std::string names = userNames(c, ParseUserIds(ids));
    step("assignment");
    const int id = platform::db::nextKey(c, "Doc_Assignent", "Assignment_Id").toInt();
    c.execute("INSERT INTO Doc_Assignent (Assignment_Id, Dept_id, Emp_id, Assign_Date, "
              "Assign_Time, Treatment_id, Doc_ID, Folder_id, Class_ID, Description, "
              "Assigned_to_IDS, User_ID, Assigned_to_UserNames, DeadeLine_Date, Assumed_Days, "
              "Completed, Actual_Days) VALUES (?, ?, ?, ?, ?, ?, ?, ?, 0, ?, ?, ?, ?, ?, ?, 0, 0)",
              {id, money(deptId), money(empId), day, now(), money(treatmentId), docId, folderId,
               std::string("Auto Action Assignment "), ids, userId, names, deadline, assumed});
    step("members");
    WriteAssignmentMembers(c, id, ids);
    step("current");
    makeCurrent(id, docId, treatmentId);
    return id;
}

void TWorkflowEngine::makeCurrent(int assignmentId, int docId, TCurrencyId treatmentId)
{
    Connection& c = ctx_.Conn;
    if (docId >= 1) {
        c.execute("UPDATE Doc_Store SET Current_Assignment_Id = ? WHERE Doc_ID = ?",
                  {assignmentId, docId});
        return;
    }
    c.execute("UPDATE Doc_Store SET Current_Assignment_Id = ? WHERE Treatment_id = ?",
              {assignmentId, money(treatmentId)});
    c.execute("UPDATE Doc_TreatmentStore SET Current_Assignment_Id = ? WHERE Treatment_id = ?",
              {assignmentId, money(treatmentId)});
}

std::vector<int> TWorkflowEngine::currentAssignmentUsers(int docId)
{
    Connection& c = ctx_.Conn;
    const int current =
        intOf(c.scalar("SELECT Current_Assignment_Id FROM Doc_Store WHERE Doc_ID = ?", {docId}));
    if (current == 0)
        return {};
    const std::string ids = textOf(
        c.scalar("SELECT Assigned_to_IDS FROM Doc_Assignent WHERE Assignment_Id = ?", {current}));
    return ParseUserIds(ids, [this](const std::string& l) { log(l); });
}

void TWorkflowEngine::notifyList(const std::vector<int>& users, int notifyId, int flowId,
                                 int stateId, int docId, int folderId, TCurrencyId treatmentId,
                                 int sender, TCurrencyId empId, TCurrencyId deptId,
                                 std::vector<Mail>& mails)
{
    Connection& c = ctx_.Conn;
    const int day = today();
    for (int to : users) {
        // One row a day per item, state, template, sender and recipient.
        const Variant n = c.scalar(
            "SELECT COUNT(*) FROM WorkflowInbox WHERE Action_Notify_ID = ? AND flow_ID = ? AND "
            "StateID = ? AND Treatment_id = ? AND Doc_Id = ? AND Folder_id = ? AND "
            "From_User_ID = ? AND To_User_ID = ? AND IssueDate = ?",
            {notifyId, flowId, stateId, money(treatmentId), docId, folderId, sender, to, day});
        if (intOf(n) > 0)
            continue;
        step("inbox");
        const int id = platform::db::nextKey(c, "WorkflowInbox", "InboxId").toInt();
        c.execute("INSERT INTO WorkflowInbox (InboxId, Action_Notify_ID, flow_ID, StateID, "
                  "Doc_Id, Folder_id, From_User_ID, To_User_ID, IssueDate, IssueTime, "
                  "Treatment_id, Dept_id, Emp_id, InboxIgnore, Seen, EmailSent) "
                  "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0, 0, 0)",
                  {id, notifyId, flowId, stateId, docId, folderId, sender, to, day, now(),
                   money(treatmentId), money(deptId), money(empId)});
        mails.push_back({id, to, notifyId});
    }
}

int TWorkflowEngine::sendMails(const std::vector<Mail>& mails)
{
    if (!settings_.AllowMailSender || mails.empty())
        return 0;
    Connection& c = ctx_.Conn;
    const TMail& m = settings_.Mail;
    int sent = 0;
    for (const Mail& mail : mails) {
        const std::string row = "Workflow mail: inbox row " + std::to_string(mail.inboxId);
        try {
            const auto t = c.query(
                "SELECT Notify_Subject, Notify_Message FROM Notification WHERE Notify_ID = ?",
                {mail.notifyId});
            const std::string subject = t.rowCount() ? textOf(t.value(0, 0)) : std::string();
            const std::string body = t.rowCount() ? textOf(t.value(0, 1)) : std::string();
            // The user's own address, else his employee's; blank or "0" is none.
            const auto u =
                c.query("SELECT u.Email, e.Email FROM secUsers u LEFT JOIN Employees e ON "
                        "e.Emp_id = u.Emp_ID WHERE u.User_id = ?",
                        {mail.toUserId});
            std::string address;
            for (int col = 0; col < 2 && u.rowCount() && address.empty(); ++col) {
                const std::string a = trim(textOf(u.value(0, col)));
                if (!a.empty() && a != "0")
                    address = a;
            }
            if (address.empty()) {
                log(row + " not sent: user " + std::to_string(mail.toUserId) +
                    " has no e-mail address");
                continue;
            }
            std::string status;
            if (!SendMail(m.Host, m.Port, m.SenderAdress, address, m.CC, m.BCC,
                          m.SenderPassword, subject, body, "", status)) {
                log(row + " to " + address + " not sent: " + status);
                continue;
            }
            c.execute("UPDATE WorkflowInbox SET EmailSent = 1 WHERE InboxId = ?",
                      {mail.inboxId});
            ++sent;
        } catch (const std::exception& e) {
            // The rows are stored; one failed mail must not stop the others.
            log(row + " not sent: " + e.what());
        }
    }
    return sent;
}

TChangeOutcome TWorkflowEngine::ChangeState(const TStateChange& ch, bool requireChange)
{
    Connection& c = ctx_.Conn;
    const int chosenFlow = ch.ChosenFlowId ? ch.ChosenFlowId : ch.FlowId;
    const bool record = ch.DocId == 0 && ch.TreatmentId > 0;
    TChangeOutcome out;
    std::vector<Mail> mails;
    {
        Transaction tx(c, TransactionMode::Immediate);
        // One change of any item at a time: the state read below stays true until the commit.
        c.dialect().lockKey(c, "DocumentTransitionHistory", "Transition_Id");
        const int current = CurrentState(ch.DocId, ch.FlowId, ch.TreatmentId);
        if (current == ch.DestinationStateId) {
            if (requireChange)
                throw platform::UserError("لا يوجد تغيير فى الحالة ", "No state change");
            return out;
        }
        requireRight(kStateChangeKey);

        const StateRow left = readState(c, ch.FlowId, current);
        const StateRow leftShown = chosenFlow == ch.FlowId ? left : readState(c, chosenFlow, current);
        const StateRow dest = readState(c, chosenFlow, ch.DestinationStateId);
        checkConditions(left.postCondition, ch.DocId, ch.TreatmentId, true);
        checkConditions(dest.preCondition, ch.DocId, ch.TreatmentId, false);

        if (!noUsers(dest.assignIds))
            out.AssignmentId =
                autoAssign(dest.assignIds, dest.periodDays, ch.DocId, ch.FolderId, ch.TreatmentId,
                           settings_.UserId, settings_.EmpId, settings_.DeptId);

        step("transition");
        out.TransitionId = platform::db::nextKey(c, "DocumentTransitionHistory", "Transition_Id")
                               .toInt();
        const int order = platform::db::nextKey(c, "DocumentTransitionHistory", "Trans_Order",
                                                "Doc_Id = ? AND Folder_id = ?",
                                                {ch.DocId, ch.FolderId})
                              .toInt();
        c.execute("INSERT INTO DocumentTransitionHistory (Transition_Id, Folder_id, Treatment_id, "
                  "Dept_id, Emp_id, Doc_Id, User_ID, TransitionTime, TransitionDate, Trans_Order, "
                  "flow_ID, InitialStateID, InitialState, DestinationStateID, DestinationState, "
                  "Description) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                  {out.TransitionId, ch.FolderId, money(ch.TreatmentId), money(ch.DeptId),
                   money(ch.EmpId), ch.DocId, settings_.UserId, now(), today(), order, chosenFlow,
                   current, leftShown.name, ch.DestinationStateId, dest.name, ch.Description});

        step("docstore");
        if (record)
            c.execute("UPDATE Doc_Store SET Flow_ID = ?, State_ID = ?, State = ? "
                      "WHERE Treatment_Id = ?",
                      {chosenFlow, ch.DestinationStateId, dest.name, money(ch.TreatmentId)});
        else
            c.execute("UPDATE Doc_Store SET Flow_ID = ?, State_ID = ?, State = ? WHERE Doc_id = ?",
                      {chosenFlow, ch.DestinationStateId, dest.name, ch.DocId});

        if (ch.Notify && dest.notifyId != 0) {
            std::vector<int> users;
            if (ch.TreatmentId > 0) {
                users = ParseUserIds(dest.assignIds, [this](const std::string& l) { log(l); });
                const std::string tpl = textOf(c.scalar(
                    "SELECT Notify_UserIds FROM Notification WHERE Notify_ID = ?", {dest.notifyId}));
                for (int u : ParseUserIds(tpl, [this](const std::string& l) { log(l); }))
                    if (std::find(users.begin(), users.end(), u) == users.end())
                        users.push_back(u);
            } else {
                users = currentAssignmentUsers(ch.DocId);
            }
            notifyList(users, dest.notifyId, chosenFlow, ch.DestinationStateId, ch.DocId,
                       ch.FolderId, ch.TreatmentId, settings_.UserId, ch.EmpId, ch.DeptId, mails);
        }
        tx.commit();
    }
    out.Changed = true;
    out.InboxRows = static_cast<int>(mails.size());
    out.MailsSent = sendMails(mails);
    return out;
}

bool TWorkflowEngine::RunStateExpireActions(int docId, int folderId, int flowId, int stateId,
                                            TCurrencyId treatmentId, bool notify)
{
    Connection& c = ctx_.Conn;
    std::vector<Mail> mails;
    bool looked = false;
    {
        Transaction tx(c, TransactionMode::Immediate);
        c.dialect().lockKey(c, "DocumentTransitionHistory", "Transition_Id");
        const StateRow s = readState(c, flowId, stateId);
        if (!noUsers(s.expireAssignIds))
            autoAssign(s.expireAssignIds, s.periodDays, docId, folderId, treatmentId,
                       kSystemSender, 0, 0);
        if (notify && s.expireNotifyId != 0) {
            std::vector<int> users;
            bool haveAssignment = true;
            if (treatmentId > 0) {
                users = ParseUserIds(s.expireAssignIds, [this](const std::string& l) { log(l); });
                const std::string tpl =
                    textOf(c.scalar("SELECT Notify_UserIds FROM Notification WHERE Notify_ID = ?",
                                    {s.expireNotifyId}));
                for (int u : ParseUserIds(tpl, [this](const std::string& l) { log(l); }))
                    if (std::find(users.begin(), users.end(), u) == users.end())
                        users.push_back(u);
            } else {
                haveAssignment = intOf(c.scalar("SELECT Current_Assignment_Id FROM Doc_Store "
                                                "WHERE Doc_ID = ?",
                                                {docId})) != 0;
                users = currentAssignmentUsers(docId);
            }
            looked = haveAssignment;
            notifyList(users, s.expireNotifyId, flowId, stateId, docId, folderId, treatmentId,
                       kSystemSender, 0, 0, mails);
        } else if (!notify) {
            looked = true;
        }
        tx.commit();
    }
    sendMails(mails);
    return looked;
}

// --- The assignment editor's rows --------------------------------------------------------------

TAssignment TWorkflowEngine::LoadAssignment(int assignmentId)
{
    TAssignment a;
    if (assignmentId <= 0)
        return a;
    const auto r = ctx_.Conn.query(
        "SELECT Assignment_Id, Assign_Date, Assign_Time, User_id, Doc_ID, Folder_id, "
        "Treatment_id, Dept_id, Emp_id, Class_ID, Name_title, Description, Assigned_to_IDS, "
        "Assigned_to_UserNames, DeadeLine_Date, Completed, Complete_Date, Complete_Time, "
        "Completed_User_ID, Assumed_Days, Actual_Days FROM Doc_Assignent WHERE Assignment_Id = ?",
        {assignmentId});
    if (r.rowCount() == 0)
        return a;
    a.Assignment_Id = intOf(r.value(0, 0));
    a.Assign_Date = intOf(r.value(0, 1));
    a.Assign_Time = intOf(r.value(0, 2));
    a.User_id = intOf(r.value(0, 3));
    a.Doc_ID = intOf(r.value(0, 4));
    a.Folder_id = intOf(r.value(0, 5));
    a.Treatment_id = idOf(r.value(0, 6));
    a.Dept_id = idOf(r.value(0, 7));
    a.Emp_id = idOf(r.value(0, 8));
    a.Class_ID = intOf(r.value(0, 9));
    a.Name_title = textOf(r.value(0, 10));
    a.Description = textOf(r.value(0, 11));
    a.Assigned_to_IDS = textOf(r.value(0, 12));
    a.Assigned_to_UserNames = textOf(r.value(0, 13));
    a.DeadeLine_Date = intOf(r.value(0, 14));
    a.Completed = intOf(r.value(0, 15)) != 0;
    a.Complete_Date = intOf(r.value(0, 16));
    a.Complete_Time = intOf(r.value(0, 17));
    a.Completed_User_ID = intOf(r.value(0, 18));
    a.Assumed_Days = intOf(r.value(0, 19));
    a.Actual_Days = intOf(r.value(0, 20));
    return a;
}

TAssignment TWorkflowEngine::SaveAssignment(const TAssignment& row, int makeCurrentForDoc)
{
    requireRight(kAssignEditKey);
    Connection& c = ctx_.Conn;
    TAssignment a = row;
    Transaction tx(c, TransactionMode::Immediate);
    bool wasCompleted = false;
    bool exists = false;
    if (a.Assignment_Id > 0) {
        const auto r = c.query("SELECT Completed FROM Doc_Assignent WHERE Assignment_Id = ?",
                               {a.Assignment_Id});
        exists = r.rowCount() > 0;
        wasCompleted = exists && intOf(r.value(0, 0)) != 0;
    }
    if (!exists) {
        c.dialect().lockKey(c, "Doc_Assignent", "Assignment_Id");
        a.Assignment_Id = platform::db::nextKey(c, "Doc_Assignent", "Assignment_Id").toInt();
        if (a.User_id == 0)
            a.User_id = settings_.UserId;
    }
    if (a.Assign_Date == 0) {
        a.Assign_Date = today();
        a.Assign_Time = now();
    }
    if (a.Completed && !wasCompleted) {
        a.Complete_Date = today();
        a.Complete_Time = now();
        a.Completed_User_ID = settings_.UserId;
        a.Actual_Days = AssignmentActualDays(a.Assign_Date, a.Complete_Date);
    }
    a.Assumed_Days = a.DeadeLine_Date > 0 ? AssignmentActualDays(a.Assign_Date, a.DeadeLine_Date)
                                          : 0;
    const std::vector<Variant> values = {
        a.Assign_Date,       a.Assign_Time,           a.User_id,
        a.Doc_ID,            a.Folder_id,             money(a.Treatment_id),
        money(a.Dept_id),    money(a.Emp_id),         a.Class_ID,
        a.Name_title,        a.Description,           a.Assigned_to_IDS,
        a.Assigned_to_UserNames, a.DeadeLine_Date,    a.Completed ? 1 : 0,
        a.Complete_Date,     a.Complete_Time,         a.Completed_User_ID,
        a.Assumed_Days,      a.Actual_Days,           a.Assignment_Id};
    if (exists)
        c.execute("UPDATE Doc_Assignent SET Assign_Date = ?, Assign_Time = ?, User_id = ?, "
                  "Doc_ID = ?, Folder_id = ?, Treatment_id = ?, Dept_id = ?, Emp_id = ?, "
                  "Class_ID = ?, Name_title = ?, Description = ?, Assigned_to_IDS = ?, "
                  "Assigned_to_UserNames = ?, DeadeLine_Date = ?, Completed = ?, "
                  "Complete_Date = ?, Complete_Time = ?, Completed_User_ID = ?, "
                  "Assumed_Days = ?, Actual_Days = ? WHERE Assignment_Id = ?",
                  values);
    else
        c.execute("INSERT INTO Doc_Assignent (Assign_Date, Assign_Time, User_id, Doc_ID, "
                  "Folder_id, Treatment_id, Dept_id, Emp_id, Class_ID, Name_title, Description, "
                  "Assigned_to_IDS, Assigned_to_UserNames, DeadeLine_Date, Completed, "
                  "Complete_Date, Complete_Time, Completed_User_ID, Assumed_Days, Actual_Days, "
                  "Assignment_Id) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
                  "?, ?, ?)",
                  values);
    WriteAssignmentMembers(c, a.Assignment_Id, a.Assigned_to_IDS);
    if (makeCurrentForDoc > 0)
        c.execute("UPDATE Doc_Store SET Current_Assignment_Id = ? WHERE Doc_ID = ?",
                  {a.Assignment_Id, makeCurrentForDoc});
    tx.commit();
    return a;
}

void TWorkflowEngine::SetDocCurrentAssignment(int docId, int assignmentId)
{
    requireRight(kAssignEditKey);
    if (docId <= 0)
        return;
    ctx_.Conn.execute("UPDATE Doc_Store SET Current_Assignment_Id = ? WHERE Doc_ID = ?",
                      {assignmentId, docId});
}

// --- On a session ------------------------------------------------------------------------------

TSessionWorkflow::TSessionWorkflow(SessionContext& m)
    : store_(std::make_unique<TModuleStoreContext>(m))
{
    TWorkflowSettings s;
    s.UserId = m.LoginUserInfo.User_id;
    s.EmpId = m.LoginUserInfo.Emp_Id;
    s.DeptId = m.LoginUserInfo.Dept_ID;
    s.AllowMailSender = m.AppSettings.AllowMailSender;
    s.Mail = m.AppSettings.Mail;
    s.ScreenRight = [](const std::string& key, const std::string& action) {
        return GetScreenPermission(key, action);
    };
    s.Today = [&m] { return m.TodayInt(); };
    s.Now = [&m] { return m.NowTimeInt(); };
    engine_ = std::make_unique<TWorkflowEngine>(store_->context(), std::move(s));
}

TSessionWorkflow::~TSessionWorkflow() = default;

bool ChangeWorkflowState(int docId, int folderId, int flowId, int destinationStateId,
                         TCurrencyId treatmentId, TCurrencyId empId, TCurrencyId deptId,
                         bool notify)
{
    TSessionWorkflow w(CurrentSession());
    TStateChange ch;
    ch.DocId = docId;
    ch.FolderId = folderId;
    ch.FlowId = flowId;
    ch.DestinationStateId = destinationStateId;
    ch.TreatmentId = treatmentId;
    ch.EmpId = empId;
    ch.DeptId = deptId;
    ch.Notify = notify;
    return w.engine().ChangeState(ch, false).Changed;
}

bool RunStateExpireActions(int docId, int folderId, int flowId, int stateId,
                           TCurrencyId treatmentId, TCurrencyId, TCurrencyId, bool notify)
{
    TSessionWorkflow w(CurrentSession());
    return w.engine().RunStateExpireActions(docId, folderId, flowId, stateId, treatmentId, notify);
}

} // namespace workflow
