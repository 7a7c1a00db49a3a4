#include "security/TUserLog.h"

#include "common/AppTexts.h"
#include "common/DecorateForm.h"
#include "common/Permissions.h"
#include "common/ReportFormat.h"
#include "common/ReportLoading.h"
#include "common/ScreenKit.h"
#include "common/SessionData.h"
#include "common/TAskForRangeF.h"
#include "common/TDataFrTools.h"
#include "common/TTUniFormCalendar.h"
#include "library/LibUtils.h"
#include "library/ReportDataset.h"
#include "library/Tx11AdoConnection.h"
#include "library/Tx60ADODataSet.h"
#include "platform/report/MemoryRowSource.h"
#include "platform/report/Report.h"
#include "platform/web/Button.h"
#include "platform/web/DBText.h"
#include "platform/web/DataSource.h"
#include "platform/web/DatasetRowSource.h"
#include "platform/web/Edit.h"
#include "platform/web/Grid.h"
#include "platform/web/Image.h"
#include "platform/web/Label.h"
#include "platform/web/Panel.h"
#include "platform/web/Session.h"
#include "security/TUserSecurity.h"
#include "session/SessionContext.h"

#include <algorithm>
#include <string>

using namespace platform::web;
namespace db = platform::db;

namespace {

constexpr const char* kScreenKey = "User_Log";

const char* const kSelect =
    "Select [secLog].[Log_date], [secLog].[Log_time], [secLog].[User_id], [secLog].[OP_Remarks], "
    "secUsers.User_name From [secLog] inner join secUsers on  ( SecLog.User_Id=secUsers.User_ID)";

const GridColumn kColumns[] = {
    {.field = "Log_date", .title = Text("التاريخ", "Date"), .width = 110},
    {.field = "Log_time", .title = Text("الوقت", "Time"), .width = 90},
    {.field = "User_id", .title = Text("رقم المستخدم", "User number"), .width = 130},
    {.field = "OP_Remarks", .title = Text("العملية", "Operation"), .width = 260},
    {.field = "User_name", .title = Text("اسم المستخدم", "User name"), .width = 150},
};

} // namespace

