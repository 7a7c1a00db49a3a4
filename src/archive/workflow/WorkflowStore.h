#pragma once
// Every write of the workflow definition screens: workflows and their states, the state list,
// conditions and notification templates. Each call is one user action and one transaction;
// every value is bound; new keys are taken inside the write transaction and never hand out a
// key a delete has freed (KeyHighWater). Each call checks the logged-in user's right itself,
// so a button the screen hid or a page that went stale cannot write past it; a refusal is a
// platform::UserError in both languages and nothing is written.
//
// Rights: workflows and their states' removal need the "WorkFlow_Edit" screen right (Add, Edit,
// Delete); a state's settings need "Flow_State_List" (Add, Edit) and the folder right
// CanAssign; the state list needs "State_Edit" and CanAssign; conditions, templates and a
// state's properties need CanAssign.
#include <string>
#include <vector>

namespace platform::db {
class Connection;
}

namespace wfstore {

// The screens' refusal when a right is missing.
extern const char* const kNoRightAr;
extern const char* const kNoRightEn;

struct Workflow {
    int flowId = 0; // 0: a new workflow
    std::string name, description;
    int classId = 0; // 0: none
};

// The columns of a workflowStates row the state editor sets; the others keep what they hold.
struct StateSettings {
    int stateId = 0; // States.state_ID of the named entry
    std::string stateName; // shown; a save copies the name the state list holds then
    bool allowPrecondition = false;
    int preconditionId = 0;
    bool allowPostConditions = false;
    int postConditionsId = 0;
    int periodDays = 0;
    bool assignToUser = false;
    std::string assignToUserIds;
    bool sendNotify = false;
    int notifyId = 0;
    bool expireAssignToUser = false;
    std::string expireAssignToUserIds;
    bool expireSendNotify = false;
    int expireNotifyId = 0;
};

struct ConditionTest {
    int propertyId = 0;
    std::string op, value;
};

struct Notification {
    int notifyId = 0; // 0: a new template
    std::string subject, message;
    std::string userIds; // comma-separated, no blanks
};

class WorkflowStore {
public:
    explicit WorkflowStore(platform::db::Connection& conn) : conn_(conn) {}

    // The workflow's id (a new one for flowId 0).
    int saveWorkflow(const Workflow& w);
    // The workflow with its states and their properties, refused while a folder, a document
    // or a correspondence record names it.
    void deleteWorkflow(int flowId);
    // One state of a workflow with its properties.
    void deleteState(int flowId, int stateId);

    // Inserts (oldStateId 0) or updates the state row of the workflow and answers its StateID.
    // A new row takes the next position (State_ID) within the workflow. A flag that is off
    // clears the id or list it enables, so the engine no longer acts on it. Refused without a
    // picked state, for a state the workflow already holds, and for a workflow that is gone.
    int saveState(int flowId, int oldStateId, const StateSettings& s);

    // The state list: the entry's id (a new one for stateId 0); a delete is refused while a
    // workflow, a document or a correspondence record uses the entry.
    int saveStateName(int stateId, const std::string& name);
    void deleteStateName(int stateId);

    // A condition's name (a new condition for filterId 0); answers its id.
    int saveCondition(int filterId, const std::string& name);
    // Adds a test to the condition, making the condition (with the name) first when filterId
    // is 0; answers the condition's id. Refused for a field the condition already tests.
    int addConditionTest(int filterId, const std::string& name, const ConditionTest& t);
    void deleteConditionTest(int filterId, int propertyId);

    // The custom fields a state carries: one row per field, refused for a field the state
    // already has, a field that is gone, or a state the workflow no longer holds.
    void addStateProperty(int flowId, int stateId, int propertyId);
    void deleteStateProperty(int flowId, int stateId, int propertyId);

    // A template (a new one for notifyId 0); refused without a subject. Answers its id.
    int saveNotification(const Notification& n);

private:
    // The next key of table.column, never one given before; inside the caller's transaction.
    int takeKey(const char* table, const char* column);
    // Remembers a deleted key, so that it stays taken even when no screen gave it out.
    void keepTaken(const char* table, const char* column, int key);
    platform::db::Connection& conn_;
};

// The comma-separated list of user ids as numbers, in order, each once; empty pieces are
// skipped. A piece that is not a whole number is refused (UserError).
std::vector<int> ParseUserIds(const std::string& text);
std::string JoinUserIds(const std::vector<int>& ids);

} // namespace wfstore
