#include "archive/TNotificationViewEdit.h"

#include "archive/workflow/TNotificationEdit.h"
#include "common/AppTexts.h"
#include "common/AssignmentFilters.h"
#include "common/DecorateForm.h"
#include "common/MainPageScreens.h"
#include "common/Permissions.h"
#include "common/ScreenKit.h"
#include "common/TextUtils.h"
#include "common/TreesAndCombos.h"
#include "common/WorkflowInbox.h"
#include "common/detail/SessionAccess.h"
#include "library/DateTimeUtils.h"
#include "library/IntDates.h"
#include "library/Tx11AdoConnection.h"
#include "platform/base/Error.h"
#include "platform/db/QueryResult.h"
#include "platform/web/Button.h"
#include "platform/web/CheckBox.h"
#include "platform/web/ComboBox.h"
#include "platform/web/Edit.h"
#include "platform/web/Grid.h"
#include "platform/web/PageControl.h"
#include "platform/web/Panel.h"
#include "platform/web/Session.h"
#include "platform/web/TabSheet.h"
#include "platform/web/VectorRowSource.h"
#include "session/SessionContext.h"

#include <algorithm>
#include <sstream>

namespace web = platform::web;
using web::Text;

namespace {

namespace txt {
const Text Caption{"عرض تنبيه ", "Notification View"};
const Text Description{"التنبيهات الموجهة إليك. علّم التنبيه مقروءاً أو تجاهله ليخرج من القائمة.",
                       "The notifications sent to you. Mark one read or ignore it to take it "
                       "off the list."};
const Text PageTreatment{" تنبيهات المعاملات", "Notification Treatment"};
const Text PageGeneral{"تنبيهات عامة ", "General Notification"};
const Text UnderMyManage{"موظفين تحت ادارتى ", "Employee under my manage"};
const Text Employee{"الموظف", "Employee"};
const Text SendNotify{"إرسال تنبيه", "Send Notify"};
const Text Exit{"خروج", "Exit"};
const Text MarkRead{"تم الاطلاع", "Mark Read"};
const Text Ignore{"تجاهل", "Ignore"};
const Text ShowAll{"عرض الكل", "Show All"};
const Text Subject{"الموضوع", "Subject"};
const Text Body{"الرسالة", "Message"};
const Text NoRows{"لا توجد تنبيهات", "No notifications"};
const Text Yes{"نعم", "Yes"};
const Text No{"لا", "No"};
const Text NoRight{"ليس لديك الصلاحية لعمل هذه الوظيفة", "You do not have permission to do this task"};
const Text AllManaged{"جميع الموظفين تحت إدارتي", "All employees under my manage"};
} // namespace txt

struct Col {
    const char* field;
    Text title;
    int width;
};
const Col kTreatmentCols[] = {
    {"Datestr", Text("التاريخ", "Date"), 90},
    {"deptname", Text("من إدارة", "From Dept"), 130},
    {"Treatment_id", Text("رقم المعاملة", "Treatment id"), 90},
    {"treatment_Serial", Text("المسلسل", "Serial"), 90},
    {"Treatment_Name", Text("اسم المعاملة", "Treatment Name"), 160},
    {"From_User_name", Text("من المستخدم", "From user"), 110},
    {"To_User_name", Text("إلى المستخدم", "To User name"), 110},
    {"FlowName", Text("مسار العمل", "Workflow "), 110},
    {"StateName", Text("الحالة", "State"), 110},
    {"Seen", Text("مقروء", "Read"), 60},
    {"InboxIgnore", Text("متجاهل", "Ignore"), 60},
};
const Col kGeneralCols[] = {
    {"Datestr", Text("التاريخ", "Date"), 90},
    {"Doc_Id", Text("رقم المستند", "Doc id"), 80},
    {"Doc_name", Text("اسم المستند", "Doc name"), 180},
    {"From_User_name", Text("من المستخدم", "From User"), 110},
    {"To_User_name", Text("إلى المستخدم", "To User name"), 110},
    {"FlowName", Text("مسار العمل", "Workflow "), 110},
    {"StateName", Text("الحالة", "State"), 110},
    {"Seen", Text("مقروء", "Read"), 60},
    {"InboxIgnore", Text("متجاهل", "Ignore"), 60},
};

// Every listed column, in the order the rows are read (InboxId first).
const char* const kInboxSelect =
    "Select i.InboxId, i.IssueDate, d.Name_a, i.Treatment_id, t.treatment_Serial, "
    "t.Treatment_Name, fu.User_name, tu.User_name, w.FlowName, s.StateName, i.Seen, "
    "i.InboxIgnore, i.Doc_Id, ds.Doc_name, n.Notify_Subject, n.Notify_Message "
    "From WorkflowInbox i "
    "Left Join Notification n On n.Notify_ID = i.Action_Notify_ID "
    "Left Join workflow w On w.flow_ID = i.flow_ID "
    "Left Join workflowStates s On s.flow_ID = i.flow_ID And s.StateID = i.StateID "
    "Left Join Folders f On f.Folder_id = i.Folder_id "
    "Left Join Doc_Store ds On ds.Doc_id = i.Doc_Id "
    "Left Join secUsers tu On tu.User_id = i.To_User_ID "
    "Left Join Doc_TreatmentStore t On t.Treatment_id = i.Treatment_id "
    "Left Join department d On d.Dept_id = i.Dept_id "
    "Left Join secUsers fu On fu.User_id = i.From_User_ID ";

std::string cell(const platform::db::QueryResult& r, std::size_t row, int col)
{
    const auto& v = r.value(row, col);
    return v.isNullOrEmpty() ? std::string() : v.toString();
}
long long number(const platform::db::QueryResult& r, std::size_t row, int col)
{
    const auto& v = r.value(row, col);
    return v.isNullOrEmpty() ? 0 : v.toInt64();
}

std::vector<int> parseIds(const std::string& list)
{
    std::vector<int> out;
    std::stringstream in(list);
    std::string item;
    while (std::getline(in, item, ',')) {
        try {
            std::size_t used = 0;
            const int id = std::stoi(item, &used);
            if (used == item.size() && id > 0)
                out.push_back(id);
        } catch (const std::exception&) {
            // not a user id: skipped
        }
    }
    return out;
}

std::string placeholders(std::size_t n)
{
    std::string s;
    for (std::size_t i = 0; i < n; ++i)
        s += i ? ",?" : "?";
    return s;
}

bool mayMarkCorrespondence()
{
    return CurrentSession().LoginUserInfo.secFolder.CanAssign;
}

void buildPage(TNotificationViewEdit& form, TNotificationViewEdit::Page& p, web::TabSheet* sheet,
               const char* prefix, const Col* cols, std::size_t n)
{
    const std::string pre(prefix);
    auto* bottom = new web::Panel(sheet, pre + "pnlBottom");
    bottom->setAlign(web::Align::Bottom);
    bottom->setChildLayout(web::ChildLayout::Flow, 4);
    auto* fields = new kit::FieldRows(bottom, pre + "pnlFields");
    fields->setWidth(kit::kWholeLine);
    p.subject = fields->addEdit(pre + "Subject", txt::Subject);
    p.subject->setReadOnly(true);
    p.body = fields->addEdit(pre + "Body", txt::Body, web::EditMode::Memo);
    p.body->setReadOnly(true);
    p.body->setHeight(70);
    auto* line = fields->addLine();
    p.showAll = new web::CheckBox(line, pre + "ShowAll", txt::ShowAll);
    p.markRead = new web::Button(line, pre + "MarkRead", txt::MarkRead);
    p.markRead->setWidth(kit::TextWidth(txt::MarkRead) + 32);
    p.ignore = new web::Button(line, pre + "Ignore", txt::Ignore);
    p.ignore->setWidth(kit::TextWidth(txt::Ignore) + 32);
    line->setChildLayout(web::ChildLayout::Flow, 8);

    p.grid = new web::Grid(sheet, pre + "G");
    std::vector<std::string> names{"InboxId"};
    for (std::size_t i = 0; i < n; ++i)
        names.push_back(cols[i].field);
    auto src = std::make_unique<web::VectorRowSource>(names);
    p.rows = src.get();
    p.grid->setSource(std::move(src));
    for (std::size_t i = 0; i < n; ++i)
        p.grid->addColumn(cols[i].field, cols[i].title,
                          std::max(cols[i].width, kit::TextWidth(cols[i].title) + 16));
    p.grid->setReadOnly(true);
    p.grid->setEmptyText(txt::NoRows);
    p.grid->setAlign(web::Align::Client);

    p.grid->onSelect = [&p] {
        const int r = p.grid->rowIndex();
        const bool ok = r >= 0 && r < static_cast<int>(p.ids.size());
        p.subject->setText(ok ? p.subjects[r] : std::string());
        p.body->setText(ok ? p.bodies[r] : std::string());
    };
    p.showAll->onChange = [&form, &p] { form.LoadPage(p); };
    p.markRead->onClick = [&form, &p] { form.Mark(p, true); };
    p.ignore->onClick = [&form, &p] { form.Mark(p, false); };
}

} // namespace

