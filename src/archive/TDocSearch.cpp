#include "archive/TDocSearch.h"

#include "archive/DocDialogs.h"
#include "common/AppTexts.h"
#include "common/DecorateForm.h"
#include "common/Permissions.h"
#include "common/ScreenKit.h"
#include "common/SearchKit.h"
#include "common/TClassGenForm.h"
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
#include "session/SessionContext.h"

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
const Text LastModify{"تاريخ آخر تعديل", "Last modification date"};
const Text CheckIn{"تاريخ الإدخال", "Check in date"};
const Text Search{"بحث", "Search"};
const Text Clear{"مسح البحث", "Search Clear"};
const Text History{"تاريخ الوثيقة", "Document history"};
const Text Properties{"خصائص الوثيقة", "Document properity"};
const Text Preview{"معاينة الوثيقة", "Preview document"};
const Text Found{"عدد الوثائق: ", "Documents found: "};
const Text Archived{"فى الأرشيف", "Archived"};
const Text CheckedOut{"خارج الأرشيف", "Checked out"};
const Text NoResults{"لا توجد وثائق", "No documents"};
const Text DocLocked{"هذا المستند مغلق", "This document is locked"};
const Text NoPreviewRight{"عفوا ليس لديك الصلاحية لتنفيذ هذه المهمة",
                          "You have no permission to do this job"};
const Text NoRight{"ليس لديك الصلاحية لعمل هذه الوظيفة",
                   "You do not have permission to do this task"};
} // namespace txt

const std::vector<searchkit::Column> kCols = {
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

bool arabic()
{
    return web::Session::current().arabic();
}

std::string pick(const Text& t)
{
    return t.pick(arabic());
}

int intOf(const platform::db::Variant& v)
{
    return v.isNullOrEmpty() ? 0 : static_cast<int>(v.toInt64());
}

} // namespace

TDocSearchFrame::TDocSearchFrame(web::Control* parent, std::string name)
    : SearchFrame(parent, std::move(name))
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
    addFolderAndClass(rows, txt::Folder, txt::Class);
    const searchkit::StatusAndLock statusAndLock = searchkit::AddStatusAndLock(rows);
    lbStatus = statusAndLock.status;
    lbLocked = statusAndLock.locked;
    std::tie(cbLastModify, xLastModify) =
        searchkit::AddDayRow(rows, txt::LastModify, "cbLastModify", "xLastModify");
    std::tie(cbCheckIn, xCheckindate) =
        searchkit::AddDayRow(rows, txt::CheckIn, "cbCheckIn", "xCheckindate");

    addClassFieldsBox(top);

    auto* actions = new web::Panel(top, "pnlActions");
    actions->setWidth(kit::kWholeLine);
    actions->setChildLayout(web::ChildLayout::Flow, 6);
    btnSearch = searchkit::AddButton(actions, "btnSearch", txt::Search);
    btnClear = searchkit::AddButton(actions, "btnClear", txt::Clear);
    btnHistory = searchkit::AddButton(actions, "btnHistory", txt::History);
    btndocProperity = searchkit::AddButton(actions, "btndocProperity", txt::Properties);
    btnPview = searchkit::AddButton(actions, "btnPview", txt::Preview);
    xRecordCount = new web::Label(actions, "xRecordCount");
    xRecordCount->setWidth(200);

    G = searchkit::AddResultsGrid(this, kCols, txt::NoResults);

    btnSearch->onClick = [this] { Search(); };
    btnClear->onClick = [this] { SearchClear(); };
    btnHistory->onClick = [this] { btnHistoryClick(); };
    btndocProperity->onClick = [this] { btndocProperityClick(); };
    btnPview->onClick = [this] { btnPviewClick(); };
    G->onDblClickRow = [this](int) { btnPviewClick(); };
    DecorateFrame(this);
}

TDocSearchCriteria TDocSearchFrame::Criteria() const
{
    TDocSearchCriteria c;
    c.keywords = xKeyword->text();
    c.folderId = FolderId;
    c.docName = xDocName->text();
    c.classId = ClassId;
    c.customValues = customValues();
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
    dropResults();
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
