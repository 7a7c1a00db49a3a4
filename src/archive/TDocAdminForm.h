#pragma once
// The document browser: the archive's folder tree on one side, the documents of the chosen
// folder on the other (a list that fetches its rows a window at a time and sorts in the
// database), a tool bar over each and a menu on each (TFolderBrowser). Every folder and
// document action is a row of one table (its right, its checks in order, its handler), from
// which the buttons' enabling, the menus' visibility and the refusal of an action sent anyway
// all come.
#include "archive/TFolderBrowser.h"
#include "library/CurrencyId.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform::web {
class QueryRowSource;
}

namespace archive {
struct BrowserAction;
}
class TModuleStoreContext;

class TDocAdminForm : public TFolderBrowser {
public:
    static constexpr const char* kFormName = "DocAdminForm";
    static constexpr const char* kScreenKey = "Doc_Admin_Form";

    // Closes itself at once when nobody is logged in.
    explicit TDocAdminForm(platform::web::Session& session);
    ~TDocAdminForm() override;

    std::unique_ptr<platform::web::QueryRowSource> Docs;

    // The current document, read afresh from Doc_Store when an action needs it.
    struct DocRow {
        int docId = 0, folderId = 0, statusId = 0, locked = 0, flowId = 0, userId = 0;
        int currentAssignmentId = 0;
        TCurrencyId treatmentId = 0, empId = 0, deptId = 0;
        std::string name, path;
    };

    // Reads the panel width, loads the tree and lists its first folder.
    void BeforeOpen();
    // The list of the current folder rebuilt; keepDocId stays current when it is still listed,
    // otherwise no row is current.
    void RefreshList(int keepDocId = 0);
    // Runs an action by its button or menu-only name, checks first.
    void Run(const std::string& action) override;
    // Enables and shows the buttons and menu items for the rights, the folder and the rows.
    void UpdateActions() override;

    // The Doc_id of the rows the user selected, in row order.
    std::vector<int> SelectedDocIds();
    // The selected row the actions act on: the current row when it is selected, else the
    // first selected one; -1 when nothing is selected.
    int CurrentDocRow();

    // The actions' handlers, run by Run after the checks.
    void customize();
    void docAdd(bool many);
    void docCheckOut();
    void docDelete();
    void docCheckIn();
    void docUndoCheckOut();
    void docHistory();
    void docProperties();
    void docMove();
    void docSearch();
    void docPreview();
    void docLock(bool lock);
    void docAssign();
    void docChangeState();
    void docComplete();

private:
    void buildActions();
    void folderChanged() override;
    void docListQuery();
    bool check(const archive::BrowserAction& a, int check);
    bool readDoc(int docId, DocRow& out);
    [[noreturn]] void refuse(const std::string& text);
    [[noreturn]] void refuseLockedFolder() override;
    // Asks question, then runs op on each selected document until one is refused; the list is
    // shown afresh with keep current, and the refusal is said.
    void confirmForSelected(
        const std::string& question, int keep,
        const std::function<bool(TModuleStoreContext&, int folderId, int docId)>& op);

    DocRow doc_; // the current document of the running action
};

// Brings the open browser to the front (its tree reloaded); else, with the "Open" right on
// "Doc_Admin_Form", shows the session's browser.
void ShowDocAdminForm();