TUserLog::TUserLog(Session& session) : Form(session, kFormName), Fx("Fx", kFormName)
{
    Fx.LoadItems({{1, "في الأرشيف", "In Archive"}, {2, "مسحوب", "Checked out"}});
    setCaption("سجل مستخدم", "User Log");
    setBounds(0, 0, 760, 480);

    db = std::make_unique<Tx60ADODataSet>(nullptr, this, "db");
    db->_AllowAdd = db->_AllowDel = db->_AllowEdit = false;
    dsLog = std::make_unique<DataSource>(db.get());

    // The bar along the bottom: printing and clearing at the start, Ok (primary) at the end.
    ToolBar = new Panel(this, "ToolBar");
    ToolBar->setAlign(Align::Bottom);
    ToolBar->setChildLayout(ChildLayout::Flow, 8);
    const auto barButton = [this](const char* name, Text caption, const char* glyph) {
        auto* b = new Button(ToolBar, name, std::move(caption));
        b->setWidth(std::max(96, kit::TextWidth(b->captionText()) + 48));
        b->setGlyph(glyph);
        return b;
    };
    btnPRint = barButton("btnPRint", Text("طباعة", "Print"), "print");
    btnClearLog = barButton("btnClearLog", Text("حذف سجل مستخدم", "Clear Log"), "delete");
    btnOk = barButton("btnOk", Text("موافق", "Ok"), "ok");
    btnOk->setAlign(Align::Right);
    btnOk->setDefault(true);

    // Whose log, and the period: the user's picture beside two lines that flow.
    pnlHeader = new Panel(this, "pnlHeader");
    pnlHeader->setAlign(Align::Top);
    pnlHeader->setChildLayout(ChildLayout::Flow, 8);
    imgLogo = new Image(pnlHeader, "imgLogo");
    imgLogo->setWidth(64);
    imgLogo->setHeight(64);
    auto* fields = new Panel(pnlHeader, "pnlFields");
    fields->setAlign(Align::Client);
    fields->setChildLayout(ChildLayout::Flow, 0);
    const auto line = [fields] {
        auto* p = new Panel(fields, {});
        p->setChildLayout(ChildLayout::Flow, 4);
        p->setWidth(kit::kWholeLine);
        return p;
    };
    Panel* who = line();
    lbUserName = new Label(who, "lbUserName", Text("اسم المستخدم :", "User Name :"));
    xUser_name = new DBText(who, "xUser_name");
    xUser_name->setAlign(Align::Client);
    xUser_name->setDataSource(dsLog.get());
    xUser_name->setDataField("User_name");

    Panel* period = line();
    const Text pickDate{"اختيار التاريخ", "Choose the date"};
    lblFrom = new Label(period, "lblFrom", Text("من :", "From"));
    xDateFrom = new Edit(period, "xDateFrom");
    xDateFrom->setWidth(120);
    xDateFrom->setReadOnly(true);
    xDateFrom->setHint(Text("من تاريخ", "From date"));
    btnDateFrom = new Button(period, "btnDateFrom", Text());
    btnDateFrom->setGlyph("calendar");
    btnDateFrom->setWidth(40);
    btnDateFrom->setHint(pickDate);
    lblTo = new Label(period, "lblTo", Text("إلى", "To"));
    xDateTo = new Edit(period, "xDateTo");
    xDateTo->setWidth(120);
    xDateTo->setReadOnly(true);
    xDateTo->setHint(Text("إلى تاريخ", "To date"));
    BtnDateTo = new Button(period, "BtnDateTo", Text());
    BtnDateTo->setGlyph("calendar");
    BtnDateTo->setWidth(40);
    BtnDateTo->setHint(pickDate);
    btnSearch = new Button(period, "btnSearch", Text("بحث", "Search"));
    btnSearch->setGlyph("search");
    btnSearch->setWidth(std::max(96, kit::TextWidth(btnSearch->captionText()) + 48));
    btnSearch->setHint(Text("البحث في فترة محددة", "Search in specific period "));

    G = new Grid(this, "G");
    G->setAlign(Align::Client);
    G->setReadOnly(true);
    G->setEmptyText(kit::texts::NoRecords);
    // Rows are read by position from the dataset: the browser only ever gets a window of them.
    G->setSource(std::make_unique<DatasetRowSource>(db.get()));
    G->setColumns({std::begin(kColumns), std::end(kColumns)});

    for (Button* b : {btnOk, btnClearLog, btnPRint, btnDateFrom, BtnDateTo, btnSearch})
        b->onClick = [this, b] { Button_Click(b); };
    xDateFrom->onKeyDown = [this](Key& k) { DateKey(k, true); };
    xDateTo->onKeyDown = [this](Key& k) { DateKey(k, false); };

    setKeyPreview(true);
    onKeyDown = [this](Key& k) {
        if (k.key == "Escape" && !k.shift && !k.ctrl && !k.alt) {
            k.handled = true;
            close(mrCancel);
        }
    };

    DecorateForm(this, bsSizeable, fsNormal, poScreenCenter, {&Fx});
    if (CurrentSession().LoginUserInfo.User_id == 0)
        close();
}

TUserLog::~TUserLog()
{
    // The grid and the data label hold the dataset; let them go first.
    G->setSource(static_cast<RowSource*>(nullptr));
    xUser_name->setDataSource(nullptr);
}

void TUserLog::Button_Click(Button* Sender)
{
    if (Sender == btnOk) {
        db->close();
        close(mrOk);
    } else if (Sender == btnClearLog) {
        ClearLog();
    } else if (Sender == btnPRint) {
        Print();
    } else if (Sender == btnDateFrom) {
        PickDate(true);
    } else if (Sender == BtnDateTo) {
        PickDate(false);
    } else if (Sender == btnSearch) {
        Search();
    }
}

void TUserLog::PickDate(bool from)
{
    ShowFormCalendar(
        [this, from](TTUniFormCalendar& f, int result) {
            if (result != mrOk || f.SelectedDate == 0)
                return;
            (from ? DateFrom : DateTo) = f.SelectedDate;
            (from ? xDateFrom : xDateTo)->setText(std::to_string(f.SelectedDate));
        },
        false, 0);
}

