#pragma once
// "Group details": creates a group or renames one and sets its six administration flags. The
// group's Features become every member's on each save. One instance per session, shown
// modally; GroupId is the group edited (0: a new one) and, after OK, the group saved.
#include "library/Tx60MsgHolder.h"
#include "library/TzSecUserInfo.h"
#include "platform/web/Form.h"
#include "security/AdminFlagBoxes.h"

#include <functional>
#include <string>

namespace platform::web {
class Button;
class CheckBox;
class Edit;
class Label;
class Panel;
class GroupBox;
} // namespace platform::web

class TGroupDetails : public platform::web::Form {
public:
    explicit TGroupDetails(platform::web::Session& session);

    int GroupId = 0;
    Tx60MsgHolder Fx; // 1 name already exists, 2 invalid name

    platform::web::Label* lbUser_name;
    platform::web::Edit* xUser_name;
    platform::web::GroupBox* gbAdmin;
    AdminFlagBoxes AdminFlags;
    platform::web::Panel* pnlButtons;
    platform::web::Button *btnSave, *btnCancel;

    // Reads the group GroupId (0: a new group with every flag set) into the controls.
    void LoadGroup();
    void btnSaveClick();
    void btnCancelClick();

    // The flags as the check boxes show them.
    TzSecUsersPreviliges Flags() const;
    // The Features mask as loaded (4095 for a new group).
    int LoadedFeatures() const { return features_; }

private:
    void FlagClicked(platform::web::CheckBox* box);
    std::string Msg(int item) const;

    bool isNew_ = true;
    int features_ = 0;
    std::string loadedName_;
};

// The session's editor, created on first use (and again after it was closed).
TGroupDetails& GroupDetails();
// With the screen's "Open" right: the editor on GroupId, shown modally. The call returns at
// once; nothing happens without the right.
void ShowGroupDetails(int GroupId);
// The same; Callback receives the modal result (1 OK, 2 Cancel) and the editor, whose GroupId
// is the saved group after OK. Features is not used.
void ShowGroupDetailsModal(std::function<void(int, TGroupDetails&)> Callback, int GroupId,
                           int Features = 0);
