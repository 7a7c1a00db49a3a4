#include "archive/TDocSearch.h"

#include "archive/DocDialogs.h"
#include "common/AppTexts.h"
#include "common/CustomFieldEditors.h"
#include "common/DecorateForm.h"
#include "common/Permissions.h"
#include "common/ScreenKit.h"
#include "common/TClassGenForm.h"
#include "common/TClassSearch.h"
#include "common/TFolderSearch.h"
#include "common/TextUtils.h"
#include "library/LibUtils.h"
#include "library/Tx11AdoConnection.h"
#include "platform/base/Error.h"
#include "platform/web/Button.h"
#include "platform/web/CheckBox.h"
#include "platform/web/ComboBox.h"
#include "platform/web/DatePicker.h"
#include "platform/web/Edit.h"
#include "platform/web/FrameRegistry.h"
#include "platform/web/Grid.h"
#include "platform/web/Label.h"
#include "platform/web/Panel.h"
#include "platform/web/QueryRowSource.h"
#include "platform/web/Session.h"
#include "platform/web/TimePicker.h"
#include "session/SessionContext.h"

#include <cstdio>

namespace web = platform::web;
using web::Text;

namespace {

namespace txt {
const Text Caption{"البحث عن وثيقة", "Document search"};
const Text Description{"اكتب ما تعرفه عن الوثيقة ثم اضغط بحث. النجمة * تطابق أي نص.",
                       "Fill in what you know of the document, then press Search. A star * "
                       "matches any text."};
const Text Keywords{"الكلمات الدالة", "Keywords"};
const Text Folder{"المجلد", "Folder"};
const Text DocName{"اسم الوثيقة", "Document Name"};
const Text Class{"التصنيف", "Class"};
const Text Choose{"اختيار...", "Choose..."};
const Text Status{"الحالة", "Status"};
const Text Locked{"مغلق", "Locked"};
const Text LastModify{"تاريخ آخر تعديل", "Last modification date"};
const Text CheckIn{"تاريخ الإدخال", "Check in date"};
const Text UseDate{"بهذا التاريخ", "On this day"};
const Text Search{"بحث", "Search"};
const Text Clear{"مسح البحث", "Search Clear"};
const Text History{"تاريخ الوثيقة", "Document history"};
const Text Properties{"خصائص الوثيقة", "Document properity"};
const Text Preview{"معاينة الوثيقة", "Preview document"};
const Text Found{"عدد الوثائق: ", "Documents found: "};
const Text Any{"الكل", "Any"};
const Text Archived{"فى الأرشيف", "Archived"};
const Text CheckedOut{"خارج الأرشيف", "Checked out"};
const Text IsLocked{"مغلق", "Locked"};
const Text UnLocked{"غير مغلق", "UnLocked"};
const Text Yes{"نعم", "Yes"};
const Text No{"لا", "No"};
const Text NoResults{"لا توجد وثائق", "No documents"};
const Text DocLocked{"هذا المستند مغلق", "This document is locked"};
const Text NoPreviewRight{"عفوا ليس لديك الصلاحية لتنفيذ هذه المهمة",
                          "You have no permission to do this job"};
const Text NoRight{"ليس لديك الصلاحية لعمل هذه الوظيفة",
                   "You do not have permission to do this task"};
} // namespace txt

struct Col {
    const char* field;
    Text title;
    int width;
};
const Col kCols[] = {
    {"Doc_id", Text("رقم الوثيقة", "Doc id"), 70},
    {"Doc_name", Text("اسم الوثيقة", "Doc name"), 200},
    {"Caption", Text("المجلد", "Folder "), 120},
    {"Doc_ver", Text("الإصدار", "Version"), 60},
    {"bLocked", Text("مغلق", "Locked"), 60},
    {"DocStatus", Text("الحالة", "Status"), 90},
    {"Status_datestr", Text("تاريخ الحالة", "Status date"), 90},
    {"Class_name", Text("التصنيف", "Class name"), 110},
    {"Remarks", Text("ملاحظات", "Remarks"), 160},
};

enum FieldType { ftText = 0, ftNumber, ftDate, ftTime, ftCheck, ftList, ftAuto };

bool arabic()
{
    return web::Session::current().arabic();
}

std::string pick(const Text& t)
{
    return t.pick(arabic());
}

std::string two(int v)
{
    char b[16];
    std::snprintf(b, sizeof b, "%02d", v);
    return b;
}

int intOf(const platform::db::Variant& v)
{
    return v.isNullOrEmpty() ? 0 : static_cast<int>(v.toInt64());
}

} // namespace

