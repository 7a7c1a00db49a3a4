#pragma once
// The correspondence browser: the archive's folder tree on one side, the correspondence records
// filed in the chosen folder on the other (fetched a window at a time, sorted in the database),
// a tool bar over each and a menu on each. Every action is a row of one table (its right, its
// checks in order, its handler), from which the buttons' enabling, the menus' visibility and
// the refusal of an action sent anyway all come.
#include "library/CurrencyId.h"
#include "platform/web/Form.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace platform::web {
class Button;
class CheckBox;
class Grid;
class Label;
class MenuItem;
class Panel;
class PopupMenu;
class QueryRowSource;
class StatusBar;
class ToolBar;
class TreeNode;
class TreeView;
} // namespace platform::web

namespace corrbrowser {
struct Action;
}

class TDocTreatmentAdmin : public platform::web::Form {
public:
    static constexpr const char* kFormName = "DocTreatmentAdmin";
    static constexpr const char* kScreenKey = "Doc_Treatment_Admin";

    // Closes itself at once when nobody is logged in.
    explicit TDocTreatmentAdmin(platform::web::Session& session);
    ~TDocTreatmentAdmin() override;

    platform::web::Panel* PanelFolders = nullptr;
    platform::web::ToolBar* tbFolders = nullptr;
    platform::web::TreeView* Folders = nullptr;
    platform::web::Label* CapDocs = nullptr;
    platform::web::CheckBox* xShowAssigned = nullptr;
    platform::web::ToolBar* tbDocs = nullptr;
    platform::web::Grid* List = nullptr;
    platform::web::StatusBar* StatusBar1 = nullptr;
    platform::web::PopupMenu* MOper = nullptr;   // on the list
    platform::web::PopupMenu* mFolder = nullptr; // on the tree
    std::unique_ptr<platform::web::QueryRowSource> Rows;

    struct FolderRow {
        int id = 0, parentId = 0, docCount = 0, locked = 0, userId = 0;
        std::string caption;
    };
    // The current record, read afresh from Doc_TreatmentStore when an action needs it.
    struct RecordRow {
        TCurrencyId treatmentId = 0;
        int folderId = 0, locked = 0, statusId = 0, currentAssignmentId = 0;
    };

    // Reads the panel width and loads the tree; the list appears when a folder is chosen.
    void BeforeOpen();
    void LoadFolders();
    // Makes folderId current (tree, lock buttons, list); 0 when it is not in the tree.
    void SelectFolder(int folderId);
    void FoldersChange(platform::web::TreeNode* node);
    // The list of the current folder rebuilt (query and columns); keep stays current when it is
    // still listed, otherwise no row is current.
    void RefreshList(TCurrencyId keep = 0);
    // Runs an action by its button or menu item name, checks first.
    void Run(const std::string& action);
    void UpdateActions();
    // The status bar's number of records (left out while the folder is being counted).
    void ShowTotal();

    const FolderRow* CurrentFolder() const;
    int CurrentFolderId() const { return folderId_; }
    // The record of the current row; 0 when no row is current.
    TCurrencyId CurrentTreatmentId();
    // Makes the row of the record current; false (and no row current) when it is not listed.
    bool LocateTreatment(TCurrencyId id);
    int PanelWidth() const;

    void folderAdd();
    void folderDelete();
    void folderRename();
    void folderMove();
    void folderLock(bool lock);
    void folderProperties();
    void customize();
    void recordNew();
    void recordEdit();
    void recordDelete();
    void recordMove();
    void recordLock(bool lock);
    void recordHistory();
    void recordSearch();

private:
    void buildActions();
    bool check(const corrbrowser::Action& a, int check);
    bool readRecord(TCurrencyId id, RecordRow& out);
    void afterFolderChange(int folderId);

    std::vector<FolderRow> folders_;
    int folderId_ = 0;
    bool building_ = false;
    RecordRow rec_; // the current record of the running action
    std::map<std::string, platform::web::Button*> buttons_;
    std::map<std::string, platform::web::MenuItem*> items_;
};

// Brings the open browser to the front; else, with the "Open" right on "Doc_Treatment_Admin",
// shows the session's browser.
void ShowDocTreatmentAdmin();
// The session's browser (created when the session has none), not shown.
TDocTreatmentAdmin* GetDocTreatmentAdmin();