void TUserLog::DateKey(Key& k, bool from)
{
    if (k.key != "Backspace")
        return;
    k.handled = true;
    (from ? DateFrom : DateTo) = 0;
    (from ? xDateFrom : xDateTo)->setText("");
}

void TUserLog::Search()
{
    db->close();
    G->refresh();
    // Every filter value is bound, never written into the statement.
    std::string where = "([secLog].[User_id] = ?)";
    db::Params params{db::Variant(UserId)};
    if (!Trim(xDateFrom->text()).empty()) {
        where += " and ([secLog].[Log_date] >= ?)";
        params.push_back(db::Variant(DateFrom));
    }
    if (!Trim(xDateTo->text()).empty()) {
        where += " and ([secLog].[Log_date] <= ?)";
        params.push_back(db::Variant(DateTo));
    }
    db->setParams(std::move(params));
    OpenQueryWhere(this, *db, "UserLog", kSelect, where, true);
    G->refresh();
    if (db->active() && !db->isEmpty())
        G->setRowIndex(0);
}

void TUserLog::ClearLog()
{
    if (!GetScreenPermission(kScreenKey, "Delete"))
        RaiseErrorMsg(ChooseText("ليس لديك الصلاحية لعمل هذه الوظيفة",
                                 "You do not have permission to do this task"),
                      this);
    const int user = UserId;
    ShowAskForRange([this, user](TAskForRangeF& f, int result) {
        if (result != mrOk)
            return;
        SessionContext& m = CurrentSession();
        std::shared_ptr<TUserSecurity> sec = m.UserSecurity;
        if (!sec)
            sec = std::make_shared<TUserSecurity>(m.Conn);
        // A delete the database refused must not pass for a cleared log.
        if (!sec->CLearUserLog(m.Conn, user, f.RangeFrom, f.RangeTo))
            ShowErrorMsg(this, sec->ErrorMessage());
    });
}

void TUserLog::Print()
{
    db->disableControls();
    try {
        Rep = std::make_unique<platform::report::Report>();
        // "UserLog.fr3" reads right to left in Arabic; "eUserLog.fr3" is the English layout.
        if (LoadReport(*Rep, ChooseText("", "e") + "UserLog", IniPrinterIndex())) {
            Rep->setVariable("UserName", ReportTextValue(accountName()));
            Rep->setVariable("DateFrom", std::to_string(DateFrom));
            Rep->setVariable("DateTo", std::to_string(DateTo));
            if (db->active()) {
                Rep->addDataset(std::make_unique<ReportDataset>("frxDBDataset1", *db));
            } else {
                // Nothing listed yet: the header over no rows, not a report that cannot be made.
                std::vector<std::string> fields;
                for (const GridColumn& col : kColumns)
                    fields.push_back(col.field);
                Rep->addDataset(std::make_unique<platform::report::MemoryRowSource>(
                    "frxDBDataset1", std::move(fields)));
            }
            Rep->prepare();
            DataFrTools().MyFrxShow(*Rep);
        }
    } catch (const std::exception&) {
        // a report that cannot be made prints nothing; the screen stays usable
    }
    db->enableControls();
}

std::string TUserLog::accountName()
{
    SessionContext& m = CurrentSession();
    const db::Variant name =
        m.Conn.DLookup("[secUsers]", "[User_name]", "[User_id] = ?", {db::Variant(UserId)});
    return name.isNumeric() ? std::string() : name.toString(); // the number 0: no such row
}

TUserLog& UserLog()
{
    Session& s = Session::current();
    if (auto* f = dynamic_cast<TUserLog*>(s.findForm(TUserLog::kFormName)); f && !f->closed())
        return *f;
    return *s.create<TUserLog>();
}

void ShowUserLog(int UserId)
{
    if (!GetScreenPermission(kScreenKey, "Open"))
        return;
    TUserLog& f = UserLog();
    if (f.closed())
        return; // nobody logged in: the viewer closed itself
    f.UserId = UserId;
    f.showModal();
}