TDocSearchFrame::TDocSearchFrame(web::Control* parent, std::string name)
    : Frame(parent, std::move(name))
{
    setWidth(920);
    setHeight(640);
    new kit::CaptionFrame(this, "pnlCaption", txt::Caption, txt::Description);

    auto* top = new web::Panel(this, "pnlSearch");
    top->setAlign(web::Align::Top);
    top->setChildLayout(web::ChildLayout::Flow, 6);
    auto* rows = new kit::FieldRows(top, "pnlFields");
    rows->setWidth(kit::kWholeLine);
    xKeyword = rows->addEdit("xKeyword", txt::Keywords);
    xDocName = rows->addEdit("xDocName", txt::DocName);
    auto pickerRow = [&](const Text& caption, const char* edit, const char* button) {
        web::Panel* row = rows->addRow(caption, std::string("lbl") + edit);
        auto* b = new web::Button(row, button, txt::Choose);
        b->setAlign(web::Align::Right);
        b->setWidth(kit::TextWidth(txt::Choose) + 24);
        auto* e = new web::Edit(row, edit);
        e->setAlign(web::Align::Client);
        e->setReadOnly(true);
        return std::pair{e, b};
    };
    std::tie(xFolderName, xFolderName_) = pickerRow(txt::Folder, "xFolderName", "xFolderName_");
    std::tie(xClassName, xClassName_) = pickerRow(txt::Class, "xClassName", "xClassName_");
    const bool ar = arabic();
    lbStatus = rows->addCombo("lbStatus", txt::Status,
                              {txt::Any.pick(ar), txt::Archived.pick(ar), txt::CheckedOut.pick(ar)});
    lbStatus->setItemIndex(0);
    lbLocked = rows->addCombo("lbLocked", txt::Locked,
                              {txt::Any.pick(ar), txt::IsLocked.pick(ar), txt::UnLocked.pick(ar)});
    lbLocked->setItemIndex(0);
    auto dateRow = [&](const Text& caption, const char* check, const char* picker) {
        web::Panel* row = rows->addRow(caption, std::string("lbl") + picker);
        auto* c = new web::CheckBox(row, check, txt::UseDate);
        c->setAlign(web::Align::Left);
        c->setWidth(kit::TextWidth(txt::UseDate) + 32);
        auto* p = new web::DatePicker(row, picker);
        p->setAlign(web::Align::Client);
        p->setEnabled(false);
        c->onChange = [c, p] { p->setEnabled(c->checked()); };
        return std::pair{c, p};
    };
    std::tie(cbLastModify, xLastModify) = dateRow(txt::LastModify, "cbLastModify", "xLastModify");
    std::tie(cbCheckIn, xCheckindate) = dateRow(txt::CheckIn, "cbCheckIn", "xCheckindate");

    ScrollBox1 = new web::Panel(top, "ScrollBox1");
    ScrollBox1->setWidth(kit::kWholeLine);
    ScrollBox1->setChildLayout(web::ChildLayout::Flow, 4);
    ScrollBox1->setVisible(false);

    auto* actions = new web::Panel(top, "pnlActions");
    actions->setWidth(kit::kWholeLine);
    actions->setChildLayout(web::ChildLayout::Flow, 6);
    auto button = [&](const char* n, const Text& caption) {
        auto* b = new web::Button(actions, n, caption);
        b->setWidth(kit::TextWidth(caption) + 24);
        return b;
    };
    btnSearch = button("btnSearch", txt::Search);
    btnClear = button("btnClear", txt::Clear);
    btnHistory = button("btnHistory", txt::History);
    btndocProperity = button("btndocProperity", txt::Properties);
    btnPview = button("btnPview", txt::Preview);
    xRecordCount = new web::Label(actions, "xRecordCount");
    xRecordCount->setWidth(200);

    G = new web::Grid(this, "G");
    G->setAlign(web::Align::Client);
    for (const Col& c : kCols)
        G->addColumn(c.field, c.title, std::max(c.width, kit::TextWidth(c.title) + 16));
    G->setEmptyText(txt::NoResults);

    btnSearch->onClick = [this] { Search(); };
    btnClear->onClick = [this] { SearchClear(); };
    btnHistory->onClick = [this] { btnHistoryClick(); };
    btndocProperity->onClick = [this] { btndocProperityClick(); };
    btnPview->onClick = [this] { btnPviewClick(); };
    G->onDblClickRow = [this](int) { btnPviewClick(); };
    xClassName_->onClick = [this] {
        ShowClassSearch([this](TClassSearch& f, int result) {
            if (result == web::mrOk && f.ClassId != 0)
                SetClass(f.ClassId, f.ClassName);
        });
    };
    xFolderName_->onClick = [this] {
        static thread_local int id = 0;
        static thread_local std::string nm;
        ShowFolderSearch(
            [this](TFolderSearch& f, int result) {
                if (result == web::mrOk && f.SelectedFolderId != 0)
                    SetFolder(f.SelectedFolderId, f.SelectedFolderName);
            },
            id, nm);
    };
    DecorateFrame(this);
}

