#pragma once
// What the search frames (documents, correspondence) share: the criteria rows that pick a
// folder or a class, pin a day, or choose status and lock; the editors of the chosen class's
// custom fields and the values typed into them; the button line and the results grid.
#include "platform/web/Frame.h"
#include "platform/web/Text.h"

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace platform::web {
class Button;
class ComboBox;
class CheckBox;
class Control;
class DatePicker;
class Edit;
class Grid;
class Label;
class Panel;
class QueryRowSource;
} // namespace platform::web
namespace kit {
class FieldRows;
}
namespace platform::db {
class Variant;
}
class TClassGenForm;

namespace searchkit {

using platform::web::Text;

// The text in the session's language.
std::string Pick(const Text& text);
// A whole number of a result value; 0 for null or empty.
int IntOf(const platform::db::Variant& v);

// Opens the frame host (ShowClassGenForm) on a search frame, the host titled caption.
void ShowInHost(const char* frameClass, const Text& caption,
                std::function<void(TClassGenForm& host, int modalResult)> callBack);

// A read-only edit named edit with a "Choose..." button named button at its end.
std::pair<platform::web::Edit*, platform::web::Button*>
AddPickerRow(kit::FieldRows* rows, const Text& caption, const char* edit, const char* button);

// A check box "On this day" named check and the date picker named picker it enables.
std::pair<platform::web::CheckBox*, platform::web::DatePicker*>
AddDayRow(kit::FieldRows* rows, const Text& caption, const char* check, const char* picker);

// The class and folder pickers: onPicked gets the id and name chosen with OK (never 0).
using Picked = std::function<void(int id, const std::string& name)>;
void OpenClassPickerOn(platform::web::Button* button, Picked onPicked);
void OpenFolderPickerOn(platform::web::Button* button, Picked onPicked);

// A button as wide as its caption, in the flow of line.
platform::web::Button* AddButton(platform::web::Control* line, const char* name,
                                 const Text& caption);

// The results grid "G", filling the rest of parent, columns at least as wide as their titles.
struct Column {
    const char* field;
    Text title;
    int width;
};
platform::web::Grid* AddResultsGrid(platform::web::Control* parent,
                                    const std::vector<Column>& columns, const Text& emptyText);
// The search editors of a class's custom fields inside a panel ("pnlClassFields", hidden while
// no class is chosen): a date or time picker, any/yes/no for a check box, the value list's items
// for a list field and an edit for the rest, each named "xField" + the field's id.
class ClassFieldEditors {
public:
    explicit ClassFieldEditors(platform::web::Panel* box = nullptr) : box_(box) {}
    // Replaces the editors by those of classId (none for 0).
    void SetClass(int classId);
    platform::web::Control* Editor(int fieldId) const;
    // (field id, value) of each editor holding a value: dates dd/mm/yyyy, times hh:mm (00:00 is
    // none), a check box "True" or "False", anything else as typed.
    std::vector<std::pair<int, std::string>> Values() const;

private:
    struct Field {
        int id;
        int type;
        platform::web::Control* editor;
    };
    platform::web::Panel* box_;
    std::vector<Field> fields_;
};

// A search frame: keywords and name, the folder and class it is limited to, chosen with
// pickers, the editors of the class's custom fields, status and lock, two days, and the results
// grid over the rows of the last search with their count.
class SearchFrame : public platform::web::Frame {
public:
    ~SearchFrame() override;

    platform::web::Edit *xKeyword = nullptr, *xDocName = nullptr;
    platform::web::ComboBox *lbStatus = nullptr, *lbLocked = nullptr;
    platform::web::CheckBox *cbLastModify = nullptr, *cbCheckIn = nullptr;
    platform::web::DatePicker *xLastModify = nullptr, *xCheckindate = nullptr;
    platform::web::Label* xRecordCount = nullptr;
    platform::web::Edit *xFolderName = nullptr, *xClassName = nullptr;
    platform::web::Button *xFolderName_ = nullptr, *xClassName_ = nullptr;
    platform::web::Panel* ScrollBox1 = nullptr; // the chosen class's custom fields
    platform::web::Grid* G = nullptr;

    int FolderId = 0; // xFolder_ID
    int ClassId = 0;  // xClassID

    // Chooses a class (builds its search editors) or a folder, as the pickers do on OK.
    void SetClass(int classId, const std::string& name);
    void SetFolder(int folderId, const std::string& name);
    // The custom-field editor of a field, for tests.
    platform::web::Control* FieldEditor(int fieldId) const;

protected:
    SearchFrame(platform::web::Control* parent, std::string name);
    // The rows xKeyword and xDocName.
    void addKeywordAndName(kit::FieldRows* rows, const Text& keywords, const Text& name);
    // lbStatus (any, archived, checked out) and lbLocked (any, locked, unlocked), "any" chosen.
    void addStatusAndLock(kit::FieldRows* rows);
    // The day rows cbLastModify with xLastModify and cbCheckIn with xCheckindate.
    void addDays(kit::FieldRows* rows, const Text& lastModify, const Text& checkIn);
    // xRecordCount, at the end of the button line.
    void addRecordCount(platform::web::Control* line);
    // The folder and class rows, their pickers calling SetFolder and SetClass.
    void addFolderAndClass(kit::FieldRows* rows, const Text& folder, const Text& cls);
    // The panel ScrollBox1 for the class's editors, a whole line of parent.
    void addClassFieldsBox(platform::web::Control* parent);
    std::vector<std::pair<int, std::string>> customValues() const { return classFields_.Values(); }
    // The checked day (yyyymmdd) of each day row; 0 when unchecked or empty.
    int lastModifyDay() const;
    int checkInDay() const;
    // -1 any, 0 archived, 1 checked out.
    int statusChoice() const;
    // -1 any, 1 locked, 0 unlocked.
    int lockChoice() const;

    // rows_, made on the first call, with the lock mark bLocked and the date text
    // Status_datestr.
    platform::web::QueryRowSource& resultRows();
    // Shows rows_ in G from the first row, and "found" with their number in xRecordCount.
    void showResults(const Text& found);
    // Reads the rows again: a saved change may move a row in or out of the results.
    void reloadResults();
    // The row of G that is current among the results; false when there is none.
    bool currentRow(int& row) const;
    // Drops the results and clears keywords, name, folder, class and the count.
    void clearSearch();
    // Takes the rows from the grid and drops them: nothing is shown until the next search.
    void dropResults();

    std::unique_ptr<platform::web::QueryRowSource> rows_;

private:
    ClassFieldEditors classFields_;
};

} // namespace searchkit
