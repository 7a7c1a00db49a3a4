#pragma once
// The custom fields: the attributes that classes group and that documents, folders and
// records carry values for. Each has a name, a data type, a value list (for the value-list
// type) and the duplicate flag.
#include "customdata/SetupKit.h"
#include "platform/web/Frame.h"

#include <memory>
#include <vector>

namespace platform::web {
class Button;
class CheckBox;
class ComboBox;
class Edit;
class TabSheet;
} // namespace platform::web

class TSetupProperitiesForm : public platform::web::Frame {
public:
    static constexpr const char* kClassName = "TSetupProperitiesForm";
    static constexpr const char* kScreenKey = "Setup_Properities_form";
    static constexpr int kValueList = 5;

    TSetupProperitiesForm(platform::web::Control* parent, std::string name);

    kit::CaptionFrame* FormCap;
    std::unique_ptr<customdata::RowsGrid> G;
    platform::web::Edit* xField_name;
    platform::web::ComboBox* xData_type;
    platform::web::ComboBox* xList;
    platform::web::CheckBox* xDuplicate;
    platform::web::Button *btnAdd, *btnSave, *btnCancel, *btnDelete, *btnRefresh;

    void FormCreate();
    void btnRefreshClick();

    // The name of a type code in the session's language ("" for a code outside the list).
    static std::string TypeName(int code);

private:
    void load(int keepFieldId);
    void showField();
    void save();
    void remove();
    void updateButtons();

    std::vector<int> listIds_; // xList's items' ids; item 0 is "no list"
    bool new_ = false;
};

void HostSetupProperitiesForm(platform::web::TabSheet* tab);
