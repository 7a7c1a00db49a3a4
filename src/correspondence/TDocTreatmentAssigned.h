#pragma once
// The correspondence whose current assignment names the user or his group, across all folders:
// open a record in the editor, see its history, lock or unlock it. Read again whenever it is
// opened or brought back, so it follows assignments made elsewhere. Printed as it is listed.
#include "library/CurrencyId.h"
#include "platform/db/Criteria.h"
#include "platform/web/Form.h"

#include <map>
#include <string>
#include <vector>

namespace platform::web {
class Button;
class Grid;
class Label;
class PopupMenu;
class VectorRowSource;
} // namespace platform::web

// The list's statement: the records assigned to the user or his group, by Treatment_id.
platform::db::Query AssignedRecordsQuery(int userId, int groupId);

class TDocTreatmentAssigned : public platform::web::Form {
public:
    static constexpr const char* kFormName = "DocTreatmentAssigned";
    static constexpr const char* kScreenKey = "Doc_Treatment_Admin";

    explicit TDocTreatmentAssigned(platform::web::Session& session);

    struct Row {
        TCurrencyId id = 0;
        int folderId = 0, locked = 0, status = 0;
        int date = 0; // Treatment_Date, yyyymmdd
    };
    // Reads the list again, keeping the cursor on keep when it is still listed.
    void RefreshList(TCurrencyId keep = 0);
    const std::vector<Row>& Rows() const { return rows_; }
    // Runs a button's or a menu item's action by its name.
    void Run(const std::string& action);

    platform::web::Grid* x60DBGrid1 = nullptr;
    platform::web::Label *lblrecordCount = nullptr, *CapDocs = nullptr;
    platform::web::PopupMenu* MOper = nullptr;
    std::map<std::string, platform::web::Button*> Buttons;

private:
    const Row* current() const;
    void rowChanged();
    void lock(bool on);
    void print();

    platform::web::VectorRowSource* source_ = nullptr;
    std::vector<Row> rows_;
};

void ShowDocTreatmentAssigned();