TNotificationViewEdit::TNotificationViewEdit(web::Session& session) : Form(session, kFormName)
{
    setCaption(txt::Caption);
    setWidth(1100);
    setHeight(640);
    auto* cap = new kit::CaptionFrame(this, "pnlCaption", txt::Caption);
    cap->setDescription(txt::Description);
    kit::ButtonBar* bar = new kit::ButtonBar(this);
    x11BitBtn4 = bar->addCancel("x11BitBtn4", txt::Exit);
    x11BitBtn4->onClick = [this] { close(); };
    x11BitBtn1 = bar->add("x11BitBtn1", txt::SendNotify);
    x11BitBtn1->onClick = [this] { SendNotify(); };
    setKeyPreview(true);

    auto* top = new kit::FieldRows(this, "pnlManaged");
    top->setAlign(web::Align::Top);
    auto* row = top->addLine();
    row->setChildLayout(web::ChildLayout::Flow, 8);
    ChUnderMyCntr = new web::CheckBox(row, "ChUnderMyCntr", txt::UnderMyManage);
    cmbUnderMyCntr = new web::ComboBox(row, "cmbUnderMyCntr");
    cmbUnderMyCntr->setWidth(260);
    cmbUnderMyCntr->setHint(txt::Employee);
    cmbUnderMyCntr->setEnabled(false);
    ChUnderMyCntr->onChange = [this] {
        cmbUnderMyCntr->setEnabled(ChUnderMyCntr->checked());
        LoadPage(Page1);
    };
    cmbUnderMyCntr->onChange = [this] { LoadPage(Page1); };

    Pages = new web::PageControl(this, "Pages");
    Pages->setAlign(web::Align::Client);
    Page1.correspondence = true;
    buildPage(*this, Page1, Pages->addPage("Page_1", txt::PageTreatment), "Treatment",
              kTreatmentCols, std::size(kTreatmentCols));
    buildPage(*this, Page2, Pages->addPage("Page_2", txt::PageGeneral), "General", kGeneralCols,
              std::size(kGeneralCols));

    DecorateForm(this, bsSizeable, fsNormal, poScreenCenter, {});
    if (common::detail::loggedInUserId(session) == 0) {
        close();
        return;
    }
    // Only those who may assign work mark correspondence notifications.
    Page1.markRead->setVisible(mayMarkCorrespondence());
    Page1.ignore->setVisible(mayMarkCorrespondence());
}

