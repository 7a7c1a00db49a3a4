#pragma once
// The documents whose current assignment names the user or his group and is not complete yet,
// in one list with the document actions of the browser: check-out, check-in, undo, delete,
// move, properties, history, preview, search, lock, unlock, and from the menu assign, change
// state and mark complete. An action on several checked documents tests each one as it is now
// in the database, skips those it cannot act on, names them afterwards and rebuilds the list
// once.
#include "platform/db/Criteria.h"
#include "platform/web/Form.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace platform::web {
class Button;
class Grid;
class Label;
class PopupMenu;
class StatusBar;
class VectorRowSource;
} // namespace platform::web

// The documents assigned to the user or his group, not complete, in a folder with a rights
// row, as joined by kAssignedDocsFrom: the one condition of this list and of the main page's
// counter.
inline constexpr const char* kAssignedDocsFrom =
    "Doc_Store Inner Join Doc_Assignent On Doc_Assignent.Assignment_Id = "
    "Doc_Store.Current_Assignment_Id";
platform::db::Criteria AssignedDocuments(int userId, int groupId);
// The list's statement: the assigned documents with what the list shows, by Doc_id.
platform::db::Query AssignedDocumentsQuery(int userId, int groupId);

class TAssignmentListEdit : public platform::web::Form {
public:
    static constexpr const char* kFormName = "AssignmentLisTEdit";
    static constexpr const char* kScreenKey = "Assignment_List_Edit";

    explicit TAssignmentListEdit(platform::web::Session& session);

    struct Doc {
        int id = 0, folderId = 0, status = 0, locked = 0, flowId = 0, ver = 0;
        long long treatmentId = 0, empId = 0, deptId = 0;
        std::string name, path;
    };
    // Reads the list again and shows it, keeping the cursor on keepDoc when it is still listed.
    void RefreshList(int keepDoc = 0);
    // The listed documents, in the list's order (by Doc_id).
    const std::vector<Doc>& Docs() const { return docs_; }
    // Runs a toolbar button's or a menu item's action by its name.
    void Run(const std::string& action);

    platform::web::Grid* List = nullptr;
    platform::web::Label* CapDocs = nullptr;
    platform::web::StatusBar* StatusBar1 = nullptr;
    platform::web::PopupMenu* MOper = nullptr;
    std::map<std::string, platform::web::Button*> Buttons;

private:
    std::vector<int> checkedIds() const;
    int currentId() const;
    void updateActions();
    void forEach(const std::vector<int>& ids, int right, int state,
                 const std::function<bool(const Doc&)>& work);
    void checkOut();
    void single(const std::string& action);
    void workflowItem(const std::string& action);

    platform::web::VectorRowSource* rows_ = nullptr;
    std::vector<Doc> docs_;
};

void ShowAssignmentListEdit();
