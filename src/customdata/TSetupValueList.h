#pragma once
// The value lists: named lists of choices for value-list custom fields and list columns of
// object tables. A list holds its own items, or takes them from an object table (one item per
// row: a key column and a text column).
#include "customdata/SetupKit.h"
#include "platform/web/Frame.h"

#include <memory>

namespace platform::web {
class Button;
class Edit;
class Label;
class TabSheet;
} // namespace platform::web

class TSetupValueList : public platform::web::Frame {
public:
    static constexpr const char* kClassName = "TSetupValueList";
    static constexpr const char* kScreenKey = "Setup_Value_List";

    TSetupValueList(platform::web::Control* parent, std::string name);

    kit::CaptionFrame* FormCap;
    std::unique_ptr<customdata::RowsGrid> GValueList;  // the lists
    std::unique_ptr<customdata::RowsGrid> GValueListD; // the items of the current list
    platform::web::Edit* xList_name;
    platform::web::Label* xObjectList;
    platform::web::Edit* xRow_data;
    platform::web::Button *btn_Add_db, *btn_save_db, *btn_Del_db, *btn_cancel_db, *btnObjectList,
        *btnRefresh;
    platform::web::Button *btnAdd_db2, *btnSave_db2, *btn_Del_db2, *btnCancel_db2;

    void FormCreate();
    void btnRefreshClick();

private:
    int currentListId() const;
    void loadLists(int keepListId);
    void loadRows(int keepRowId);
    void showList();
    void showRow();
    void saveList();
    void deleteList();
    void saveRow();
    void deleteRow();
    void chooseObjectList();
    void updateButtons();

    bool newList_ = false, newRow_ = false;
};

// Fills the tab with the value lists when the user may open them; otherwise leaves it alone.
void HostSetupValueList(platform::web::TabSheet* tab);
