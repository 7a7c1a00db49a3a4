/*
 * Builds the parts every search frame shares and holds the state of one search. Free helpers add a
 * picker row (a read-only edit plus a Choose button that opens the class or folder search and
 * reports only an OK with a nonzero id), a day row whose check box enables its date picker,
 * buttons sized to their captions, and the results grid. ClassFieldEditors rebuilds one editor per
 * custom field of the chosen class and reads their values back as text. A derived SearchFrame adds
 * its rows through the protected add helpers, fills resultRows with its query and then calls
 * showResults; clearSearch and dropResults take the rows out of the grid before freeing them.
 */
#include "common/SearchKit.h"

#include "common/CustomFieldEditors.h"
#include "common/ScreenKit.h"
#include "common/TClassGenForm.h"
#include "common/TClassSearch.h"
#include "common/TFolderSearch.h"
#include "common/TextUtils.h"
#include "library/Tx11AdoConnection.h"
#include "platform/web/Button.h"
#include "platform/web/CheckBox.h"
#include "platform/web/ComboBox.h"
#include "platform/web/DatePicker.h"
#include "platform/web/Edit.h"
#include "platform/web/Grid.h"
#include "platform/web/Label.h"
#include "platform/web/Panel.h"
#include "platform/web/QueryRowSource.h"
#include "platform/web/Session.h"
#include "platform/web/TimePicker.h"
#include "session/SessionContext.h"

#include <algorithm>
#include <cstdio>

namespace web = platform::web;

