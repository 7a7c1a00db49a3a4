#include "security/TUserLog.h"

#include "common/AppTexts.h"
#include "common/DecorateForm.h"
#include "common/Permissions.h"
#include "common/ReportLoading.h"
#include "common/SessionData.h"
#include "common/TAskForRangeF.h"
#include "common/TTUniFormCalendar.h"
#include "library/LibUtils.h"
#include "library/ReportDataset.h"
#include "library/Tx60ADODataSet.h"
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
#include "common/TDataFrTools.h"
#include "session/SessionContext.h"

#include <string>

using namespace platform::web;
namespace db = platform::db;

namespace {

constexpr const char* kScreenKey = "User_Log";

const char* const kSelect =
    "Select [secLog].[Log_date], [secLog].[Log_time], [secLog].[User_id], [secLog].[OP_Remarks], "
    "secUsers.User_name From [secLog] inner join secUsers on  ( SecLog.User_Id=secUsers.User_ID)";

const char* const kColumns[] = {"Log_date", "Log_time", "User_id", "OP_Remarks", "User_name"};

int printerIndex()
{
    try {
        return std::stoi(ReadIniValue("GenSetting", "DPrinterIndex", -1));
    } catch (const std::exception&) {
        return -1;
    }
}

} // namespace

TUserLog::TUserLog(Session& session) : Form(session, kFormName), Fx("Fx", kFormName)
{
    Fx.LoadItems({{1, "في الأرشيف", "In Archive"}, {2, "مسحوب", "Checked out"}});
    setCaption("سجل مستخدم", "User Log");
    setBounds(0, 0, 720, 480);

    db = std::make_unique<Tx60ADODataSet>(nullptr, this, "db");
    db->_AllowAdd = db->_AllowDel = db->_AllowEdit = false;
    dsLog = std::make_unique<DataSource>(db.get());

    ToolBar = new Panel(this, "ToolBar");
    ToolBar->setAlign(Align::Top);
    ToolBar->setHeight(36);
    btnOk = new Button(ToolBar, "btnOk", Text("موافق", "Ok"));
    btnOk->setBounds(8, 4, 90, 28);
    btnClearLog = new Button(ToolBar, "btnClearLog", Text("حذف سجل مستخدم", "Clear Log"));
    btnClearLog->setBounds(104, 4, 130, 28);
    btnPRint = new Button(ToolBar, "btnPRint", Text("طباعة", "Print"));
    btnPRint->setBounds(240, 4, 90, 28);

    pnlHeader = new Panel(this, "pnlHeader");
    pnlHeader->setAlign(Align::Top);
    pnlHeader->setHeight(72);
    imgLogo = new Image(pnlHeader, "imgLogo");
    imgLogo->setBounds(8, 4, 64, 64);
    lbUserName = new Label(pnlHeader, "lbUserName", Text("اسم المستخدم : ", "User Name :"));
    lbUserName->setBounds(84, 8, 110, 20);
    xUser_name = new DBText(pnlHeader, "xUser_name");
    xUser_name->setBounds(198, 8, 240, 20);
    xUser_name->setDataSource(dsLog.get());
    xUser_name->setDataField("User_name");

    lblFrom = new Label(pnlHeader, "lblFrom", Text("من :", "From"));
    lblFrom->setBounds(84, 40, 40, 20);
    xDateFrom = new Edit(pnlHeader, "xDateFrom");
    xDateFrom->setBounds(128, 38, 100, 24);
    xDateFrom->setReadOnly(true);
    btnDateFrom = new Button(pnlHeader, "btnDateFrom", Text("..."));
    btnDateFrom->setBounds(230, 38, 28, 24);
    lblTo = new Label(pnlHeader, "lblTo", Text("إلى", "To"));
    lblTo->setBounds(270, 40, 40, 20);
    xDateTo = new Edit(pnlHeader, "xDateTo");
    xDateTo->setBounds(314, 38, 100, 24);
    xDateTo->setReadOnly(true);
    BtnDateTo = new Button(pnlHeader, "BtnDateTo", Text("..."));
    BtnDateTo->setBounds(416, 38, 28, 24);
    btnSearch = new Button(pnlHeader, "btnSearch", Text("بحث", "Search"));
    btnSearch->setBounds(456, 38, 90, 24);
    btnSearch->setHint(Text("البحث في فترة محددة", "Search in specific period "));

    G = new Grid(this, "G");
    G->setAlign(Align::Client);
    G->setReadOnly(true);
    // Rows are read by position from the dataset: the browser only ever gets a window of them.
    G->setSource(std::make_unique<DatasetRowSource>(db.get()));
    std::vector<GridColumn> cols;
    for (const char* name : kColumns) {
        GridColumn c;
        c.field = name;
        c.title = Text(name);
        if (std::string(name) == "OP_Remarks")
            c.width = 260;
        cols.push_back(std::move(c));
    }
    G->setColumns(std::move(cols));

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
        if (LoadReport(*Rep, "UserLog", printerIndex())) {
            Rep->addDataset(std::make_unique<ReportDataset>("frxDBDataset1", *db));
            Rep->prepare();
            DataFrTools().MyFrxShow(*Rep);
        }
    } catch (const std::exception&) {
        // a report that cannot be made prints nothing; the screen stays usable
    }
    db->enableControls();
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
