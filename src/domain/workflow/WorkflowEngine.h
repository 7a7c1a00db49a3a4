#pragma once
// The workflow engine: moves a document or a correspondence record from its state to another
// state of a workflow, records the move, makes the entered state's automatic assignment and
// notifies its recipients; and runs a state's expiry actions for the overdue pass.
//
// How a change is written:
// - One change is one write transaction: the automatic assignment and its members, the
//   item's Current_Assignment_Id, the DocumentTransitionHistory row, the Doc_Store update and
//   the WorkflowInbox rows; every key is taken inside it. Any failure rolls all of it back and
//   reaches the caller as the error it was (the user sees it); nothing is left half-written.
// - The current state is read inside that transaction, so of two sessions moving the same
//   item to the same state, the second finds it there already and changes nothing.
// - E-mails go out after the commit, only for rows that were stored, with the same settings
//   the mail sender screen uses; a row is marked EmailSent only when the server accepted its
//   message. Rows left unsent stay for the mail sender.
// - Every value is bound; names holding "'" or ";" are stored as typed.
// - Lists of user ids are comma-separated; blank pieces, "0" and pieces that are not whole
//   numbers are skipped (the last with a line in the application log).
// - The expiry actions act for the system: their assignment's User_ID, Dept_id and Emp_id and
//   their inbox rows' From_User_ID are 0 (kSystemSender), whichever session runs the pass.
#include "domain/documents/DocStoreServices.h"
#include "library/CurrencyId.h"
#include "library/TAppSetupDataRec.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

class SessionContext;
namespace platform::db {
class Connection;
}

namespace workflow {

// The sender and assigning user of everything the expiry actions write.
inline constexpr int kSystemSender = 0;

// The screen keys the engine's entries test with "Open".
inline constexpr const char* kStateChangeKey = "State_Change_Edit";
inline constexpr const char* kAssignEditKey = "Doc_Assign_User_Edits";

// What the engine needs of a session beyond the store context.
struct TWorkflowSettings {
    // The acting (logged-in) user: sender of entry notifications, maker of assignments.
    int UserId = 0;
    TCurrencyId EmpId = 0;
    TCurrencyId DeptId = 0;
    bool AllowMailSender = false;
    TMail Mail;
    // The acting user's screen right (key, action); every right is granted when empty.
    std::function<bool(const std::string& key, const std::string& action)> ScreenRight;
    // Today (yyyymmdd) and now (hhmm); the clock when empty.
    std::function<int()> Today;
    std::function<int()> Now;
    // Called before each write step of a change ("assignment", "members", "current",
    // "transition", "docstore", "inbox"); a throw ends the change as a failure would.
    std::function<void(std::string_view step)> BeforeWrite;
};

// One change of state.
struct TStateChange {
    int DocId = 0;
    int FolderId = 0;
    int FlowId = 0;       // the caller's flow: the state being left belongs to it
    int ChosenFlowId = 0; // the flow picked in the dialog; 0: FlowId
    int DestinationStateId = 0;
    TCurrencyId TreatmentId = 0;
    TCurrencyId EmpId = 0;
    TCurrencyId DeptId = 0;
    std::string Description;
    bool Notify = true;
};

struct TChangeOutcome {
    bool Changed = false; // false: the item was in the destination already
    int TransitionId = 0;
    int AssignmentId = 0; // the automatic assignment, 0 when none was made
    int InboxRows = 0;
    int MailsSent = 0;
};

// The user ids of a comma-separated list, in list order, each once. Blank pieces and 0 are
// skipped; a piece that is not a whole number is skipped and reported to log.
std::vector<int> ParseUserIds(const std::string& list,
                              const std::function<void(const std::string&)>& log = {});

// A condition's comparison: V (stored value, "0" when missing) against X with one of "=",
// "<", ">", "<=", ">=". Numbers (data types 1 and 6), dates (2, as integer dates, also
// written as d/m/y) and times (3, hhmm or h:mm) compare as numbers when both sides read as
// such; everything else, and a side that does not read, compares as text (byte order). An
// unknown operator fails.
bool CompareCondition(const std::string& v, const std::string& x, const std::string& op,
                      int dataType);

// Rewrites the member rows (assignment id, user id) of an assignment from its id list. Call
// inside the transaction that writes Assigned_to_IDS.
void WriteAssignmentMembers(platform::db::Connection& conn, int assignmentId,
                            const std::string& assignedToIds);

// One Doc_Assignent row as the assignment editor shows and saves it.
struct TAssignment {
    int Assignment_Id = 0; // 0: not stored yet
    int Assign_Date = 0;
    int Assign_Time = 0;
    int User_id = 0;
    int Doc_ID = 0;
    int Folder_id = 0;
    TCurrencyId Treatment_id = 0;
    TCurrencyId Dept_id = 0;
    TCurrencyId Emp_id = 0;
    int Class_ID = 0;
    std::string Name_title;
    std::string Description;
    std::string Assigned_to_IDS;
    std::string Assigned_to_UserNames;
    int DeadeLine_Date = 0;
    bool Completed = false;
    int Complete_Date = 0;
    int Complete_Time = 0;
    int Completed_User_ID = 0;
    int Assumed_Days = 0;
    int Actual_Days = 0;
};

class TWorkflowEngine {
public:
    TWorkflowEngine(TStoreContext& ctx, TWorkflowSettings settings);

