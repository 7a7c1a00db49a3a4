#pragma once
// The object-table designer: a table's name, the class whose custom fields seed it, and its
// columns as designer rows; then the table is created or changed to match, its pictures moved
// to files, or its stored layout reset. A table chosen in the table picker reopens with its
// columns as the database has them; renames and deletes made to it are recorded and carried
// out by the next update.
#include "customdata/SetupKit.h"
#include "platform/web/Frame.h"

#include <memory>
#include <string>
#include <vector>

namespace platform::db {
class Dataset;
}
namespace platform::web {
class Button;
class CheckBox;
class ComboBox;
class Edit;
class Label;
class ProgressBar;
class TabSheet;
} // namespace platform::web

class TMigrateDb : public platform::web::Frame {
public:
    static constexpr const char* kClassName = "TMigrateDb";
    static constexpr const char* kScreenKey = "Migrate_Form";

    TMigrateDb(platform::web::Control* parent, std::string name);
    ~TMigrateDb() override;

    kit::CaptionFrame* FormCap;
    platform::web::Edit* xTableName;
    platform::web::Button* btnSelectTable;
    platform::web::Button* xClassID;
    platform::web::Label* xClassName;
    std::unique_ptr<customdata::RowsGrid> G;
    platform::web::Edit* xField_name;
    platform::web::ComboBox* xDataType;
    platform::web::Edit* xFSize;
    platform::web::CheckBox* xDuplicate;
    platform::web::CheckBox* xAllowNull;
    platform::web::ComboBox* xListName;
    platform::web::CheckBox* xIsParentF;
    platform::web::Button *btnAddRow, *btnSaveRow, *btnCancelRow, *btnDeleteRow;
    platform::web::Button *btnNewTable, *btnUpdate, *btnImageArchive, *btnResetOrder;
    platform::web::ProgressBar* Bar;

    std::unique_ptr<platform::db::Dataset> db; // the designer rows
    std::string DeletedField;                  // "a|b": columns deleted since the table was loaded
    std::string FieldNameChange;               // "[old].new|...": renames since then
    bool ExistingTable = false;

    // The design of the class's fields (after the confirmation when a class is chosen).
    void LoadClass(int classId, const std::string& className);
    // The design of a registered table, read from the database.
    void LoadTable(const std::string& tableName, int classId);

    void xClassIDClick();
    void btnSelectTableClick();
    void btnNewTableClick();
    void btnUpdateClick();
    void btnImageArchiveClick();
    void btnResetOrderClick();

    // Reads the value lists the list columns choose from again.
    void loadLists();

    // The type codes of the type list, in its order, and their labels.
    static const std::vector<int>& TypeCodes();
    static std::string TypeLabel(int code);

private:
    void showGrid(int keepRow);
    void showRow();
    void saveRow();
    void deleteRow();
    void resetDesign();
    void appendRow(const std::string& name, int code, int duplicate, int order, bool list,
                   int listId);
    void setTableButtons(bool create, bool update);
    int classId_ = 0;
    bool newRow_ = false;
    std::vector<int> listIds_; // xListName's items' ids; item 0 is none
};

void HostMigrateForm(platform::web::TabSheet* tab);
void ShowMigrateForm();
