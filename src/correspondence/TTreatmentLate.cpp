#include "correspondence/TTreatmentLate.h"

#include "common/AppTexts.h"
#include "common/AssignmentFilters.h"
#include "common/DecorateForm.h"
#include "common/MainPageScreens.h"
#include "common/Permissions.h"
#include "common/ScreenKit.h"
#include "common/detail/SessionAccess.h"
#include "correspondence/RecordListCells.h"
#include "correspondence/TTreatmentHistory.h"
#include "correspondence/TfrmTreatment_Edit.h"
#include "domain/correspondence/CorrRecord.h"
#include "domain/correspondence/LateCorrespondence.h"
#include "library/IntDates.h"
#include "library/LibUtils.h"
#include "library/Tx11AdoConnection.h"
#include "platform/db/QueryResult.h"
#include "platform/report/MemoryRowSource.h"
#include "platform/web/Button.h"
#include "platform/web/CheckBox.h"
#include "platform/web/ComboBox.h"
#include "platform/web/DatePicker.h"
#include "platform/web/Grid.h"
#include "platform/web/GroupBox.h"
#include "platform/web/Label.h"
#include "platform/web/Panel.h"
#include "platform/web/Session.h"
#include "platform/web/VectorRowSource.h"
#include "session/SessionContext.h"

#include <algorithm>
#include <cstdlib>
#include <set>

namespace db = platform::db;
namespace web = platform::web;
using web::Text;

namespace {

namespace txt {
const Text Title{"التأخير  فى المعاملات", "Treatment  Late"};
const Text Description{
    "المعاملات المتأخرة الموجهة إليك أو إلى مجموعتك أو إلى من تديرهم: متابعة حل موعد ردها دون رد، "
    "أو توجيه تجاوز موعده النهائي ولم ينجز. ابحث بالتواريخ أو افتح المعاملة أو تاريخها.",
    "The late correspondence assigned to you, your group or the employees you manage: a "
    "follow-up whose reply date has come without a reply, or an assignment past its deadline "
    "and not complete. Search by dates, or open a record or its history."};
const Text NoRight{"ليس لديك الصلاحية لعمل هذه الوظيفة", "You do not have permission to do this task"};
const Text Locked{"هذه المعاملة مغلقة", "This treatment is locked"};
const Text Criteria{"شروط البحث", "Search criteria"};
const Text NeedFollow{"تحتاج متابعة", "Need follow "};
const Text MustDate{"تاريخ وجوب الرد", "Must Reply  Date"};
const Text ReplyDate{"تاريخ الرد", "Reply  Date"};
const Text Deadline{"انتهى الموعد النهائي للتوجيه", "Expired DeadeLine  assignment "};
const Text UnderMe{"الموظفون تحت إدارتي", "Employee under my manage"};
const Text AllManaged{"جميع الموظفين تحت إدارتي", "All employees under my manage"};
const Text From{"من", "From"};
const Text To{"إلى", "To"};
const Text Search{"بحث", "Searh(F3)"};
const Text Clear{"مسح", "Clear"};
const Text History{"تاريخ المعاملة", "History(F1)"};
const Text Edit{"تعديل", "Edit(F2)"};
const Text Close{"إغلاق", "Close"};
const Text Print{"طباعة", "Print(F10)"};
const Text ReportTitle{" قائمة المعاملات  المتأخرة", "Late Treatments list Report"};
const Text Count{"عدد المعاملات :", "Records :"};
const Text Treatments{"المعاملات المتأخرة", "Late treatments"};
} // namespace txt

using namespace reclist;
int today()
{
    return DateToInt(::Date());
}

// The grid's columns: field, caption.
const std::pair<const char*, Text> kColumns[] = {
    {"type_Name", {"النوع", "Type"}},
    {"Treatment_id", {"رقم المعاملة", "Treat  id"}},
    {"treatment_Serial", {"المسلسل", "Serial"}},
    {"Treatment_Name", {"اسم المعاملة", "Treatment  name"}},
    {"FollowPeriod", {"مدة المتابعة", "Follow Period"}},
    {"FollowMustReplyDate", {"تاريخ وجوب الرد", "Must Reply Date"}},
    {"FollowReplyDate", {"تاريخ الرد", "Reply Date"}},
    {"LateDayes", {"أيام التأخير", "Late Days"}},
    {"priority_level_Name", {"الأولوية", "Priority"}},
    {"File_OF_Saved_Name", {"ملف الحفظ", "Saved File"}},
    {"Treat_Direction_Name", {"الاتجاه", "Direction"}},
    {"Treat_Source_type_Name", {"نوع المصدر", "Source type"}},
    {"Caption", {"المجلد", "Folder "}},
    {"FlowName", {"خريطة التدفق", "Flow Name"}},
    {"State_name", {"الحالة", "Status"}},
    {"Status_date", {"تاريخ الحالة", "Status date"}},
    {"TreatmentClassName", {"التصنيف", "Class name"}},
    {"Init_EntityName", {"جهة الإنشاء", "Init Entity"}},
    {"Receipt_EntityName", {"جهة الاستلام", "Receipt Entity"}},
    {"From_EntityName", {"من جهة", "From Entity"}},
    {"To_EntityName", {"إلى جهة", "To Entity"}},
    {"DepartmentA", {"الإدارة", "Department"}},
    {"Remarks", {"ملاحظات", "Remarks"}},
};
const std::set<std::string> kDateColumns = {"FollowMustReplyDate", "FollowReplyDate",
                                            "Status_date"};

const bool registered = [] {
    RegisterMainPageScreen("ShowTreatmentLate", [] { ShowTreatmentLate(true); },
                           TTreatmentLate::kScreenKey);
    return true;
}();

} // namespace