    // The item's state now: a document's Doc_Store.State_ID; for a correspondence record
    // (document 0) the destination of its latest recorded change in the flow, 0 when none.
    int CurrentState(int docId, int flowId, TCurrencyId treatmentId);

    // Performs the change. Refusals throw platform::UserError with the screen's text: no right
    // ("You do not have permission to do this task"), "No state change" when requireChange and
    // the item is in the destination already, a failed post- or pre-condition. Without
    // requireChange an item already in the destination is left alone (Changed false) and no
    // right is needed. Database errors propagate; nothing is then written.
    TChangeOutcome ChangeState(const TStateChange& change, bool requireChange);

    // The expiry actions of a state for one item: the expiry assignment (made current), then,
    // with notify, the expiry notification. True when notifications were looked up (a template
    // was set and, for a document, it has a current assignment). Errors propagate; nothing is
    // then written.
    bool RunStateExpireActions(int docId, int folderId, int flowId, int stateId,
                               TCurrencyId treatmentId, bool notify);

    // --- The assignment editor's rows --------------------------------------------------------
    // The row, or an empty one (id 0) when there is none.
    TAssignment LoadAssignment(int assignmentId);
    // Stores the row in one write transaction with its members, and, when makeCurrentForDoc
    // is above 0, makes it that document's current assignment. A new row (id 0) takes its key
    // and the assigning date and time; completion is stamped (today, now, the acting user,
    // Actual_Days) only when Completed turns on; Assumed_Days follows the deadline. Needs the
    // editor's screen right. Returns the row as stored.
    TAssignment SaveAssignment(const TAssignment& row, int makeCurrentForDoc = 0);
    // Sets the document's Current_Assignment_Id (0 clears it); needs the editor's right.
    void SetDocCurrentAssignment(int docId, int assignmentId);

    const TWorkflowSettings& settings() const { return settings_; }

private:
    struct Mail {
        int inboxId, toUserId, notifyId;
    };
    int today() const;
    int now() const;
    void step(std::string_view name) const;
    void requireRight(const char* key) const;
    void checkConditions(int filterId, int docId, TCurrencyId treatmentId, bool post);
    int autoAssign(const std::string& ids, int period, int docId, int folderId,
                   TCurrencyId treatmentId, int userId, TCurrencyId empId, TCurrencyId deptId);
    void makeCurrent(int assignmentId, int docId, TCurrencyId treatmentId);
    void notifyList(const std::vector<int>& users, int notifyId, int flowId, int stateId,
                    int docId, int folderId, TCurrencyId treatmentId, int sender,
                    TCurrencyId empId, TCurrencyId deptId, std::vector<Mail>& mails);
    std::vector<int> currentAssignmentUsers(int docId);
    int sendMails(const std::vector<Mail>& mails);
    void log(const std::string& line) const;

    TStoreContext& ctx_;
    TWorkflowSettings settings_;
};

// The engine on a session: its connection, logged-in user, language, mail settings and screen
// rights. Keeps the store context it needs alive.
class TSessionWorkflow {
public:
    explicit TSessionWorkflow(SessionContext& session);
    ~TSessionWorkflow();
    TWorkflowEngine& engine() { return *engine_; }

private:
    std::unique_ptr<TModuleStoreContext> store_;
    std::unique_ptr<TWorkflowEngine> engine_;
};

// The silent change for the correspondence editor after a save that changed the record's
// state: the session's user, nothing shown. False when the item was in the destination
// already; refusals and failures throw as ChangeState does.
bool ChangeWorkflowState(int docId, int folderId, int flowId, int destinationStateId,
                         TCurrencyId treatmentId, TCurrencyId empId, TCurrencyId deptId,
                         bool notify);

// The overdue pass's entry on the current session (document, folder, flow, state,
// correspondence, employee and department, notify); employee and department are not used:
// the expiry actions act for the system.
bool RunStateExpireActions(int docId, int folderId, int flowId, int stateId,
                           TCurrencyId treatmentId, TCurrencyId empId, TCurrencyId deptId,
                           bool notify);

} // namespace workflow