TDocSearchFrame::~TDocSearchFrame()
{
    // The grid reads the rows until it goes.
    if (G)
        G->setSource(static_cast<web::RowSource*>(nullptr));
}

void TDocSearchFrame::SetFolder(int folderId, const std::string& name)
{
    FolderId = folderId;
    xFolderName->setText(name);
}

void TDocSearchFrame::SetClass(int classId, const std::string& name)
{
    while (!ScrollBox1->children().empty())
        delete ScrollBox1->children().front();
    fields_.clear();
    ClassId = classId;
    xClassName->setText(name);
    ScrollBox1->setVisible(classId != 0);
    if (classId == 0)
        return;
    SessionContext& m = CurrentSession();
    ICustomFieldData* data = dynamic_cast<ICustomFieldData*>(&m);
    const auto r = m.Conn.query(
        "Select cf.Field_id, cf.Field_name, cf.Data_type, cf.List_id From ClassFields c "
        "Inner Join CustomFields cf On cf.Field_id = c.Field_id Where c.Class_id = ? "
        "Order By cf.Field_id",
        {classId});
    fieldRows_ = new kit::FieldRows(ScrollBox1, "pnlClassFields");
    fieldRows_->setWidth(kit::kWholeLine);
    const bool ar = arabic();
    for (std::size_t i = 0; i < r.rowCount(); ++i) {
        const int id = intOf(r.value(i, 0));
        const std::string caption = r.value(i, 1).isNullOrEmpty() ? "" : r.value(i, 1).toString();
        const int type = intOf(r.value(i, 2));
        const std::string n = "xField" + std::to_string(id);
        web::Control* editor = nullptr;
        switch (type) {
        case ftDate:
        case ftTime: {
            web::Panel* row = fieldRows_->addRow(Text(caption), "lbl" + n);
            web::Control* p = type == ftDate ? static_cast<web::Control*>(new web::DatePicker(row, n))
                                             : new web::TimePicker(row, n);
            p->setAlign(web::Align::Client);
            editor = p;
            break;
        }
        case ftCheck:
            editor = fieldRows_->addCombo(n, Text(caption),
                                          {txt::Any.pick(ar), txt::Yes.pick(ar), txt::No.pick(ar)});
            static_cast<web::ComboBox*>(editor)->setItemIndex(0);
            break;
        case ftList: {
            auto* c = fieldRows_->addCombo(n, Text(caption), {}, web::ComboStyle::Edit);
            std::string items;
            if (data && !r.value(i, 3).isNullOrEmpty() &&
                data->GetValueListItems(intOf(r.value(i, 3)), items))
                AddListItemsToCombo(c, items);
            editor = c;
            break;
        }
        default:
            editor = fieldRows_->addEdit(n, Text(caption));
        }
        fields_.push_back({id, type, editor});
    }
}

