#pragma once
// The correspondence browser: the archive's folder tree on one side, the correspondence records
// filed in the chosen folder on the other (fetched a window at a time, sorted in the database),
// a tool bar over each and a menu on each (TFolderBrowser). Every action is a row of one table
// (its right, its checks in order, its handler), from which the buttons' enabling, the menus'
// visibility and the refusal of an action sent anyway all come.
#include "archive/TFolderBrowser.h"
#include "library/CurrencyId.h"

#include <memory>
#include <string>

namespace platform::web {
class QueryRowSource;
}

namespace corrbrowser {
struct Action;
}

class TDocTreatmentAdmin : public TFolderBrowser {
public:
    static constexpr const char* kFormName = "DocTreatmentAdmin";
    static constexpr const char* kScreenKey = "Doc_Treatment_Admin";

    // Closes itself at once when nobody is logged in.
    explicit TDocTreatmentAdmin(platform::web::Session& session);
    ~TDocTreatmentAdmin() override;

    std::unique_ptr<platform::web::QueryRowSource> Rows;

    // The current record, read afresh from Doc_TreatmentStore when an action needs it.
    struct RecordRow {
        TCurrencyId treatmentId = 0;
        int folderId = 0, locked = 0, statusId = 0, currentAssignmentId = 0;
    };

    // Reads the panel width and loads the tree; the list appears when a folder is chosen.
    void BeforeOpen();
    // The list of the current folder rebuilt (query and columns); keep stays current when it is
    // still listed, otherwise no row is current.
    void RefreshList(TCurrencyId keep = 0);
    // Runs an action by its button or menu item name, checks first.
    void Run(const std::string& action) override;
    void UpdateActions() override;

    // The record of the current row; 0 when no row is current.
    TCurrencyId CurrentTreatmentId();
    // Makes the row of the record current; false (and no row current) when it is not listed.
    bool LocateTreatment(TCurrencyId id);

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
    void folderChanged() override;
    bool check(const corrbrowser::Action& a, int check);
    bool readRecord(TCurrencyId id, RecordRow& out);

    RecordRow rec_; // the current record of the running action
};

// Brings the open browser to the front; else, with the "Open" right on "Doc_Treatment_Admin",
// shows the session's browser.
void ShowDocTreatmentAdmin();
// The session's browser (created when the session has none), not shown.
TDocTreatmentAdmin* GetDocTreatmentAdmin();
