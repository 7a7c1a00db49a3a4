#include "archive/TDocHistory.h"

#include "archive/DocDialogs.h"
#include "common/AppTexts.h"
#include "common/DecorateForm.h"
#include "common/FileNames.h"
#include "common/Permissions.h"
#include "common/ReportLoading.h"
#include "common/ScreenKit.h"
#include "common/SessionData.h"
#include "common/TDataFrTools.h"
#include "common/TextUtils.h"
#include "common/detail/SessionAccess.h"
#include "library/Tx11AdoConnection.h"
#include "platform/db/QueryResult.h"
#include "platform/report/MemoryRowSource.h"
#include "platform/report/Report.h"
#include "platform/web/Button.h"
#include "platform/web/Grid.h"
#include "platform/web/Label.h"
#include "platform/web/Panel.h"
#include "platform/web/Session.h"
#include "platform/web/VectorRowSource.h"
#include "session/SessionContext.h"

namespace web = platform::web;
namespace rep = platform::report;
using web::Text;

namespace {

namespace txt {
const Text Caption{"تاريخ الوثيقة", "Document History"};
const Text FileName{"اسم الملف:", "Filename:"};
const Text Folder{"المجلد :", "Folder :"};
const Text Class{"التصنيف :", "Class :"};
const Text Status{"الحالة :", "Status :"};
const Text CurrentVer{"الإصدار الحالي :", "Current Ver :"};
const Text Remark{"ملاحظة :", "Remark :"};
const Text InArchive{"فى الارشيف", "In Archive"};
const Text CheckedOut{"خارج الارشيف", "Checked out"};
const Text Print{"طباعة", "Print"};
const Text Versions{"لا توجد إصدارات", "No versions"};
const Text Transitions{"لا توجد انتقالات", "No transitions"};
const Text NoRight{"ليس لديك الصلاحية لعمل هذه الوظيفة", "You do not have permission to do this task"};
} // namespace txt

const web::GridColumn kVersionCols[] = {
    {.field = "TrDatestr", .title = Text("تاريخ الإدخال", "Date in"), .width = 100},
    {.field = "TrTimestr", .title = Text("وقت الإدخال", "Time In"), .width = 80},
    {.field = "Doc_ver", .title = Text("الإصدار", "Version"), .width = 70},
    {.field = "Remarks", .title = Text("العملية", "Operation"), .width = 170},
    {.field = "User_name", .title = Text("اسم المستخدم", "User name"), .width = 120},
    {.field = "SizeDB", .title = Text("حجم المستند", "Doc size"), .width = 90},
    {.field = "VerCaption", .title = Text("مجلد الإصدار", "Ver Folder "), .width = 120},
};
const web::GridColumn kTransitionCols[] = {
    {.field = "TrTimestr", .title = Text("وقت الانتقال", "Transition Time"), .width = 110},
    {.field = "TrDatestr", .title = Text("تاريخ الانتقال", "Transition Date"), .width = 110},
    {.field = "Doc_ver", .title = Text("الإصدار", "Version"), .width = 70},
    {.field = "Trans_Order", .title = Text("ترتيب الانتقال", "Trans Order"), .width = 100},
    {.field = "Description", .title = Text("الوصف", "Description"), .width = 170},
    {.field = "User_name", .title = Text("اسم المستخدم", "User name"), .width = 120},
    {.field = "DestinationState", .title = Text("الحالة", "State"), .width = 120},
};

const char* const kVersionsSql =
    "Select v.Doc_ver, v.Date_in, v.Time_In, v.Remarks, u.User_name, v.Doc_size, "
    "f1.Caption As VerCaption, s.Doc_name, f.Caption, c.Class_name, s.Status_id, "
    "s.Doc_ver As CurrentVer, s.Remarks As GenRemark "
    "From Doc_Ver v Inner Join Doc_Store s On s.Doc_id = v.Doc_id "
    "Left Join Classes c On c.Class_id = s.Class_id "
    "Left Join secUsers u On u.User_id = v.User_id "
    "Left Join Folders f On f.Folder_id = s.Folder_id "
    "Left Join Folders f1 On f1.Folder_id = v.Folder_ID "
    "Where v.Doc_id = ? Order By v.Doc_ver";
const char* const kTransitionsSql =
    "Select t.TransitionTime, t.TransitionDate, s.Doc_ver, t.Trans_Order, t.Description, "
    "u.User_name, t.DestinationState From DocumentTransitionHistory t "
    "Inner Join secUsers u On u.User_id = t.User_ID Inner Join Doc_Store s On s.Doc_id = t.Doc_Id "
    "Where t.Doc_Id = ? Order By t.Trans_Order Desc";

std::string text(const platform::db::QueryResult& r, std::size_t row, int col)
{
    const auto& v = r.value(row, col);
    return v.isNullOrEmpty() ? std::string() : v.toString();
}
int number(const platform::db::QueryResult& r, std::size_t row, int col)
{
    const auto& v = r.value(row, col);
    return v.isNullOrEmpty() ? 0 : v.toInt();
}
web::Grid* makeGrid(web::Control* parent, const char* name, const web::GridColumn* cols,
                    std::size_t n, web::VectorRowSource*& rows, const Text& empty)
{
    auto* g = new web::Grid(parent, name);
    std::vector<std::string> fields;
    for (std::size_t i = 0; i < n; ++i)
        fields.push_back(cols[i].field);
    auto src = std::make_unique<web::VectorRowSource>(fields);
    rows = src.get();
    g->setSource(std::move(src));
    for (std::size_t i = 0; i < n; ++i)
        g->addColumn(cols[i].field, cols[i].title,
                     std::max(cols[i].width, kit::TextWidth(cols[i].title) + 16));
    g->setEmptyText(empty);
    return g;
}

} // namespace