web::Control* TDocSearchFrame::FieldEditor(int fieldId) const
{
    for (const Field& f : fields_)
        if (f.id == fieldId)
            return f.editor;
    return nullptr;
}

TDocSearchCriteria TDocSearchFrame::Criteria() const
{
    TDocSearchCriteria c;
    c.keywords = xKeyword->text();
    c.folderId = FolderId;
    c.docName = xDocName->text();
    c.classId = ClassId;
    for (const Field& f : fields_) {
        std::string v;
        if (auto* d = dynamic_cast<web::DatePicker*>(f.editor)) {
            if (!d->isEmpty())
                v = two(d->date() % 100) + "/" + two(d->date() / 100 % 100) + "/" +
                    std::to_string(d->date() / 10000);
        } else if (auto* t = dynamic_cast<web::TimePicker*>(f.editor)) {
            if (!t->isEmpty() && t->time() != 0)
                v = two(t->time() / 100) + ":" + two(t->time() % 100);
        } else if (auto* cb = dynamic_cast<web::ComboBox*>(f.editor); cb && f.type == ftCheck) {
            v = cb->itemIndex() == 1 ? "True" : cb->itemIndex() == 2 ? "False" : "";
        } else if (auto* cb = dynamic_cast<web::ComboBox*>(f.editor)) {
            v = cb->text();
        } else if (auto* e = dynamic_cast<web::Edit*>(f.editor)) {
            v = e->text();
        }
        if (!Trim(v).empty())
            c.customValues.emplace_back(f.id, v);
    }
    if (cbLastModify->checked() && !xLastModify->isEmpty())
        c.lastModify = xLastModify->date();
    if (cbCheckIn->checked() && !xCheckindate->isEmpty())
        c.checkInDate = xCheckindate->date();
    c.status = lbStatus->itemIndex() == 1 ? 0 : lbStatus->itemIndex() == 2 ? 1 : -1;
    c.locked = lbLocked->itemIndex() == 1 ? 1 : lbLocked->itemIndex() == 2 ? 0 : -1;
    return c;
}

void TDocSearchFrame::Search()
{
    SessionContext& m = CurrentSession();
    const TDocSearchSql q = BuildDocSearch(Criteria(), m.LoginUserInfo.User_id,
                                           m.LoginUserInfo.Parent_ID, m.Conn.engine());
    if (!rows_) {
        rows_ = std::make_unique<web::QueryRowSource>(m.Conn);
        const bool ar = arabic();
        rows_->derive("bLocked", [](const web::QueryRowSource::Row& r) {
            return intOf(r.value("Locked")) != 0 ? std::string("√") : std::string("X");
        });
        rows_->derive("DocStatus", [ar](const web::QueryRowSource::Row& r) {
            return intOf(r.value("Status_id")) > 0 ? txt::CheckedOut.pick(ar)
                                                  : txt::Archived.pick(ar);
        });
        rows_->derive("Status_datestr", [](const web::QueryRowSource::Row& r) {
            std::string s;
            if (const int d = intOf(r.value("Status_date")); d > 0)
                FormatIntDate(d, s);
            return s;
        });
    }
    rows_->setQuery(q.columns, q.from, q.where, q.params, q.key);
    for (const char* f : {"Doc_name", "Doc_ver", "Class_name", "Remarks"})
        rows_->allowSort(f, std::string(f == std::string("Class_name") ? "cl." : "s.") + f);
    rows_->allowSort("Caption", "f.Caption");
    G->setSource(rows_.get());
    G->refresh();
    const int n = rows_->rowCount();
    xRecordCount->setCaption(Text(txt::Found.ar + std::to_string(n),
                                  txt::Found.en + std::to_string(n)));
    if (n > 0)
        G->setRowIndex(0);
}

