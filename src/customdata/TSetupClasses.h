#pragma once
// The classes: named sets of custom fields that documents, folders, records, departments and
// employees belong to. The fields of the chosen class are edited beside it; a field marked
// "Allow Inhirit" takes its value on a document from the document's folder.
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

class TSetupClasses : public platform::web::Frame {
public:
    static constexpr const char* kClassName = "TSetupClasses";
    static constexpr const char* kScreenKey = "Setup_Classes";

    TSetupClasses(platform::web::Control* parent, std::string name);

    kit::CaptionFrame* FormCap;
    std::unique_ptr<customdata::RowsGrid> G;  // classes
    std::unique_ptr<customdata::RowsGrid> G2; // fields of the current class
    platform::web::Edit* xClass_name;
    platform::web::ComboBox* xField;
    platform::web::CheckBox* xAllow_Inhirit;
    platform::web::Button *btnAdd_db, *btnSave_db, *btnCancel_db, *btnDel_db, *btnRefresh;
    platform::web::Button *btnAdd_db2, *btnSave_db2, *btnCancel_db2, *btnDel_db2;

    void FormCreate();
    void btnRefreshClick();

private:
    int currentClassId() const;
    void loadClasses(int keepClassId);
    void showClass();
    void loadFields(int keepFieldId);
    void showField();
    void saveClass();
    void deleteClass();
    void saveField();
    void deleteField();
    void updateButtons();

    std::vector<int> fieldIds_; // xField's items' ids
    bool newClass_ = false, newField_ = false;
};

void HostSetupClasses(platform::web::TabSheet* tab);