db::Query LateListQuery(const db::Criteria& criteria)
{
    // The records are chosen first, on the record and its assignment only, and then given
    // their looked-up names: with the conditions after the long chain of lookups, PostgreSQL
    // keeps the chain's order and reads every record before it filters.
    const db::Query ids = criteria.where(
        std::string("Select Distinct Doc_TreatmentStore.Treatment_id As LateId From ") + kLateFrom);
    std::string select = corr::RecordListSelect();
    const std::string from = "From Doc_TreatmentStore ";
    const auto at = select.find(from);
    select.replace(at, from.size(),
                   "From (" + ids.sql +
                       ") Late Inner Join Doc_TreatmentStore On Doc_TreatmentStore.Treatment_id = "
                       "Late.LateId ");
    return {select + " Order By Doc_TreatmentStore.Treatment_id", ids.params};
}

TTreatmentLate::TTreatmentLate(web::Session& session) : Form(session, kFormName)
{
    setCaption(txt::Title);
    setWidth(1100);
    setHeight(740);
    new kit::CaptionFrame(this, "pnlCaption", txt::Title, txt::Description);

    auto* bar = new kit::ButtonBar(this);
    btnSearch = bar->addPrimary("btnSearch", txt::Search);
    btnSearch->setGlyph("search");
    btnSearchClear = bar->add("btnSearchClear", txt::Clear);
    btnPrint = bar->add("btnPrint", txt::Print);
    btnPrint->setGlyph("print");
    btn_Edit = bar->add("btn_Edit", txt::Edit);
    btn_Edit->setGlyph("edit");
    btnHistory = bar->add("btnHistory", txt::History);
    btnHistory->setGlyph("calendar");
    btn_Close = bar->addCancel("btn_Close", txt::Close);
    btnSearch->onClick = [this] { Search(); };
    btnSearchClear->onClick = [this] { clear(); };
    btnPrint->onClick = [this] { print(); };
    btn_Edit->onClick = [this] { openCurrent(false); };
    btnHistory->onClick = [this] { openCurrent(true); };
    btn_Close->onClick = [this] { close(); };

    web::GroupBox* group = kit::AddGroup(this, "grpCriteria", txt::Criteria);
    // Beside the list, so the list keeps the window's height.
    group->setAlign(web::Align::Left);
    group->setWidth(470);
    auto* rows = new kit::FieldRows(group, "rows");
    rows->setWidth(kit::kWholeLine);
    ChNeedFollow = rows->addCheck("ChNeedFollow", txt::NeedFollow);
    ChNeedFollow->setEnabled(false);
    const auto datePair = [&](const char* check, const Text& caption, const char* panel,
                              const char* from, const char* to, web::CheckBox*& c,
                              web::Panel*& p, web::DatePicker*& f, web::DatePicker*& t) {
        c = rows->addCheck(check, caption);
        p = new web::Panel(rows->addLine(), panel);
        p->setWidth(kit::kWholeLine);
        p->setHeight(92); // "From" and "To" each on a line of their own
        p->setChildLayout(web::ChildLayout::Flow, 8);
        new web::Label(p, std::string("lbl") + from, txt::From);
        f = new web::DatePicker(p, from);
        new web::Label(p, std::string("lbl") + to, txt::To);
        t = new web::DatePicker(p, to);
        c->onChange = [this] { syncEnabled(); };
    };
    datePair("chFollowMustDate", txt::MustDate, "pnlFollowMustDate", "xFollowMustDateFrom",
             "xFollowMustDateTo", chFollowMustDate, pnlFollowMustDate, xFollowMustDateFrom,
             xFollowMustDateTo);
    datePair("chFollowReplyDate", txt::ReplyDate, "pnlFollowReplyDate", "xFollowReplyDateFrom",
             "xFollowReplyDateTo", chFollowReplyDate, pnlFollowReplyDate, xFollowReplyDateFrom,
             xFollowReplyDateTo);
    chDeadeLine_Date = rows->addCheck("chDeadeLine_Date", txt::Deadline);
    ChUnderMyCntr = rows->addCheck("ChUnderMyCntr", txt::UnderMe);
    ChUnderMyCntr->onChange = [this] { syncEnabled(); };
    cmbUnderMyCntr = rows->addCombo("cmbUnderMyCntr", txt::UnderMe, {}, web::ComboStyle::List,
                                    "lblUnderMyCntr");

    xRecordCount = new web::Label(this, "xRecordCount");
    xRecordCount->setAlign(web::Align::Bottom);

    G = new web::Grid(this, "G");
    std::vector<std::string> fields;
    for (const auto& [field, caption] : kColumns)
        fields.push_back(field);
    auto src = std::make_unique<web::VectorRowSource>(fields);
    source_ = src.get();
    G->setSource(std::move(src));
    for (const auto& [field, caption] : kColumns)
        G->addColumn(field, caption, std::max(100, kit::TextWidth(caption) + 16));
    G->setAlign(web::Align::Client);
    G->setReadOnly(true);
    G->setHint(txt::Treatments);
    G->setEmptyText(kit::texts::NoRecords);
    G->onDblClickRow = [this](int) { openCurrent(false); };

    syncEnabled();
    DecorateForm(this, bsSizeable, fsNormal, poScreenCenter, {});
    if (common::detail::loggedInUserId(session) == 0)
        close();
}

