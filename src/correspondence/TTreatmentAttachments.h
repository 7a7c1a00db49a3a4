#pragma once
// The documents of one correspondence record as the editor's documents tab shows them: the list
// and the actions on them (add, check out and in, undo check-out, delete, history, properties,
// preview, lock, unlock, refresh). Which action may go on is one decision over the user's
// right, the editor's lock flag, the current row and the document's status and lock, used both
// for the buttons and for an action sent anyway. Beside them: the label of the current document,
// the record's label, and the record's user assignment, which its documents share.
#include "library/CurrencyId.h"
#include "platform/web/Frame.h"

#include <functional>
#include <map>
#include <string>

namespace platform::web {
class Button;
class Grid;
class ToolBar;
} // namespace platform::web

namespace corrdocs {

enum class Action {
    Add,
    CheckOut,
    CheckIn,
    UndoCheckOut,
    Delete,
    History,
    Properties,
    Preview,
    Lock,
    Unlock,
    Refresh
};

struct State {
    bool right = true;    // the user's document right the action needs
    int editorLocked = 0; // the editor's lock flag
    bool row = false;     // a current document
    int status = 0;       // its Status_id: 0 in the archive, 1 checked out
    int docLocked = 0;    // its Locked
};

enum class Verdict {
    Go,
    NoRight,      // "You don't have the permission to access this task"
    FolderLocked, // "Folder locked by another user."
    DocLocked,    // "This Document is locked by another user."
    Nothing,      // ends silently
};

Verdict Decide(Action action, const State& state);

} // namespace corrdocs

class TTreatmentAttachments : public platform::web::Frame {
public:
    TTreatmentAttachments(platform::web::Control* parent, std::string name);

    platform::web::ToolBar* tbDocs = nullptr;
    platform::web::Grid* g = nullptr;

    // The record shown (0: none, every action does nothing), its folder and the editor's lock.
    void SetRecord(TCurrencyId treatmentId, int folderId, int editorLocked);
    void Reload();
    // Runs an action by its button name, checks first; the server's own test of every button.
    void Run(const std::string& button);
    // The label of the current document, the record's label, the record's user assignment.
    void x60SpeedButton1Click();
    void btnBarcodePrintClick();
    void btnUserAssignmentClick();
    // The users chosen for the record: the assignment becomes current for the record and for
    // every one of its documents at once; an empty user list changes nothing.
    void Assigned(int assignmentId, const std::string& userIds);
    // Asked before a document action: the editor saves its record first; false stops it.
    std::function<bool()> BeforeAction;
    // After a document was added or users assigned: the editor saves the record again (its
    // after-save steps).
    std::function<void()> AfterAdd;

private:
    void updateButtons();
    int currentDocId();
    void documentAdded(int docId);

    TCurrencyId treatmentId_ = 0;
    int folderId_ = 0, editorLocked_ = 0;
    std::map<std::string, platform::web::Button*> buttons_;
    platform::web::Button *x60SpeedButton1_ = nullptr, *btnBarcodePrint_ = nullptr,
                          *btnUserAssignment_ = nullptr;
};
