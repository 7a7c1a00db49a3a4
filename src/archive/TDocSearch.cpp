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

} // namespace

using searchkit::IntOf;
using searchkit::Pick;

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
    addKeywordAndName(rows, txt::Keywords, txt::DocName);
    addFolderAndClass(rows, txt::Folder, txt::Class);
    addStatusAndLock(rows);
    addDays(rows, txt::LastModify, txt::CheckIn);

    addClassFieldsBox(top);

    auto* actions = new web::Panel(top, "pnlActions");
    actions->setWidth(kit::kWholeLine);
    actions->setChildLayout(web::ChildLayout::Flow, 6);
    btnSearch = searchkit::AddButton(actions, "btnSearch", txt::Search);
    btnClear = searchkit::AddButton(actions, "btnClear", txt::Clear);
    btnHistory = searchkit::AddButton(actions, "btnHistory", txt::History);
    btndocProperity = searchkit::AddButton(actions, "btndocProperity", txt::Properties);
    btnPview = searchkit::AddButton(actions, "btnPview", txt::Preview);
    addRecordCount(actions);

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
    c.lastModify = lastModifyDay();
    c.checkInDate = checkInDay();
    c.status = statusChoice();
    c.locked = lockChoice();
    return c;
}

void TDocSearchFrame::Search()
{
    SessionContext& m = CurrentSession();
    const TDocSearchSql q = BuildDocSearch(Criteria(), m.LoginUserInfo.User_id,
                                           m.LoginUserInfo.Parent_ID, m.Conn.engine());
    if (!rows_) {
        const bool ar = web::Session::current().arabic();
        resultRows().derive("DocStatus", [ar](const web::QueryRowSource::Row& r) {
            return IntOf(r.value("Status_id")) > 0 ? txt::CheckedOut.pick(ar)
                                                   : txt::Archived.pick(ar);
        });
    }
    rows_->setQuery(q.columns, q.from, q.where, q.params, q.key);
    for (const char* f : {"Doc_name", "Doc_ver", "Class_name", "Remarks"})
        rows_->allowSort(f, std::string(f == std::string("Class_name") ? "cl." : "s.") + f);
    rows_->allowSort("Caption", "f.Caption");
    showResults(txt::Found);
}

void TDocSearchFrame::SearchClear()
{
    clearSearch();
    xDocName->setFocus();
}

int TDocSearchFrame::CurrentDocId()
{
    int row = 0;
    return currentRow(row) ? IntOf(rows_->value(row, "Doc_id")) : 0;
}

void TDocSearchFrame::btnHistoryClick()
{
    int row = 0;
    if (!currentRow(row))
        return;
    if (IntOf(rows_->value(row, "Locked")) == 1)
        throw platform::UserError(txt::DocLocked.ar, txt::DocLocked.en);
    if (auto& show = archive::Dialogs().ShowDocHistory)
        show(IntOf(rows_->value(row, "Doc_id")));
}

void TDocSearchFrame::btndocProperityClick()
{
    int row = 0;
    if (!currentRow(row))
        return;
    if (IntOf(rows_->value(row, "Locked")) == 1)
        throw platform::UserError(txt::DocLocked.ar, txt::DocLocked.en);
    const auto text = [&](const char* f) {
        const auto v = rows_->value(row, f);
        return v.isNullOrEmpty() ? std::string() : v.toString();
    };
    const auto t = rows_->value(row, "Treatment_id");
    if (auto& show = archive::Dialogs().ShowDocProp)
        show(
            [this](int result) {
                if (result == web::mrOk)
                    reloadResults();
            },
            IntOf(rows_->value(row, "Doc_id")), IntOf(rows_->value(row, "Folder_id")),
            t.isNullOrEmpty() ? TCurrencyId(0) : TCurrencyId(t.toInt64()),
            text("Doc_path"), text("Doc_name"));
}

void TDocSearchFrame::btnPviewClick()
{
    int row = 0;
    if (!currentRow(row))
        return;
    if (!CurrentSession().LoginUserInfo.secDoc.CanCheck)
        RaiseErrorMsg(Pick(txt::NoPreviewRight));
    if (IntOf(rows_->value(row, "Status_id")) > 0)
        return;
    if (IntOf(rows_->value(row, "Locked")) == 1)
        throw platform::UserError(txt::DocLocked.ar, txt::DocLocked.en);
    const auto name = rows_->value(row, "Doc_name");
    if (auto& show = archive::Dialogs().ShowDocPreview)
        show(IntOf(rows_->value(row, "Folder_id")), IntOf(rows_->value(row, "Doc_id")),
             name.isNullOrEmpty() ? std::string() : name.toString());
}

namespace {

void openSearch(const char* screenKey, TClassGenCallback callBack)
{
    if (!GetScreenPermission(screenKey, "Open"))
        RaiseErrorMsg(Pick(txt::NoRight));
    searchkit::ShowInHost(TDocSearchFrame::kClassName, txt::Caption, std::move(callBack));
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
