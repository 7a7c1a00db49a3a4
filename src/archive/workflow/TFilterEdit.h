#pragma once
// A condition: a name and its tests on custom-field values (field, operator, value). A test is
// stored when it is added, the condition with it when it is new; Ok answers the condition's
// id once it has at least one test, Cancel answers 0.
#include "platform/web/Form.h"

#include <functional>
#include <string>
#include <vector>

namespace platform::web {
class Button;
class ComboBox;
class Edit;
class Grid;
} // namespace platform::web

class TFilterEdit : public platform::web::Form {
public:
    static constexpr const char* kFormName = "FilterEdit";

    // Closes itself at once when nobody is logged in.
    explicit TFilterEdit(platform::web::Session& session);

    // Shows the condition (none for 0 or an id that is gone) with its tests.
    void Load(int filterId);
    // The condition shown; the answer after Ok, 0 after Cancel.
    int FilterId = 0;

    platform::web::Edit *xflow_ID = nullptr, *xFlowName = nullptr, *xFilter_Value = nullptr;
    platform::web::ComboBox *cmbProperty = nullptr, *cmbOperator = nullptr;
    platform::web::Grid* x60DBGrid1 = nullptr;
    platform::web::Button *btnAdd_DB = nullptr, *btnSave_DB = nullptr, *btn_Add_DBProp = nullptr,
                          *btn_Del_DBProp = nullptr, *btnOk = nullptr, *btnCancel = nullptr;

    void btnAdd_DBClick();  // a new condition
    void btnSave_DBClick(); // the condition's name
    void btn_Add_DBPropClick();
    void btn_Del_DBPropClick();
    void btnOkClick();
    void btnCancelClick();

private:
    // The tests of the condition shown now.
    void loadTests();
    std::vector<int> fieldIds_;
};

using TFilterEditCallback = std::function<void(TFilterEdit& form, int modalResult)>;

// Opens the editor on the condition (0: a new one) and returns at once; the callback reads
// FilterId.
void ShowFilterEdit(TFilterEditCallback callBack, int filterId);
