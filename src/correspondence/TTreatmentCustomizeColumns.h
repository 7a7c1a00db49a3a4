#pragma once
// The shown columns of the correspondence list for one folder: the system columns and the
// custom fields, kept per folder in the ini section of the correspondence list (stored by
// field id, shown by name). Every opening shows the folder's stored choice afresh.
#include "platform/web/Dialogs.h"
#include "platform/web/Form.h"

#include <vector>

namespace platform::web {
class CheckBox;
class GroupBox;
class ScrollBox;
} // namespace platform::web

class TTreatmentCustomizeColumns : public platform::web::Form {
public:
    static constexpr const char* kFormName = "TreatmentCustomizeColumns";

    explicit TTreatmentCustomizeColumns(platform::web::Session& session);

    platform::web::GroupBox* pSystemcolumn = nullptr;
    platform::web::ScrollBox* scrCustomColumn = nullptr;
    // In the catalog's order.
    std::vector<platform::web::CheckBox*> SystemBoxes;
    // One per custom field; the tag is its Field_id.
    std::vector<platform::web::CheckBox*> CustomBoxes;

    int FolderId = 0;
    int ParentId = 0;

    // Shows the stored choice of the folder (its own, its parent's, the bare key's), from the
    // initial states when nothing is stored; what an earlier folder ticked never stays.
    void LoadChoice(int folderId, int parentId);

private:
    void btnOkClick();
};

// Shows the session's chooser for a folder modally and returns at once; callBack receives 1 (OK)
// or 2 (Cancel).
void ShowTreatmentCustomizeColumns(platform::web::DialogCallback callBack, int folderId,
                                   int parentId);
