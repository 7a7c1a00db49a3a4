#pragma once
// What the two folder browsers (documents, correspondence) share: the archive's folder tree on
// one side and a list of the chosen folder's rows on the other, a tool bar over each and a menu
// on each, the folder actions with their checks, and the status bar's totals. Each browser
// adds its list, its row actions and the table that ties its buttons and menu items to them.
#include "common/RowCells.h"
#include "platform/web/Form.h"

#include <map>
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

// The row of an action table named by its button or its menu item; nullptr for none.
template <class Action>
const Action* FindBrowserAction(const std::vector<Action>& table, const std::string& name)
{
    for (const Action& a : table)
        if (name == a.name || (a.menuItem[0] && name == a.menuItem))
            return &a;
    return nullptr;
}

class TFolderBrowser : public platform::web::Form {
public:
    // The rights an action may need.
    enum class Right { None, FolderAdd, FolderDel, FolderMove, FolderLock, FolderAssign, DocAdd,
                       DocDel, DocCheck, DocUndo, DocMove, DocEdit, DocLock };
    // Whether the logged-in user holds r.
    static bool Holds(Right r);

    // The checks on the folder both browsers run; a browser's own checks number from kOwnChecks.
    enum FolderCheck : int {
        cRight,          // the action's right: refused
        cFolders,        // no current folder: ends silently
        cFolderChosen,   // no current folder: "Please Select folder first"
        cFolderLock,     // the folder is locked (as it is now): refused
        cOneFolder,      // the archive has one folder: ends silently
        cNotRoot,        // the root folder: ends silently (it is never deleted or moved)
        cFolderEmpty,    // documents or correspondence in the folder: refused
        cNoChildren,     // sub-folders: refused
        cFolderIsLocked, // already locked: ends silently
        cFolderIsFree,   // not locked: ends silently
        kOwnChecks,
    };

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

    // A row of Folders as the browser last read it.
    struct FolderRow {
        int id = 0, parentId = 0, docCount = 0, locked = 0, userId = 0;
        std::string caption;
    };

    void LoadFolders();
    // Makes folderId current (tree, lock buttons, list); 0 when it is not in the tree.
    void SelectFolder(int folderId);
    void FoldersChange(platform::web::TreeNode* node);
    // The status bar's number of rows (left out while the folder is being counted).
    void ShowTotal();
    // Runs an action by its button or menu item name, checks first.
    virtual void Run(const std::string& action) = 0;
    // Enables and shows the buttons and menu items for the rights, the folder and the rows.
    virtual void UpdateActions() = 0;

    const FolderRow* CurrentFolder() const;
    int CurrentFolderId() const { return folderId_; }
    int PanelWidth() const;

    // The folder actions, run by Run after the checks.
    void folderAdd();
    void folderDelete();
    void folderRename();
    void folderMove();
    void folderLock(bool lock);
    void folderProperties();

protected:
    // Builds the tree side, the list side's tool bar, heading and grid, the status bar and the
    // menus; the browser then adds its actions (addAction), the exit button, its row source
    // (attachSource) and ends with finishBuilding.
    TFolderBrowser(platform::web::Session& session, const char* formName,
                   const platform::web::Text& title, const platform::web::Text& listHint,
                   const platform::web::Text& showAssigned, int sizePanelWidth);

    // A tool button (when glyph is not empty) and a menu item (when menuItem is not empty) on the
    // folder or the list side, both running name.
    void addAction(const char* name, const char* menuItem, const platform::web::Text& caption,
                   const platform::web::Text& hint, const char* glyph, bool folderAction);
    void addExitButton();
    // The list's rows; the first go out before the folder is counted, the total follows.
    void attachSource(platform::web::QueryRowSource& source);
    // Keeps the tree panel's width at closing; closes at once when nobody is logged in.
    void finishBuilding(platform::web::Session& session);

    // The tree panel as wide as it was left (at least 220).
    void restorePanelWidth();
    // The list is rebuilt for the current folder.
    virtual void folderChanged() = 0;
    // The tree reloaded with folderId current and focused.
    void afterFolderChange(int folderId);
    // The heading over the list: the current folder's path.
    void showFolderPath();
    // The status bar: the number of rows and the folder's size.
    void showFolderTotals();

    // False ends the action silently; a refusal does not return.
    bool checkFolder(int check, Right right);
    // Said when the folder an action needs is locked; does not return.
    [[noreturn]] virtual void refuseLockedFolder();

    // Enables a tool button for its right, the current folder and whether what it opens is part
    // of the program; the lock buttons show only where they change something.
    void updateButton(platform::web::Button* b, const std::string& name, bool right,
                      bool present, bool folderAction, const platform::web::Text& hint,
                      int rowLocked);
    // Whether a folder menu item shows for the current folder, given its right.
    bool folderItemVisible(const std::string& item, bool right) const;

    // The logged-in user; the store services' last refusal; a number field (0 for no value).
    static int userId();
    static std::string lastError();
    static int intOf(const platform::db::Variant& v) { return rowcells::intOf(v); }

    std::vector<FolderRow> folders_;
    int folderId_ = 0;
    bool building_ = false;
    std::map<std::string, platform::web::Button*> buttons_;
    std::map<std::string, platform::web::MenuItem*> items_;

private:
    const char* formName_;
    platform::web::QueryRowSource* source_ = nullptr;
};
