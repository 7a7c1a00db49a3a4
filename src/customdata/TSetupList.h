#pragma once
// The program lists: the items of the program's fixed lists (job titles, months, ...), each
// named in Arabic and English. Lists themselves are fixed; only their items are edited. Empty
// list tables get the program's own starting rows when the window opens.
#include "customdata/SetupKit.h"
#include "platform/web/Form.h"

#include <memory>

namespace platform::web {
class Button;
class Edit;
} // namespace platform::web

class TSetupList : public platform::web::Form {
public:
    static constexpr const char* kFormName = "SetupList";
    static constexpr const char* kScreenKey = "Setup_list_Form";

    explicit TSetupList(platform::web::Session& session);

    kit::CaptionFrame* FormCap;
    std::unique_ptr<customdata::RowsGrid> G;  // the lists
    std::unique_ptr<customdata::RowsGrid> G2; // the items of the current list
    platform::web::Edit* xName_a;
    platform::web::Edit* xName_e;
    platform::web::Button *btnAdd, *btnSave, *btnCancel, *btnDel, *btnClose;

    void FormCreate();
    // Fills List_Names and Lists with the program's starting rows when they are empty.
    static void SeedLists();

private:
    int currentList() const;
    void loadItems(int keepItem);
    void showItem();
    void save();
    void remove();
    void updateButtons();

    bool new_ = false;
};

void ShowSetupListForm();