TDocHistory::TDocHistory(web::Session& session) : Form(session, kFormName)
{
    setCaption(txt::Caption);
    setWidth(860);
    setHeight(600);
    new kit::CaptionFrame(this, "pnlCaption", txt::Caption);
    kit::ButtonBar* bar = new kit::ButtonBar(this);
    btnOk = bar->addPrimary("btnOk");
    btnOk->onClick = [this] { close(); };
    btnPrint = bar->add("btnPrint", txt::Print);
    btnPrint->onClick = [this] { Print(); };
    setKeyPreview(true);

    auto* head = new web::Panel(this, "pnlHead");
    head->setAlign(web::Align::Top);
    head->setChildLayout(web::ChildLayout::Flow, 4);
    auto* rows = new kit::FieldRows(head, "pnlFields");
    rows->setWidth(kit::kWholeLine);
    auto field = [&](const Text& caption, const char* name) {
        web::Panel* row = rows->addRow(caption, std::string("lbl") + name);
        auto* l = new web::Label(row, name);
        l->setAlign(web::Align::Client);
        return l;
    };
    xDocName = field(txt::FileName, "xDocName");
    xCaption = field(txt::Folder, "xCaption");
    xClassName = field(txt::Class, "xClassName");
    xStatus = field(txt::Status, "xStatus");
    xCurrentVer = field(txt::CurrentVer, "xCurrentVer");
    xRemark = field(txt::Remark, "xRemark");

    G = makeGrid(this, "G", kTransitionCols, std::size(kTransitionCols), transitions_,
                 txt::Transitions);
    G->setAlign(web::Align::Bottom);
    G->setHeight(160);
    G2 = makeGrid(this, "G2", kVersionCols, std::size(kVersionCols), versions_, txt::Versions);
    G2->setAlign(web::Align::Client);

    DecorateForm(this, bsSizeable, fsNormal, poScreenCenter, {});
    if (common::detail::loggedInUserId(session) == 0)
        close();
}

TDocHistory::~TDocHistory() = default;