void TTreatmentLate::syncEnabled()
{
    pnlFollowMustDate->setEnabled(chFollowMustDate->checked());
    pnlFollowReplyDate->setEnabled(chFollowReplyDate->checked());
    cmbUnderMyCntr->setEnabled(ChUnderMyCntr->checked());
}

void TTreatmentLate::Prepare(bool opening)
{
    opening_ = opening;
    std::string list;
    GetManagedUserIds(CurrentSession().LoginUserInfo.User_id, list);
    managed_.clear();
    for (std::string rest = list; !rest.empty();) {
        const auto comma = rest.find(',');
        const std::string item = Trim(rest.substr(0, comma));
        rest = comma == std::string::npos ? "" : rest.substr(comma + 1);
        if (!item.empty() && item.size() < 10 &&
            item.find_first_not_of("0123456789") == std::string::npos && std::stoll(item) > 0)
            managed_.push_back(std::stoll(item));
    }
    // The managed users by name; the first entry stands for all of them.
    std::vector<std::string> items{"-1: " + pick(txt::AllManaged)};
    if (!managed_.empty()) {
        const db::Query q =
            db::Criteria()
                .in("secUsers.User_id", managed_)
                .where("Select secUsers.User_id, Employees.Name_a From secUsers Inner Join "
                       "Employees On secUsers.Emp_ID = Employees.Emp_ID",
                       "secUsers.User_id");
        const auto r = CurrentSession().Conn.query(q.sql, q.params);
        for (std::size_t i = 0; i < r.rowCount(); ++i)
            items.push_back(std::to_string(intOf(r.value(i, 0))) + ": " + textOf(r.value(i, 1)));
    }
    cmbUnderMyCntr->setItems(std::move(items));
    cmbUnderMyCntr->setItemIndex(0);
    const int now = today();
    for (web::DatePicker* p :
         {xFollowMustDateFrom, xFollowMustDateTo, xFollowReplyDateFrom, xFollowReplyDateTo})
        p->setDate(now);
    if (opening_)
        Search();
}