void TNotificationViewEdit::Prepare()
{
    const int user = CurrentSession().LoginUserInfo.User_id;
    managed_.clear();
    GetManagedUserIds(user, managed_);
    std::vector<int> ids = parseIds(managed_);
    ids.erase(std::remove(ids.begin(), ids.end(), user), ids.end());
    std::string list;
    for (int id : ids)
        list += (list.empty() ? "" : ",") + std::to_string(id);
    FillFilterCombo(cmbUnderMyCntr,
                    "select secUsers.*,Employees.Name_a from secUsers inner join Employees on "
                    "(secUsers.Emp_ID = Employees.Emp_ID) where secUsers.user_ID in (" +
                        (list.empty() ? std::string("0") : list) + ") order by secUsers.user_ID",
                    "user_ID", "Name_a", "Name_a", false, true, "-1");
    // The first entry stands for every managed user: named so, not "-1:0".
    std::vector<std::string> items = cmbUnderMyCntr->items();
    if (!items.empty())
        items.front() = "-1: " + txt::AllManaged.pick(web::Session::current().arabic());
    cmbUnderMyCntr->setItems(std::move(items));
    cmbUnderMyCntr->setItemIndex(0);
    LoadPage(Page1);
    LoadPage(Page2);
}

std::vector<int> TNotificationViewEdit::Recipients() const
{
    const int user = CurrentSession().LoginUserInfo.User_id;
    std::vector<int> out{user};
    if (!ChUnderMyCntr->checked())
        return out;
    std::string chosen;
    GetIdComboValue(cmbUnderMyCntr, chosen);
    // "-1" stands for every managed user; any other entry for that one user, who must be one
    // of them (a forged id lists nothing more).
    const std::vector<int> managed = parseIds(managed_);
    if (chosen == "-1") {
        for (int id : managed)
            if (id != user)
                out.push_back(id);
    } else {
        for (int id : parseIds(chosen))
            if (id != user && std::find(managed.begin(), managed.end(), id) != managed.end())
                out.push_back(id);
    }
    return out;
}

platform::db::Query TNotificationViewEdit::PageQuery(bool correspondence, bool showAll,
                                                    const std::vector<int>& to)
{
    platform::db::Query q;
    for (int id : to)
        q.params.emplace_back(id);
    q.sql = std::string(kInboxSelect) + "Where i.To_User_ID In (" + placeholders(to.size()) +
            ") And " + (correspondence ? "i.Treatment_id > 0" : "i.Treatment_id = 0");
    if (!showAll)
        q.sql += " And i.Seen = 0 And i.InboxIgnore = 0";
    q.sql += " Order By i.InboxId";
    return q;
}