void TDocSearchFrame::SearchClear()
{
    if (rows_) {
        G->setSource(static_cast<web::RowSource*>(nullptr));
        rows_.reset();
        G->refresh();
    }
    xKeyword->setText("");
    xDocName->setText("");
    SetFolder(0, "");
    SetClass(0, "");
    xRecordCount->setCaption(Text(""));
    xDocName->setFocus();
}

bool TDocSearchFrame::currentRow(int& row)
{
    if (!rows_)
        return false;
    row = G->rowIndex();
    return row >= 0 && row < rows_->rowCount();
}

int TDocSearchFrame::CurrentDocId()
{
    int row = 0;
    return currentRow(row) ? intOf(rows_->value(row, "Doc_id")) : 0;
}

void TDocSearchFrame::btnHistoryClick()
{
    int row = 0;
    if (!currentRow(row))
        return;
    if (intOf(rows_->value(row, "Locked")) == 1)
        throw platform::UserError(txt::DocLocked.ar, txt::DocLocked.en);
    if (auto& show = archive::Dialogs().ShowDocHistory)
        show(intOf(rows_->value(row, "Doc_id")));
}

void TDocSearchFrame::btndocProperityClick()
{
    int row = 0;
    if (!currentRow(row))
        return;
    if (intOf(rows_->value(row, "Locked")) == 1)
        throw platform::UserError(txt::DocLocked.ar, txt::DocLocked.en);
    const auto text = [&](const char* f) {
        const auto v = rows_->value(row, f);
        return v.isNullOrEmpty() ? std::string() : v.toString();
    };
    const auto t = rows_->value(row, "Treatment_id");
    if (auto& show = archive::Dialogs().ShowDocProp)
        show(
            [this](int result) {
                // A saved change may move the document in or out of the results.
                if (result == web::mrOk && rows_) {
                    rows_->reload();
                    G->refresh();
                }
            },
            intOf(rows_->value(row, "Doc_id")), intOf(rows_->value(row, "Folder_id")),
            t.isNullOrEmpty() ? TCurrencyId(0) : TCurrencyId(t.toInt64()),
            text("Doc_path"), text("Doc_name"));
}

void TDocSearchFrame::btnPviewClick()
{
    int row = 0;
    if (!currentRow(row))
        return;
    if (!CurrentSession().LoginUserInfo.secDoc.CanCheck)
        RaiseErrorMsg(pick(txt::NoPreviewRight));
    if (intOf(rows_->value(row, "Status_id")) > 0)
        return;
    if (intOf(rows_->value(row, "Locked")) == 1)
        throw platform::UserError(txt::DocLocked.ar, txt::DocLocked.en);
    const auto name = rows_->value(row, "Doc_name");
    if (auto& show = archive::Dialogs().ShowDocPreview)
        show(intOf(rows_->value(row, "Folder_id")), intOf(rows_->value(row, "Doc_id")),
             name.isNullOrEmpty() ? std::string() : name.toString());
}

namespace {

void openSearch(const char* screenKey, TClassGenCallback callBack)
{
    if (!GetScreenPermission(screenKey, "Open"))
        RaiseErrorMsg(pick(txt::NoRight));
    ShowClassGenForm(std::move(callBack), TDocSearchFrame::kClassName);
    if (auto* host = web::Session::current().findForm(TClassGenForm::kFormName))
        host->setCaption(txt::Caption);
}

} // namespace

void ShowDocSearch()
{
    openSearch("Doc_Search", {});
}

void ShowDocFind(std::function<void(int, int)> callBack)
{
    openSearch("Doc_Find", [cb = std::move(callBack)](TClassGenForm& host, int result) {
        auto* frame = dynamic_cast<TDocSearchFrame*>(host.Frame);
        const int docId = frame ? frame->CurrentDocId() : 0;
        if (cb)
            cb(result, docId);
    });
}

namespace {
const bool registered = [] {
    web::registerFrameClass<TDocSearchFrame>(TDocSearchFrame::kClassName);
    archive::Dialogs().ShowDocSearch = ShowDocSearch;
    return true;
}();
} // namespace