// The user, his group and the managed users the box names while it is checked.
std::vector<std::int64_t> TTreatmentLate::assignedIds() const
{
    const TzSecUserInfo& u = CurrentSession().LoginUserInfo;
    std::vector<std::int64_t> ids{u.User_id, u.Parent_ID};
    if (!ChUnderMyCntr->checked())
        return ids;
    const int i = cmbUnderMyCntr->itemIndex();
    const std::string item = i >= 0 && i < static_cast<int>(cmbUnderMyCntr->items().size())
                                 ? cmbUnderMyCntr->items()[i]
                                 : std::string("-1");
    const std::string id = item.substr(0, item.find(':'));
    if (id == "-1" || id.empty()) {
        ids.insert(ids.end(), managed_.begin(), managed_.end());
        return ids;
    }
    // Only a user he manages; an id sent for anyone else adds nobody.
    for (std::int64_t m : managed_)
        if (std::to_string(m) == id)
            ids.push_back(m);
    return ids;
}

void TTreatmentLate::Search()
{
    const int now = today();
    db::Criteria c;
    if (opening_) {
        // What the main page's counter counts: late for the user, his group and every user
        // he manages.
        const TzSecUserInfo& u = CurrentSession().LoginUserInfo;
        std::vector<std::int64_t> ids{u.User_id, u.Parent_ID};
        ids.insert(ids.end(), managed_.begin(), managed_.end());
        c = LateAssignedRecords(now, ids);
    } else {
        if (ChNeedFollow->checked())
            c.condition("Doc_TreatmentStore.NeedFollow = 1");
        if (chFollowMustDate->checked())
            c.range("Doc_TreatmentStore.FollowMustReplyDate", xFollowMustDateFrom->date(),
                    xFollowMustDateTo->date());
        if (chFollowReplyDate->checked())
            c.range("Doc_TreatmentStore.FollowReplyDate", xFollowReplyDateFrom->date(),
                    xFollowReplyDateTo->date());
        if (chDeadeLine_Date->checked())
            c.condition("(Doc_Assignent.Doc_ID = 0 And Doc_Assignent.DeadeLine_Date > 0 And "
                        "Doc_Assignent.DeadeLine_Date < ? And Doc_Assignent.Completed = 0)",
                        {now});
        // Never everything: with or without criteria, only what is assigned to him.
        c.add(AssignedRecords(assignedIds()));
    }
    opening_ = false;

    const db::Query q = LateListQuery(c);
    const auto r = CurrentSession().Conn.query(q.sql, q.params);
    source_->clear();
    rows_.clear();
    std::vector<int> col;
    for (const auto& [field, caption] : kColumns)
        col.push_back(std::string(field) == "LateDayes" ? -1 : r.columnIndex(field));
    const int must = r.columnIndex("FollowMustReplyDate"), reply = r.columnIndex("FollowReplyDate");
    const int idCol = r.columnIndex("Treatment_id"), folderCol = r.columnIndex("Folder_id"),
              lockedCol = r.columnIndex("Locked");
    for (std::size_t i = 0; i < r.rowCount(); ++i) {
        std::vector<std::string> cells;
        for (std::size_t k = 0; k < col.size(); ++k) {
            const std::string field = kColumns[k].first;
            if (col[k] < 0) {
                const auto days = corr::LateDays(intOf(r.value(i, must)), intOf(r.value(i, reply)), now);
                cells.push_back(days ? std::to_string(std::abs(*days)) : "");
            } else if (kDateColumns.count(field))
                cells.push_back(dateText(intOf(r.value(i, col[k]))));
            else if (field == "Treatment_id")
                cells.push_back(std::to_string(r.value(i, col[k]).isNullOrEmpty()
                                                   ? 0
                                                   : r.value(i, col[k]).toInt()));
            else
                cells.push_back(textOf(r.value(i, col[k])));
        }
        source_->addRow(std::move(cells));
        rows_.push_back({r.value(i, idCol).toInt(), intOf(r.value(i, folderCol)),
                         intOf(r.value(i, lockedCol))});
    }
    G->refresh();
    G->setRowIndex(rows_.empty() ? -1 : 0);
    xRecordCount->setCaption(Text(pick(txt::Count) + " " + std::to_string(rows_.size())));
}