void TDocHistory::Open()
{
    const bool ar = session().arabic();
    Tx11AdoConnection& conn = CurrentSession().Conn;
    auto v = conn.query(kVersionsSql, {DocId});
    versions_->clear();
    reportRows_ = std::make_unique<rep::MemoryRowSource>(
        "frxDBDataset1",
        std::vector<std::string>{"Doc_ver", "Date_in", "Time_In", "Remarks", "User_name",
                                 "SizeDB", "VerCaption", "Doc_name", "Caption", "Class_name",
                                 "Status", "CurrentVer"});
    std::string status;
    for (std::size_t i = 0; i < v.rowCount(); ++i) {
        const int st = number(v, i, 10);
        status = st == 0 ? txt::InArchive.pick(ar) : st == 1 ? txt::CheckedOut.pick(ar) : "";
        std::vector<std::string> cells{FormatIntDate(number(v, i, 1)),
                                       IntTimeToText(number(v, i, 2)),
                                       std::to_string(number(v, i, 0)),
                                       text(v, i, 3),
                                       text(v, i, 4),
                                       FileSizeText(static_cast<double>(number(v, i, 5))),
                                       text(v, i, 6)};
        versions_->addRow(cells);
        // The report formats dates and times itself (DateText, TimeText): it gets the numbers.
        reportRows_->addRow({rep::Value::ofText(cells[2]),
                             rep::Value::ofNumber(number(v, i, 1)),
                             rep::Value::ofNumber(number(v, i, 2)),
                             rep::Value::ofText(cells[3]), rep::Value::ofText(cells[4]), rep::Value::ofText(cells[5]),
                             rep::Value::ofText(cells[6]), rep::Value::ofText(text(v, i, 7)),
                             rep::Value::ofText(text(v, i, 8)), rep::Value::ofText(text(v, i, 9)),
                             rep::Value::ofText(status), rep::Value::ofText(std::to_string(number(v, i, 11)))});
    }
    G2->refresh();
    const std::size_t last = v.rowCount() ? v.rowCount() - 1 : 0;
    const bool any = v.rowCount() > 0;
    xDocName->setCaption(Text(any ? text(v, last, 7) : ""));
    xCaption->setCaption(Text(any ? text(v, last, 8) : ""));
    xClassName->setCaption(Text(any ? text(v, last, 9) : ""));
    xStatus->setCaption(Text(any ? status : ""));
    xCurrentVer->setCaption(Text(any ? std::to_string(number(v, last, 11)) : ""));
    xRemark->setCaption(Text(any ? text(v, last, 12) : ""));

    auto t = conn.query(kTransitionsSql, {DocId});
    transitions_->clear();
    for (std::size_t i = 0; i < t.rowCount(); ++i)
        transitions_->addRow({IntTimeToText(number(t, i, 0)), FormatIntDate(number(t, i, 1)),
                              std::to_string(number(t, i, 2)), std::to_string(number(t, i, 3)),
                              text(t, i, 4), text(t, i, 5), text(t, i, 6)});
    G->refresh();
}

bool TDocHistory::Print()
{
    try {
        rep::Report report;
        // "DocHist" is the Arabic layout, "eDocHist" the English one.
        if (!reportRows_ ||
            !LoadReport(report, ChooseText("", "e") + "DocHist", IniPrinterIndex()))
            return false;
        reportRows_->first();
        report.addDataset(*reportRows_);
        report.prepare();
        DataFrTools().MyFrxShow(report);
        return true;
    } catch (const std::exception& e) {
        // A report that cannot be made prints nothing; the screen stays usable.
        web::showException(e);
        return false;
    }
}

void ShowDocHistory(int docId)
{
    web::Session& s = web::Session::current();
    if (auto* open = dynamic_cast<TDocHistory*>(s.findForm(TDocHistory::kFormName));
        open && open->showing()) {
        open->bringToFront();
        return;
    }
    if (!GetScreenPermission("Doc_History", "Open"))
        RaiseErrorMsg(ChooseText(txt::NoRight.ar, txt::NoRight.en));
    auto* f = dynamic_cast<TDocHistory*>(s.findForm(TDocHistory::kFormName));
    if (!f || f->closed())
        f = s.create<TDocHistory>();
    if (f->closed())
        return;
    f->DocId = docId;
    f->Open();
    f->show();
}

namespace {
const bool registered = [] {
    archive::Dialogs().ShowDocHistory = ShowDocHistory;
    return true;
}();
} // namespace
