#pragma once
// The shown columns of the document list for one folder: the fixed columns and the custom
// fields, kept per folder (archive/ShownColumns.h). Closes with Ok after writing the choice.
#include "platform/web/Form.h"

#include <functional>
#include <vector>

namespace platform::web {
class CheckBox;
class GroupBox;
class ScrollBox;
} // namespace platform::web

class TCustomizeColumns : public platform::web::Form {
public:
    static constexpr const char* kFormName = "CustomizeColumns";

    explicit TCustomizeColumns(platform::web::Session& session);

    platform::web::GroupBox* pnlSystem = nullptr;
    platform::web::GroupBox* pnlCustom = nullptr;
    platform::web::ScrollBox* scrCustomColumn = nullptr;
    // In the stored order of the fixed columns.
    std::vector<platform::web::CheckBox*> SystemBoxes;
    // One per custom field; the tag is its Field_id.
    std::vector<platform::web::CheckBox*> CustomBoxes;

    int FolderId = 0;
    int ParentId = 0;

    // Ticks what is stored for the folder (ticks are only added).
    void LoadChoice(int folderId, int parentId);

private:
    void btnOkClick();
};

using TCustomizeColumnsCallback = std::function<void(TCustomizeColumns& form, int modalResult)>;

// Shows the session's dialog for a folder modally and returns at once.
void ShowCustomizeColumns(TCustomizeColumnsCallback callBack, int folderId, int parentId);