void TTreatmentLate::print()
{
    // The list as shown: its columns and late days as the grid has them.
    std::vector<std::string> fields;
    for (const auto& [field, caption] : kColumns)
        fields.push_back(field);
    platform::report::MemoryRowSource data("db", fields);
    for (int row = 0; row < source_->rowCount(); ++row) {
        std::vector<platform::report::Value> values;
        for (int f = 0; f < static_cast<int>(fields.size()); ++f) {
            std::string cell = source_->cellText(row, f);
            // Dates go to the report as numbers, printed in the user's date format there.
            if (kDateColumns.count(fields[f]) && !cell.empty()) {
                cell.erase(std::remove(cell.begin(), cell.end(), '-'), cell.end());
                values.push_back(platform::report::Value::ofNumber(std::stod(cell)));
            } else
                values.push_back(platform::report::Value::ofText(std::move(cell)));
        }
        data.addRow(std::move(values));
    }
    // "Treatment_Late.fr3" reads right to left; "eTreatment_Late.fr3" is the English one.
    reclist::PrintList("Treatment_Late", "'" + pick(txt::ReportTitle) + "'", data);
}

void TTreatmentLate::clear()
{
    source_->clear();
    rows_.clear();
    G->refresh();
    G->setRowIndex(-1);
    xRecordCount->setCaption(Text(""));
}

void TTreatmentLate::openCurrent(bool history)
{
    const int row = G->rowIndex();
    if (row < 0 || row >= static_cast<int>(rows_.size()))
        return;
    // The record as it is now: a row listed earlier may have been locked since.
    const auto r = CurrentSession().Conn.query(
        "Select Locked, Folder_id From Doc_TreatmentStore Where Treatment_id = ?",
        {rows_[row].id});
    if (r.rowCount() == 0)
        return ShowMainErrorMsg(pick(Gone));
    const int locked = intOf(r.value(0, 0));
    if (locked != 0)
        return ShowMainErrorMsg(pick(txt::Locked));
    if (history)
        ShowTreatmentHistory(rows_[row].id);
    else
        ShowTreatmentEdit({}, locked, intOf(r.value(0, 1)), rows_[row].id);
}

void ShowTreatmentLate(bool opening)
{
    web::Session& s = web::Session::current();
    if (auto* open = dynamic_cast<TTreatmentLate*>(s.findForm(TTreatmentLate::kFormName));
        open && open->showing()) {
        open->bringToFront();
        return;
    }
    if (!GetScreenPermission(TTreatmentLate::kScreenKey, "Open"))
        RaiseErrorMsg(ChooseText(txt::NoRight.ar, txt::NoRight.en));
    auto* f = dynamic_cast<TTreatmentLate*>(s.findForm(TTreatmentLate::kFormName));
    if (!f || f->closed())
        f = s.create<TTreatmentLate>();
    if (f->closed())
        return;
    f->Prepare(opening);
    f->showModal();
}