namespace searchkit {

namespace {

namespace txt {
const Text Choose{"اختيار...", "Choose..."};
const Text UseDate{"بهذا التاريخ", "On this day"};
const Text Status{"الحالة", "Status"};
const Text Locked{"مغلق", "Locked"};
const Text Any{"الكل", "Any"};
const Text Archived{"فى الأرشيف", "Archived"};
const Text CheckedOut{"خارج الأرشيف", "Checked out"};
const Text IsLocked{"مغلق", "Locked"};
const Text UnLocked{"غير مغلق", "UnLocked"};
const Text Yes{"نعم", "Yes"};
const Text No{"لا", "No"};
} // namespace txt

// Numbered to match the Data_type column of CustomFields as SetClass reads it: 0 text, 1 number, 2
// date, 3 time, 4 check, 5 list, 6 auto. Only date, time, check and list get editors of their own;
// every other value, unknown ones included, falls to a plain edit.
enum FieldType { ftText = 0, ftNumber, ftDate, ftTime, ftCheck, ftList, ftAuto };

// Zero-pads to at least two digits for the date and time text of Values: 7 -> "07", 12 -> "12".
std::string two(int v)
{
    char b[16];
    std::snprintf(b, sizeof b, "%02d", v);
    return b;
}

} // namespace

std::string Pick(const Text& text)
{
    return text.pick(web::Session::current().arabic());
}

// Null and empty both give 0, so callers cannot tell them from a stored 0; the 64-bit value is
// narrowed to int.
int IntOf(const platform::db::Variant& v)
{
    return v.isNullOrEmpty() ? 0 : static_cast<int>(v.toInt64());
}

// The host form has to exist before it can be found, so it is shown first and then looked up by
// its fixed name; if no such form is found, the caption is left as it was.
void ShowInHost(const char* frameClass, const Text& caption, TClassGenCallback callBack)
{
    ShowClassGenForm(std::move(callBack), frameClass);
    if (auto* host = web::Session::current().findForm(TClassGenForm::kFormName))
        host->setCaption(caption);
}

// The button sits at the right at its caption's width plus 24 px, and the Client-aligned edit
// takes the rest of the line. The edit is read-only, so its text changes only through SetFolder or
// SetClass.
std::pair<web::Edit*, web::Button*> AddPickerRow(kit::FieldRows* rows, const Text& caption,
                                                 const char* edit, const char* button)
{
    web::Panel* row = rows->addRow(caption, std::string("lbl") + edit);
    auto* b = new web::Button(row, button, txt::Choose);
    b->setAlign(web::Align::Right);
    b->setWidth(kit::TextWidth(txt::Choose) + 24);
    auto* e = new web::Edit(row, edit);
    e->setAlign(web::Align::Client);
    e->setReadOnly(true);
    return {e, b};
}

// The picker starts disabled, and onChange keeps it enabled exactly while the box is checked.
// lastModifyDay and checkInDay also test the box, so a date left in a disabled picker is ignored.
// The label is named after the picker, not the check box.
std::pair<web::CheckBox*, web::DatePicker*> AddDayRow(kit::FieldRows* rows, const Text& caption,
                                                      const char* check, const char* picker)
{
    web::Panel* row = rows->addRow(caption, std::string("lbl") + picker);
    auto* c = new web::CheckBox(row, check, txt::UseDate);
    c->setAlign(web::Align::Left);
    c->setWidth(kit::TextWidth(txt::UseDate) + 32);
    auto* p = new web::DatePicker(row, picker);
    p->setAlign(web::Align::Client);
    p->setEnabled(false);
    c->onChange = [c, p] { p->setEnabled(c->checked()); };
    return {c, p};
}

// Each click opens a new class search. A cancel, or an OK with no class (ClassId 0), calls
// nothing, so the frame keeps its previous class.
void OpenClassPickerOn(web::Button* button, Picked onPicked)
{
    button->onClick = [onPicked = std::move(onPicked)] {
        ShowClassSearch([onPicked](TClassSearch& f, int result) {
            if (result == web::mrOk && f.ClassId != 0)
                onPicked(f.ClassId, f.ClassName);
        });
    };
}

// The same rule as the class picker applies: only an OK with a nonzero SelectedFolderId reaches
// onPicked.
void OpenFolderPickerOn(web::Button* button, Picked onPicked)
{
    button->onClick = [onPicked = std::move(onPicked)] {
        // The picker takes these by reference and does not use them.
        static thread_local int id = 0;
        // thread_local statics outlive the click handler, so the references handed to the picker
        // stay valid after it returns; all clicks on one thread share them.
        static thread_local std::string nm;
        ShowFolderSearch(
            [onPicked](TFolderSearch& f, int result) {
                if (result == web::mrOk && f.SelectedFolderId != 0)
                    onPicked(f.SelectedFolderId, f.SelectedFolderName);
            },
            id, nm);
    };
}

web::Button* AddButton(web::Control* line, const char* name, const Text& caption)
{
    auto* b = new web::Button(line, name, caption);
    b->setWidth(kit::TextWidth(caption) + 24);
    return b;
}

// Each column is widened to its title when needed: a column asked for at 60 px whose title
// measures 80 px gets 96 px (80 + 16).
web::Grid* AddResultsGrid(web::Control* parent, const std::vector<Column>& columns,
                          const Text& emptyText)
{
    auto* g = new web::Grid(parent, "G");
    g->setAlign(web::Align::Client);
    for (const Column& c : columns)
        g->addColumn(c.field, c.title, std::max(c.width, kit::TextWidth(c.title) + 16));
    g->setEmptyText(emptyText);
    return g;
}

void ClassFieldEditors::SetClass(int classId)
{
    // Deleting from the front until the list is empty relies on each deleted control leaving its
    // parent's children list. fields_ is cleared right after, so no editor pointer outlives its
    // control.
    while (!box_->children().empty())
        delete box_->children().front();
    fields_.clear();
    // Class 0 hides the box and leaves no editors, so Values returns nothing and Editor returns
    // nullptr.
    box_->setVisible(classId != 0);
    if (classId == 0)
        return;
    SessionContext& m = CurrentSession();
    // The session may not offer value lists; in that case list fields get an empty combo in which
    // the user can only type.
    ICustomFieldData* data = dynamic_cast<ICustomFieldData*>(&m);
    // Ordered by field id, so the editors appear in id order whatever order the class lists them
    // in.
    const auto r = m.Conn.query(
        "Select cf.Field_id, cf.Field_name, cf.Data_type, cf.List_id From ClassFields c "
        "Inner Join CustomFields cf On cf.Field_id = c.Field_id Where c.Class_id = ? "
        "Order By cf.Field_id",
        {classId});
    auto* rows = new kit::FieldRows(box_, "pnlClassFields");
    rows->setWidth(kit::kWholeLine);
    const bool ar = web::Session::current().arabic();
    for (std::size_t i = 0; i < r.rowCount(); ++i) {
        const int id = IntOf(r.value(i, 0));
        const std::string caption = r.value(i, 1).isNullOrEmpty() ? "" : r.value(i, 1).toString();
        const int type = IntOf(r.value(i, 2));
        // Names follow the field id, e.g. field 12 -> "xField12" with the label "lblxField12".
        const std::string n = "xField" + std::to_string(id);
        web::Control* editor = nullptr;
        switch (type) {
        case ftDate:
        case ftTime: {
            web::Panel* row = rows->addRow(Text(caption), "lbl" + n);
            web::Control* p = type == ftDate ? static_cast<web::Control*>(new web::DatePicker(row, n))
                                             : new web::TimePicker(row, n);
            p->setAlign(web::Align::Client);
            editor = p;
            break;
        }
        // Any/Yes/No with Any chosen: index 0 leaves the field out of the search, while 1 and 2
        // become "True" and "False" in Values.
        case ftCheck:
            editor = rows->addCombo(n, Text(caption),
                                    {txt::Any.pick(ar), txt::Yes.pick(ar), txt::No.pick(ar)});
            static_cast<web::ComboBox*>(editor)->setItemIndex(0);
            break;
        case ftList: {
            // Edit style lets the user type a value that is not in the list; Values then reads the
            // typed text.
            auto* c = rows->addCombo(n, Text(caption), {}, web::ComboStyle::Edit);
            std::string items;
            if (data && !r.value(i, 3).isNullOrEmpty() &&
                data->GetValueListItems(IntOf(r.value(i, 3)), items))
                AddListItemsToCombo(c, items);
            editor = c;
            break;
        }
        default:
            editor = rows->addEdit(n, Text(caption));
        }
        fields_.push_back({id, type, editor});
    }
}

// Linear search over fields_; it returns nullptr for a field the current class does not have.
web::Control* ClassFieldEditors::Editor(int fieldId) const
{
    for (const Field& f : fields_)
        if (f.id == fieldId)
            return f.editor;
    return nullptr;
}

std::vector<std::pair<int, std::string>> ClassFieldEditors::Values() const
{
    std::vector<std::pair<int, std::string>> values;
    for (const Field& f : fields_) {
        std::string v;
        // Order matters: date and time come first, and check-box combos are tested before other
        // combos because both are ComboBox. A yyyymmdd date is taken apart as day = %100, month =
        // /100%100 and year = /10000, then written dd/mm/yyyy.
        if (auto* d = dynamic_cast<web::DatePicker*>(f.editor)) {
            if (!d->isEmpty())
                v = two(d->date() % 100) + "/" + two(d->date() / 100 % 100) + "/" +
                    std::to_string(d->date() / 10000);
        } else if (auto* t = dynamic_cast<web::TimePicker*>(f.editor)) {
            // A time of 0 counts as empty, so 00:00 is never returned; 930 becomes "09:30".
            if (!t->isEmpty() && t->time() != 0)
                v = two(t->time() / 100) + ":" + two(t->time() % 100);
        } else if (auto* cb = dynamic_cast<web::ComboBox*>(f.editor); cb && f.type == ftCheck) {
            v = cb->itemIndex() == 1 ? "True" : cb->itemIndex() == 2 ? "False" : "";
        } else if (auto* cb = dynamic_cast<web::ComboBox*>(f.editor)) {
            v = cb->text();
        } else if (auto* e = dynamic_cast<web::Edit*>(f.editor)) {
            v = e->text();
        }
        // A value is kept only if Trim leaves it non-empty, but the value is returned as it was
        // read, untrimmed.
        if (!Trim(v).empty())
            values.emplace_back(f.id, v);
    }
    return values;
}

SearchFrame::SearchFrame(web::Control* parent, std::string name)
    : Frame(parent, std::move(name))
{
}

// rows_ is a member, so it is destroyed only after this body runs; detaching first means the grid
// never holds a freed source.
SearchFrame::~SearchFrame()
{
    // The grid reads the rows until it goes.
    if (G)
        G->setSource(static_cast<web::RowSource*>(nullptr));
}

void SearchFrame::addKeywordAndName(kit::FieldRows* rows, const Text& keywords, const Text& name)
{
    xKeyword = rows->addEdit("xKeyword", keywords);
    xDocName = rows->addEdit("xDocName", name);
}

void SearchFrame::addStatusAndLock(kit::FieldRows* rows)
{
    const bool ar = web::Session::current().arabic();
    // The item order is what statusChoice and lockChoice decode, so reordering either list changes
    // what is searched.
    lbStatus = rows->addCombo("lbStatus", txt::Status,
                              {txt::Any.pick(ar), txt::Archived.pick(ar), txt::CheckedOut.pick(ar)});
    lbStatus->setItemIndex(0);
    lbLocked = rows->addCombo("lbLocked", txt::Locked,
                              {txt::Any.pick(ar), txt::IsLocked.pick(ar), txt::UnLocked.pick(ar)});
    lbLocked->setItemIndex(0);
}

void SearchFrame::addDays(kit::FieldRows* rows, const Text& lastModify, const Text& checkIn)
{
    std::tie(cbLastModify, xLastModify) =
        AddDayRow(rows, lastModify, "cbLastModify", "xLastModify");
    std::tie(cbCheckIn, xCheckindate) = AddDayRow(rows, checkIn, "cbCheckIn", "xCheckindate");
}

void SearchFrame::addRecordCount(web::Control* line)
{
    xRecordCount = new web::Label(line, "xRecordCount");
    xRecordCount->setWidth(200);
}

void SearchFrame::addFolderAndClass(kit::FieldRows* rows, const Text& folder, const Text& cls)
{
    std::tie(xFolderName, xFolderName_) =
        AddPickerRow(rows, folder, "xFolderName", "xFolderName_");
    std::tie(xClassName, xClassName_) = AddPickerRow(rows, cls, "xClassName", "xClassName_");
    // The handlers capture this; SetFolder and SetClass write xFolderName and xClassName, so this
    // must run before either of them is called.
    OpenFolderPickerOn(xFolderName_, [this](int id, const std::string& n) { SetFolder(id, n); });
    OpenClassPickerOn(xClassName_, [this](int id, const std::string& n) { SetClass(id, n); });
}

void SearchFrame::addClassFieldsBox(web::Control* parent)
{
    ScrollBox1 = new web::Panel(parent, "ScrollBox1");
    ScrollBox1->setWidth(kit::kWholeLine);
    ScrollBox1->setChildLayout(web::ChildLayout::Flow, 4);
    ScrollBox1->setVisible(false);
    // Replaces the default ClassFieldEditors, whose box is null, with one bound to this panel;
    // SetClass needs this done first.
    classFields_ = ClassFieldEditors(ScrollBox1);
}

void SearchFrame::SetFolder(int folderId, const std::string& name)
{
    FolderId = folderId;
    xFolderName->setText(name);
}

void SearchFrame::SetClass(int classId, const std::string& name)
{
    ClassId = classId;
    xClassName->setText(name);
    classFields_.SetClass(classId);
}

web::Control* SearchFrame::FieldEditor(int fieldId) const
{
    return classFields_.Editor(fieldId);
}

int SearchFrame::lastModifyDay() const
{
    return cbLastModify->checked() && !xLastModify->isEmpty() ? xLastModify->date() : 0;
}

int SearchFrame::checkInDay() const
{
    return cbCheckIn->checked() && !xCheckindate->isEmpty() ? xCheckindate->date() : 0;
}

int SearchFrame::statusChoice() const
{
    // Item 1 (archived) -> 0, item 2 (checked out) -> 1, item 0 or no selection (-1) -> -1.
    return lbStatus->itemIndex() == 1 ? 0 : lbStatus->itemIndex() == 2 ? 1 : -1;
}

int SearchFrame::lockChoice() const
{
    // Item 1 (locked) -> 1, item 2 (unlocked) -> 0, anything else -> -1; the mapping runs the
    // other way from statusChoice.
    return lbLocked->itemIndex() == 1 ? 1 : lbLocked->itemIndex() == 2 ? 0 : -1;
}

web::QueryRowSource& SearchFrame::resultRows()
{
    // Made once on the session's connection and reused by later searches until dropResults frees
    // it, so the derived columns are added only once per instance.
    if (!rows_) {
        rows_ = std::make_unique<web::QueryRowSource>(CurrentSession().Conn);
        rows_->derive("bLocked", [](const web::QueryRowSource::Row& r) {
            // The lock mark is "√" for any nonzero Locked and "X" for zero or null.
            return IntOf(r.value("Locked")) != 0 ? std::string("√") : std::string("X");
        });
        rows_->derive("Status_datestr", [](const web::QueryRowSource::Row& r) {
            std::string s;
            // A date of 0, null or below zero stays empty text instead of being formatted.
            if (const int d = IntOf(r.value("Status_date")); d > 0)
                FormatIntDate(d, s);
            return s;
        });
    }
    return *rows_;
}

void SearchFrame::showResults(const Text& found)
{
    // rows_ must exist here, which means resultRows was called for this search; it is dereferenced
    // without a check.
    G->setSource(rows_.get());
    G->refresh();
    const int n = rows_->rowCount();
    // The count is appended to both texts, e.g. found "Found: " with 12 rows shows "Found: 12".
    xRecordCount->setCaption(Text(found.ar + std::to_string(n), found.en + std::to_string(n)));
    // Row 0 is selected only when there is at least one row.
    if (n > 0)
        G->setRowIndex(0);
}

void SearchFrame::reloadResults()
{
    // There is nothing to reload before the first search or after dropResults.
    if (!rows_)
        return;
    rows_->reload();
    G->refresh();
}

bool SearchFrame::currentRow(int& row) const
{
    if (!rows_)
        return false;
    // row is written even when the result is false, as long as rows_ exists; callers should use it
    // only on true.
    row = G->rowIndex();
    return row >= 0 && row < rows_->rowCount();
}

void SearchFrame::clearSearch()
{
    // The results go first, so the grid is empty before the criteria are reset; SetClass(0) also
    // removes the class's editors and hides their box.
    dropResults();
    xKeyword->setText("");
    xDocName->setText("");
    SetFolder(0, "");
    SetClass(0, "");
    xRecordCount->setCaption(Text(""));
}

void SearchFrame::dropResults()
{
    if (!rows_)
        return;
    // The grid lets go of the source before rows_ frees it, then refreshes to show nothing.
    G->setSource(static_cast<web::RowSource*>(nullptr));
    rows_.reset();
    G->refresh();
}

} // namespace searchkit
