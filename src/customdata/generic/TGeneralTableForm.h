#pragma once
// "Data Entry": the rows of any object table, with one editor per field of the table's design
// laid out in three columns, a grid of the rows (read a window at a time), a search, and a
// bulk update of one field over the chosen rows. One instance per session; choosing another
// table closes the first one's rows and loads the new one.
#include "customdata/generic/GenericReports.h"
#include "customdata/generic/GenericTable.h"
#include "platform/web/Form.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace platform::web {
class Button;
class CheckBox;
class ComboBox;
class Control;
class DatePicker;
class Edit;
class Grid;
class Label;
class Panel;
class PopupMenu;
class QueryRowSource;
class ScrollBox;
class TimePicker;
struct UploadedFile;
} // namespace platform::web
namespace kit {
class CaptionFrame;
}

class TGeneralTableForm : public platform::web::Form {
public:
    static constexpr const char* kFormName = "GeneralTableForm";
    static constexpr const char* kScreenKey = "General_Table_Form";

    explicit TGeneralTableForm(platform::web::Session& session);
    ~TGeneralTableForm() override;

    // Stores the table to open.
    void SetParams(int tableId, const std::string& tableName, const std::string& schemaFile,
                   const std::string& parentField);
    // Loads design, editors and rows of the table set by SetParams; a table other than the one
    // shown is always loaded afresh.
    void OpenTable();

    kit::CaptionFrame* PFFormCap = nullptr;
    platform::web::Panel* PformToolbar = nullptr;
    platform::web::Button *btnAdd_dbTable = nullptr, *btnSave_dbTable = nullptr,
                          *btnCancel_dbTable = nullptr, *btnDelete_dbTable = nullptr,
                          *btnEdit_dbTable = nullptr, *btnSearch = nullptr, *btn5 = nullptr,
                          *btnClose = nullptr;
    platform::web::Label* lblRecordCount = nullptr;
    platform::web::CheckBox* cbLockControl = nullptr;
    // Search panel.
    platform::web::Panel* Pform1 = nullptr;
    platform::web::ComboBox *cbFieldName2 = nullptr, *cmbOperator = nullptr;
    platform::web::Edit* xSearchField = nullptr;
    platform::web::Label* lblSQLCria = nullptr;
    platform::web::Button *btn1 = nullptr, *btn3 = nullptr, *btn2 = nullptr;
    // Bulk-update panel.
    platform::web::Panel* pnlEdit = nullptr;
    platform::web::ComboBox* cbFieldName3 = nullptr;
    platform::web::Edit* xEdit = nullptr;
    platform::web::Button *btnUpdate = nullptr, *btn7 = nullptr;
    // Reports: the current row as a PDF, the table's templates listed for printing or design,
    // and a template edited as text.
    platform::web::Button *btnPrev = nullptr, *btnPrint = nullptr, *btnDesign = nullptr;
    platform::web::Panel* pnl4 = nullptr;
    platform::web::Grid* GValueList = nullptr;
    platform::web::Button *btnOk = nullptr, *btnNewRep = nullptr, *btnDelRep = nullptr,
                          *btn4 = nullptr;
    platform::web::Panel* pnlDesign = nullptr;
    platform::web::Edit *xRepName = nullptr, *xTemplate = nullptr;
    platform::web::Button *btnSaveRep = nullptr, *btnCloseRep = nullptr;
    // List mode: the values of the parent field's list; the rows shown are those of the chosen one.
    platform::web::Grid* G1 = nullptr;

    platform::web::ScrollBox* ScrollBox1 = nullptr;
    platform::web::Grid* dbgrd1 = nullptr;

