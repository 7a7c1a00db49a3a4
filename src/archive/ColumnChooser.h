#pragma once
// What the column choosers (document list, correspondence list) share: a form for one folder
// with the system columns' boxes at the left and one box per custom field beside them; OK
// writes the ticked columns and closes with Ok.
#include "platform/web/Form.h"

#include <functional>
#include <string>
#include <vector>

namespace platform::web {
class CheckBox;
class GroupBox;
class Panel;
class ScrollBox;
} // namespace platform::web

class TColumnChooser : public platform::web::Form {
public:
    platform::web::GroupBox* pnlCustom = nullptr;
    platform::web::ScrollBox* scrCustomColumn = nullptr;
    // In the order of the list's system columns.
    std::vector<platform::web::CheckBox*> SystemBoxes;
    // One per custom field; the tag is its Field_id.
    std::vector<platform::web::CheckBox*> CustomBoxes;

    int FolderId = 0;
    int ParentId = 0;

    virtual void LoadChoice(int folderId, int parentId) = 0;

protected:
    // Titled "Customize", describe under the title, OK and Cancel, and the content panel.
    TColumnChooser(platform::web::Session& session, const char* formName,
                   const platform::web::Text& describe, int height);
    // The group of the system columns, at the left of the content.
    platform::web::GroupBox* addSystemGroup(const char* name, int width);
    // A system column's box in parent, a whole line; OK keeps stored for it when ticked.
    platform::web::CheckBox* addSystemBox(platform::web::Control* parent, const std::string& name,
                                          const std::string& stored,
                                          const platform::web::Text& caption);
    // The custom fields' group in the rest of the content and the form's decoration; then, with
    // a user logged in, a box per custom field. Without one the form is closed: false.
    bool addCustomGroup();
    // Writes the choice of FolderId: the stored names and the field ids, each joined by "|".
    virtual void writeChoice(const std::string& system, const std::string& custom) = 0;

private:
    void btnOkClick();

    platform::web::Panel* content_ = nullptr;
    std::vector<std::string> stored_; // of each system box
};

// Shows the chooser modally for a folder, from the folder's stored choice, and returns at once.
void ShowColumnChooser(TColumnChooser* chooser, int folderId, int parentId,
                       std::function<void(int modalResult)> done);