void TNotificationViewEdit::LoadPage(Page& p)
{
    const platform::db::Query q = PageQuery(p.correspondence, p.showAll->checked(), Recipients());
    auto r = CurrentSession().Conn.query(q.sql, q.params);
    const bool ar = session().arabic();
    const std::string yes = txt::Yes.pick(ar), no = txt::No.pick(ar);
    p.rows->clear();
    p.ids.clear();
    p.subjects.clear();
    p.bodies.clear();
    for (std::size_t i = 0; i < r.rowCount(); ++i) {
        std::string date;
        IntDateToText(static_cast<int>(number(r, i, 1)), date);
        const std::string seen = number(r, i, 10) ? yes : no;
        const std::string ignored = number(r, i, 11) ? yes : no;
        const std::string id = cell(r, i, 0);
        if (p.correspondence)
            p.rows->addRow({id, date, cell(r, i, 2), std::to_string(number(r, i, 3)),
                            cell(r, i, 4), cell(r, i, 5), cell(r, i, 6), cell(r, i, 7),
                            cell(r, i, 8), cell(r, i, 9), seen, ignored});
        else
            p.rows->addRow({id, date, std::to_string(number(r, i, 12)), cell(r, i, 13),
                            cell(r, i, 6), cell(r, i, 7), cell(r, i, 8), cell(r, i, 9), seen,
                            ignored});
        p.ids.push_back(static_cast<int>(number(r, i, 0)));
        p.subjects.push_back(cell(r, i, 14));
        p.bodies.push_back(cell(r, i, 15));
    }
    p.grid->refresh();
    p.grid->setRowIndex(p.ids.empty() ? -1 : 0);
    showCurrent(p);
}

void TNotificationViewEdit::showCurrent(Page& p)
{
    const int r = p.grid->rowIndex();
    const bool ok = r >= 0 && r < static_cast<int>(p.ids.size());
    p.subject->setText(ok ? p.subjects[r] : std::string());
    p.body->setText(ok ? p.bodies[r] : std::string());
}

void TNotificationViewEdit::Mark(Page& p, bool read)
{
    // The buttons of the correspondence page are hidden from users who may not assign.
    if (p.correspondence && !mayMarkCorrespondence())
        throw platform::UserError(txt::NoRight.ar, txt::NoRight.en);
    const int r = p.grid->rowIndex();
    if (r < 0 || r >= static_cast<int>(p.ids.size()))
        return;
    const TDateTime now = Now();
    platform::db::Params params{DateToInt(now), TimeToInt(now), p.ids[r]};
    const std::vector<int> to = Recipients();
    for (int id : to)
        params.emplace_back(id);
    // Only a row addressed to the listed recipients is touched; a failure is the database's
    // error, shown by the event's boundary, and leaves the page as it was.
    CurrentSession().Conn.execute(
        std::string(read ? "Update WorkflowInbox Set Seen = 1, SeenDate = ?, SeenTime = ?"
                         : "Update WorkflowInbox Set InboxIgnore = 1, IgnoreDate = ?, "
                           "IgnoreTime = ?") +
            " Where InboxId = ? And To_User_ID In (" + placeholders(to.size()) + ")",
        params);
    LoadPage(p);
}

void TNotificationViewEdit::SendNotify()
{
    ShowNotificationEdit(
        [](TNotificationEdit& editor, int modalResult) {
            if (modalResult == 1 && editor.NotifyId != 0)
                NotifyUsersOfAction(editor.NotifyId);
        },
        0);
}

void ShowNotificationViewEdit()
{
    web::Session& s = web::Session::current();
    if (auto* open = dynamic_cast<TNotificationViewEdit*>(
            s.findForm(TNotificationViewEdit::kFormName));
        open && open->showing()) {
        open->bringToFront();
        return;
    }
    if (!GetScreenPermission(TNotificationViewEdit::kScreenKey, "Open"))
        RaiseErrorMsg(ChooseText(txt::NoRight.ar, txt::NoRight.en));
    auto* f = dynamic_cast<TNotificationViewEdit*>(s.findForm(TNotificationViewEdit::kFormName));
    if (!f || f->closed())
        f = s.create<TNotificationViewEdit>();
    if (f->closed())
        return;
    f->Prepare();
    f->show();
}

namespace {
const bool registered = [] {
    RegisterMainPageScreen("ShowNotificationViewEdit", ShowNotificationViewEdit,
                           TNotificationViewEdit::kScreenKey);
    return true;
}();
} // namespace