    void btnAddClick();
    void btnSaveClick();
    void btnCancelClick();
    void btnDeleteClick();
    void btnSearchClick();
    void btn1Click(); // adds a criterion
    void btn3Click(); // searches
    void btn5Click(); // reset
    void btnUpdateClick();
    // The current row through the table's default template (its card when it has none).
    void btnPrevClick();
    // The table's templates to print the chosen rows with (the card at once when it has none).
    void btnPrintClick();
    // The table's templates to edit (a new one from the card when it has none).
    void btnDesignClick();
    // The chosen template of the list: printed or opened for design, by the list's use.
    void btnOkClick();
    void btnNewRepClick();
    void btnDelRepClick();
    // Stores the edited text once the report engine loads it; a broken one is refused.
    void btnSaveRepClick();
    // A value of the parent list chosen: its rows are shown.
    void DBGAfterScroll();
    // Pictures of the current row: shown from the row (bytes) or from the store (a file).
    void LoadRowImages();
    void UploadPicture(const std::string& field,
                       const std::vector<platform::web::UploadedFile>& files);
    void ClearPicture(const std::string& field);
    // The picture of a field of the current row kept for "Paste" (nothing for an empty one).
    void CopyPicture(const std::string& field);
    // The kept picture stored into a field of the current row, then forgotten.
    void PastePicture(const std::string& field);
    bool hasCopiedPicture() const { return !copied_.empty(); }
    // A double click on a picture: its current picture stored into its field again (a stored
    // file gets a fresh copy in the store). Failures leave the row as it was, silently.
    void RestorePicture(const std::string& field);
    // Checked: the editors scroll back to their start.
    void cbLockControlClick();
    bool listMode() const { return listMode_; }

    // For tests.
    const generic::GenericTable* table() const { return table_.get(); }
    const std::vector<generic::Criterion>& criteria() const { return criteria_; }
    bool inserting() const { return inserting_; }
    int rowCount() const;
    const std::filesystem::path& tempFolder() const { return temp_; }
    // The editor of a field (its memo, edit, picker, check box or list), or nullptr.
    platform::web::Control* editorOf(const std::string& field) const;

private:
    struct Editor {
        int field = 0;
        platform::web::Control* label = nullptr;
        platform::web::Control* editor = nullptr;
    };
    void buildEditors();
    void loadRows();
    std::string gridColumns() const;
    void rowToEditors();
    void valuesToEditors(const generic::Values& v);
    generic::Values editorsToValues() const;
    platform::db::Variant currentKey() const;
    int currentAutoNo() const;
    void setEditing(bool on);
    void updateCount(bool found);
    void requireRight(const char* action) const;
    void showReportList(const std::string& use);
    void chooseParent(int row);
    void printRows(const std::string& text, const generic::ReportPictures& pictures,
                   const std::string& name);
    void openDesign(int repId, const std::string& name, const std::string& text);
    std::vector<platform::db::Variant> chosenKeys() const;
    // The bytes of a picture field's value in the row numbered autoNo.
    std::string pictureBytes(const generic::GenField& f, const platform::db::Variant& value,
                             int autoNo);
    void storePicture(const generic::GenField& f, const std::string& png);
    std::function<std::string(const generic::GenField&, const generic::Values&, const std::string&)>
    storedPictureReader();
    void updatePictureMenus();

    int tableId_ = 0;
    int designRepId_ = 0; // the template being designed; 0 for a new one
    std::string tableName_, schemaFile_, parentField_, loadedName_;
    std::vector<std::string> shown_;
    std::unique_ptr<generic::GenericTable> table_;
    std::unique_ptr<platform::web::QueryRowSource> rows_, reports_, parentRows_;
    std::string reportUse_; // "print" or "design" while the report list is shown
    bool listMode_ = false;
    int parentListId_ = 0;
    std::string parentName_, parentValue_, parentId_; // the chosen value's text and Row_ID
    std::string copied_; // the picture kept by "Copy", as PNG
    std::vector<platform::web::PopupMenu*> pictureMenus_;
    std::vector<Editor> editors_;
    std::vector<generic::Criterion> criteria_;
    generic::Values newRow_; // the defaults of the row being added
    bool inserting_ = false, editing_ = false, filtered_ = false;
    std::filesystem::path temp_; // this form's own temporary folder, removed on close
};

// The table picker, then the form on the chosen table.
void ShowGeneralTableForms();
// The form on a registered table by its Table_id (nothing loaded for an unknown id).
void ShowGeneralTableFormOn(int tableId);
