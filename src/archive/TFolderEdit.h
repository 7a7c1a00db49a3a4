#pragma once
// The folder editor: the name of a new or renamed folder and, for a user who may assign folder
// rights, the users and groups who receive rights on it. It only collects the answers; the
// caller's callback hands them to the folder services.
#include "platform/web/Form.h"

#include <functional>
#include <string>
#include <vector>

namespace platform::web {
class Button;
class CheckBox;
class Edit;
class GroupBox;
class Panel;
class ScrollBox;
} // namespace platform::web

class TFolderEdit : public platform::web::Form {
public:
    static constexpr const char* kFormName = "FolderEdit";
    static constexpr const char* kScreenKey = "Folder_Edit";

    explicit TFolderEdit(platform::web::Session& session);

    platform::web::Edit* FolderName = nullptr;
    platform::web::GroupBox* P1 = nullptr;     // the members
    platform::web::ScrollBox* cbSelected = nullptr;
    platform::web::Panel* P2 = nullptr;        // their buttons
    platform::web::Button *btnAdd = nullptr, *btnAddAll = nullptr, *btnDelete = nullptr,
                          *btnDeleteAll = nullptr, *btnOk = nullptr, *btnCancel = nullptr;

    int FolderId = 0;
    int ParentId = 0;
    // The User_id of every ticked entry, in entry order, joined by "|" (filled by Ok).
    std::string Members;

    // Fills the form for a folder (0: a new one in parentId).
    void Prepare(int folderId, const std::string& name, int parentId);
    // The entries: caption and user id, ticked or not.
    void AddEntry(const std::string& caption, int userId, bool ticked = true);
    std::vector<platform::web::CheckBox*> Entries() const;

private:
    void btnOkClick();
    void btnAddClick();
    void btnAddAllClick();
    void removeEntries(bool onlyUnticked);
    int entryCount_ = 0;
    std::vector<platform::web::CheckBox*> entries_;
};

using TFolderEditCallback = std::function<void(TFolderEdit& form, int modalResult)>;

// With the "Open" right on "Folder_Edit" (refused with the permission error), shows the
// session's editor modally and returns at once; callBack reads FolderName and Members.
void ShowFolderEdit(TFolderEditCallback callBack, int folderId, const std::string& name,
                    const std::string& caption, int parentId);
