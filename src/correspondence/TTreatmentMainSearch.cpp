#include "correspondence/TTreatmentMainSearch.h"

#include "common/AppTexts.h"
#include "common/AssignmentFilters.h"
#include "common/DecorateForm.h"
#include "common/MainPageScreens.h"
#include "common/Permissions.h"
#include "common/ProcRegistry.h"
#include "common/ReportFormat.h"
#include "common/ReportLoading.h"
#include "common/TDataFrTools.h"
#include "common/ScreenKit.h"
#include "common/SearchKit.h"
#include "common/TClassGenForm.h"
#include "common/TextUtils.h"
#include "common/TreesAndCombos.h"
#include "correspondence/TTreatmentHistory.h"
#include "correspondence/TfrmTreatment_Edit.h"
#include "domain/correspondence/CorrRecord.h"
#include "library/LibUtils.h"
#include "library/ReportDataset.h"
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
#include "platform/web/ScrollBox.h"
#include "platform/web/Session.h"
#include "platform/report/MemoryRowSource.h"
#include "platform/report/Report.h"
#include "session/SessionContext.h"

#include <sstream>

namespace web = platform::web;
using web::Text;

namespace {

namespace txt {
const Text Caption{"البحث عن معاملة", "Treatment search"};
const Text Description{"اكتب ما تعرفه عن المعاملة ثم اضغط بحث. النجمة * تطابق أي نص.",
                       "Fill in what you know of the treatment, then press Search. A star * "
                       "matches any text."};
const Text Keywords{"مفاتيح البحث", "Keywords"};
const Text Folder{"اسم المجلد", "Folder Name"};
const Text DocName{"المستند", "Name"};
const Text Class{"الفئة", "Class"};
const Text LastModify{"تاريخ اخر تعديل", "Last modification date"};
const Text CheckIn{"تاريخ دخول الارشيف", "Check in date"};
const Text Department{"القسم / الادارة", "Department"};
const Text Type{"النوع", "Type"};
const Text SourceType{"نوع المصدر", "Source type"};
const Text InitEntity{"جهة المصدر", "Init Entity"};
const Text ReceiptEntity{"جهة الاستلام", "Receipt Entity"};
const Text FromEntity{"من جهة", "From Entity"};
const Text ToEntity{"الى جهة", "To Entity"};
const Text Priority{"الأولوية", "Priority"};
const Text Direction{"الاتجاه", "Direction"};
const Text SaveFile{"ملف الحفظ", "Save File"};
const Text TreatmentId{"رقم المعاملة :", "Treatment id :"};
const Text NeedFollow{"يحتاج متابعة", "Need follow"};
const Text MustReply{"تاريخ وجوب الرد", "Must Reply Date"};
const Text Replied{"تاريخ الرد", "Reply Date"};
const Text InRange{"من - الى", "From - To"};
const Text Employee{"الموظف", "Employee"};
const Text UnderMe{"موظفين تحت ادارتى", "Employee under my manage"};
const Text Search{"بحث(F3)", "Searh(F3)"};
const Text Clear{"مسح البحث", "Clear"};
const Text Print{"طباعة(F10)", "Print(F10)"};
const Text ReportTitle{"قائمة المعاملات", "Treatment list Report"};
const Text History{"تاريخ المعاملة(F1)", "History(F1)"};
const Text Edit{"تعديل(F2)", "Edit(F2)"};
const Text Found{"عدد المعاملات: ", "Treatments found: "};
const Text NoResults{"لا توجد معاملات", "No treatments"};
const Text TreatLocked{"هذه المعاملة مغلقة", "This treatment is locked"};
const Text NoRight{"ليس لديك الصلاحية لعمل هذه الوظيفة",
                   "You do not have permission to do this task"};
} // namespace txt

const std::vector<searchkit::Column> kCols = {
    {"type_Name", Text("النوع", "Type"), 90},
    {"File_OF_Saved_Name", Text("ملف الحفظ", "Saved File"), 90},
    {"Treat_Direction_Name", Text("الاتجاه", "Direction"), 80},
    {"Treat_Source_type_Name", Text("نوع المصدر", "Source type"), 90},
    {"Treatment_id", Text("رقم المعاملة", "Treat  id"), 80},
    {"treatment_Serial", Text("الرقم المسلسل", "Serial"), 90},
    {"Treatment_Name", Text("اسم المعاملة", "Treatment  name"), 180},
    {"priority_level_Name", Text("الأولوية", "Priority"), 80},
    {"Caption", Text("المجلد", "Folder "), 110},
    {"bLocked", Text("مغلق", "Locked"), 60},
    {"FlowName", Text("اسم الإجراء", "Flow Name"), 100},
    {"State", Text("الحالة", "State"), 100},
    {"Status_datestr", Text("تاريخ الحالة", "Status date"), 90},
    {"TreatmentClassName", Text("الفئة", "Class name"), 100},
    {"Init_EntityName", Text("جهة المصدر", "Init Entity"), 100},
    {"Receipt_EntityName", Text("جهة الاستلام", "Receipt Entity"), 100},
    {"From_EntityName", Text("من جهة", "From Entity"), 100},
    {"To_EntityName", Text("الى جهة", "To Entity"), 100},
    {"DepartmentA", Text("القسم / الادارة", "Department"), 110},
    {"Remarks", Text("ملاحظات", "Remarks"), 160},
};

using searchkit::IntOf;
using searchkit::Pick;

std::string textOf(const platform::db::Variant& v)
{
    return v.isNullOrEmpty() ? std::string() : v.toString();
}

// A whole number as typed; false for anything else.
bool parseId(const std::string& text, long long& v)
{
    const std::string t = Trim(text);
    if (t.empty())
        return false;
    try {
        std::size_t used = 0;
        v = std::stoll(t, &used);
        return used == t.size();
    } catch (const std::exception&) {
        return false;
    }
}

// The chosen lookup id: none when nothing or "all" (-1) is chosen.
std::optional<int> lookupId(const web::ComboBox* c)
{
    if (c->itemIndex() < 0)
        return std::nullopt;
    std::string id;
    GetIdComboValue(c, id);
    long long v = 0;
    if (!parseId(id, v) || v == -1)
        return std::nullopt;
    return static_cast<int>(v);
}

} // namespace

TTreatmentMainSearch::TTreatmentMainSearch(web::Control* parent, std::string name)
    : SearchFrame(parent, std::move(name))
{
    setWidth(1000);
    setHeight(700);
    new kit::CaptionFrame(this, "pnlCaption", txt::Caption, txt::Description);

    // The criteria scroll in a band of their own, so the results always keep room below.
    auto* top = new web::ScrollBox(this, "pnlSearch");
    top->setAlign(web::Align::Top);
    top->setHeight(330);
    top->setChildLayout(web::ChildLayout::Flow, 6);
    // Three columns of criteria, so the results keep most of the window.
    const auto column = [top](const char* name) {
        auto* c = new kit::FieldRows(top, name);
        c->setWidth(322);
        return c;
    };
    kit::FieldRows* rows = column("pnlFields");
    addKeywordAndName(rows, txt::Keywords, txt::DocName);
    xTreatment_ID = rows->addEdit("xTreatment_ID", txt::TreatmentId, web::EditMode::Digits, 18);
    addFolderAndClass(rows, txt::Folder, txt::Class);
    addStatusAndLock(rows);
    ChNeedFollow = rows->addCheck("ChNeedFollow", txt::NeedFollow);
    rows = column("pnlDates");
    addDays(rows, txt::LastModify, txt::CheckIn);
    auto rangeRow = [&](const Text& caption, const char* check, const char* from, const char* to,
                        web::CheckBox*& c, web::DatePicker*& f, web::DatePicker*& t) {
        web::Panel* row = rows->addRow(caption, std::string("lbl") + check);
        c = new web::CheckBox(row, check, txt::InRange);
        c->setAlign(web::Align::Client);
        // The two dates on a line of their own: beside the caption they would not fit.
        web::Panel* dates = rows->addLine();
        t = new web::DatePicker(dates, to);
        t->setAlign(web::Align::Right);
        t->setWidth(156);
        f = new web::DatePicker(dates, from);
        f->setAlign(web::Align::Client);
        f->setEnabled(false);
        t->setEnabled(false);
        c->onChange = [c, f, t] {
            f->setEnabled(c->checked());
            t->setEnabled(c->checked());
        };
    };
    rangeRow(txt::MustReply, "chFollowMustDate", "xFollowMustDateFrom", "xFollowMustDateTo",
             chFollowMustDate, xFollowMustDateFrom, xFollowMustDateTo);
    rangeRow(txt::Replied, "chFollowReplyDate", "xFollowReplyDateFrom", "xFollowReplyDateTo",
             chFollowReplyDate, xFollowReplyDateFrom, xFollowReplyDateTo);

    // The lookups: "all" (-1) first, then "<id>: <name>".
    const auto lookup = [&](const char* name, const Text& caption, const std::string& sql,
                            const char* idField, const char* nameField) {
        auto* c = rows->addCombo(name, caption);
        FillFilterCombo(c, sql, idField, nameField, nameField, false, true, "-1");
        c->setItemIndex(0);
        return c;
    };
    cmbDepartment = lookup("cmbDepartment", txt::Department, "select * from department ",
                           "Dept_id", "Name_a");
    cmbTreat_type = lookup("cmbTreat_type", txt::Type, "select * from Treat_type ", "Type_ID",
                           "type_Name");
    kit::FieldRows* const second = rows;
    rows = column("pnlLookups");
    cmbTreat_Source_type =
        lookup("cmbTreat_Source_type", txt::SourceType, "select * from Treat_Source_type ",
               "Treat_Source_type_ID", "Treat_Source_type_Name");
    const char* entities = "select * from Treat_Entity ";
    cmbInit_Entity =
        lookup("cmbInit_Entity", txt::InitEntity, entities, "Entity_ID", "Entity_Name");
    cmbReceipt_Entity =
        lookup("cmbReceipt_Entity", txt::ReceiptEntity, entities, "Entity_ID", "Entity_Name");
    cmbFrom_Entity =
        lookup("cmbFrom_Entity", txt::FromEntity, entities, "Entity_ID", "Entity_Name");
    cmbTo_Entity = lookup("cmbTo_Entity", txt::ToEntity, entities, "Entity_ID", "Entity_Name");
    cmbTreat_priority_level =
        lookup("cmbTreat_priority_level", txt::Priority, "select * from Treat_priority_level ",
               "priority_level_ID", "priority_level_Name");
    cmbTreat_Direction =
        lookup("cmbTreat_Direction", txt::Direction, "select * from Treat_Direction ",
               "Treat_Direction_ID", "Treat_Direction_Name");
    cmbTreat_File_OF_Saved =
        lookup("cmbTreat_File_OF_Saved", txt::SaveFile, "select * from Treat_File_OF_Saved ",
               "File_OF_Saved_ID", "File_OF_Saved_Name");

    // The users the searcher manages (ids of our own, read back as numbers).
    SessionContext& m = CurrentSession();
    std::string ids;
    GetManagedUserIds(m.LoginUserInfo.User_id, ids);
    std::string clean;
    {
        std::istringstream in(ids);
        for (std::string part; std::getline(in, part, ',');) {
            long long v = 0;
            if (parseId(part, v) && v > 0) {
                managed_.push_back(static_cast<int>(v));
                clean += (clean.empty() ? "" : ",") + std::to_string(v);
            }
        }
    }
    {
        ChUnderMyCntr = second->addCheck("ChUnderMyCntr", txt::UnderMe);
        cmbUnderMyCntr = second->addCombo("cmbUnderMyCntr", txt::Employee);
        FillFilterCombo(cmbUnderMyCntr,
                        "select secUsers.User_id, Employees.Name_a from secUsers inner join "
                        "Employees on (secUsers.Emp_ID = Employees.Emp_ID) where secUsers.User_id "
                        "in (" + (clean.empty() ? std::string("0") : clean) + ") ",
                        "User_id", "Name_a", "Name_a", false, true, "-1");
        cmbUnderMyCntr->setItemIndex(0);
        cmbUnderMyCntr->setEnabled(false);
        ChUnderMyCntr->onChange = [this] { cmbUnderMyCntr->setEnabled(ChUnderMyCntr->checked()); };
    }

    addClassFieldsBox(top);

    auto* actions = new web::Panel(this, "pnlActions");
    actions->setAlign(web::Align::Top);
    actions->setHeight(44);
    actions->setChildLayout(web::ChildLayout::Flow, 6);
    btnSearch = searchkit::AddButton(actions, "btnSearch", txt::Search);
    btnSearchClear = searchkit::AddButton(actions, "btnSearchClear", txt::Clear);
    btnPrint = searchkit::AddButton(actions, "btnPrint", txt::Print);
    btnHistory = searchkit::AddButton(actions, "btnHistory", txt::History);
    btn_Edit = searchkit::AddButton(actions, "btn_Edit", txt::Edit);
    addRecordCount(actions);

    G = searchkit::AddResultsGrid(this, kCols, txt::NoResults);

    btnSearch->onClick = [this] { Search(); };
    btnSearchClear->onClick = [this] { SearchClear(); };
    btnPrint->onClick = [this] { btnPrintClick(); };
    btnHistory->onClick = [this] { btnHistoryClick(); };
    btn_Edit->onClick = [this] { btn_EditClick(); };
    G->onDblClickRow = [this](int) { btn_EditClick(); };
    DecorateFrame(this);
}

corr::TCorrSearchCriteria TTreatmentMainSearch::Criteria() const
{
    corr::TCorrSearchCriteria c;
    c.keywords = xKeyword->text();
    c.folderId = FolderId;
    c.name = xDocName->text();
    c.classId = ClassId;
    c.customValues = customValues();
    if (const int d = lastModifyDay())
        c.lastModified = d;
    if (const int d = checkInDay())
        c.checkedIn = d;
    if (const int s = statusChoice(); s >= 0)
        c.statusId = s;
    if (const int l = lockChoice(); l >= 0)
        c.locked = l;
    c.deptId = lookupId(cmbDepartment);
    c.typeId = lookupId(cmbTreat_type);
    c.sourceType = lookupId(cmbTreat_Source_type);
    c.initEntity = lookupId(cmbInit_Entity);
    c.receiptEntity = lookupId(cmbReceipt_Entity);
    c.fromEntity = lookupId(cmbFrom_Entity);
    c.toEntity = lookupId(cmbTo_Entity);
    c.priority = lookupId(cmbTreat_priority_level);
    c.direction = lookupId(cmbTreat_Direction);
    c.savedFile = lookupId(cmbTreat_File_OF_Saved);
    long long id = 0;
    if (parseId(xTreatment_ID->text(), id))
        c.treatmentId = id;
    c.needFollow = ChNeedFollow->checked();
    const auto range = [](web::CheckBox* on, web::DatePicker* f, web::DatePicker* t)
        -> std::optional<std::pair<int, int>> {
        if (!on->checked() || f->isEmpty() || t->isEmpty())
            return std::nullopt;
        return std::pair{f->date(), t->date()};
    };
    c.mustReply = range(chFollowMustDate, xFollowMustDateFrom, xFollowMustDateTo);
    c.replied = range(chFollowReplyDate, xFollowReplyDateFrom, xFollowReplyDateTo);
    return c;
}

std::vector<int> TTreatmentMainSearch::ManagedIds() const
{
    if (!ChUnderMyCntr->checked())
        return {};
    const std::optional<int> one = lookupId(cmbUnderMyCntr);
    if (!one)
        return managed_;
    // Only a user the searcher manages: a forged choice adds nobody.
    for (int id : managed_)
        if (id == *one)
            return {id};
    return {};
}

void TTreatmentMainSearch::Search()
{
    SessionContext& m = CurrentSession();
    const corr::TCorrSearchSql q =
        corr::BuildCorrSearch(m.Conn, Criteria(), m.LoginUserInfo.User_id,
                              m.LoginUserInfo.Parent_ID, ManagedIds());
    web::QueryRowSource& rows = resultRows();
    // RecordListSelect is "Select <columns> From Doc_TreatmentStore"; the where starts " Where ".
    const std::string& sel = corr::RecordListSelect();
    const std::size_t from = sel.find(" From Doc_TreatmentStore ");
    rows.setQuery(sel.substr(7, from - 7), sel.substr(from + 6), q.where.substr(7), q.params,
                  "Doc_TreatmentStore.Treatment_id", {}, "Doc_TreatmentStore");
    // A page of records is found first and only then named: SQLite would otherwise name every
    // record found before it sorts them.
    rows.cutBeforeJoins(true);
    for (const char* f : {"Treatment_Name", "treatment_Serial", "Remarks"})
        rows.allowSort(f, std::string("Doc_TreatmentStore.") + f);
    rows.allowSort("Caption",
                   corr::NameOfRecordSql("Caption", "Folders", "Folder_id", "Folder_id"));
    last_ = q;
    showResults(txt::Found);
}

void TTreatmentMainSearch::SearchClear()
{
    clearSearch();
    last_.reset();
    xTreatment_ID->setText("");
    for (web::ComboBox* c :
         {lbStatus, lbLocked, cmbDepartment, cmbTreat_type, cmbTreat_Source_type, cmbInit_Entity,
          cmbReceipt_Entity, cmbFrom_Entity, cmbTo_Entity, cmbTreat_priority_level,
          cmbTreat_Direction, cmbTreat_File_OF_Saved, cmbUnderMyCntr})
        c->setItemIndex(0);
    xDocName->setFocus();
}

bool TTreatmentMainSearch::CurrentRecord(Current& out)
{
    int row = 0;
    if (!currentRow(row))
        return false;
    const auto id = rows_->value(row, "Treatment_id");
    out.id = id.isNullOrEmpty() ? 0 : id.toInt64();
    out.serial = textOf(rows_->value(row, "treatment_Serial"));
    out.name = textOf(rows_->value(row, "Treatment_Name"));
    out.locked = IntOf(rows_->value(row, "Locked"));
    out.folderId = IntOf(rows_->value(row, "Folder_id"));
    return true;
}

void TTreatmentMainSearch::btnHistoryClick()
{
    Current r;
    if (!CurrentRecord(r))
        return;
    if (r.locked != 0)
        throw platform::UserError(txt::TreatLocked.ar, txt::TreatLocked.en);
    ShowTreatmentHistory(r.id);
}

void TTreatmentMainSearch::btn_EditClick()
{
    Current r;
    if (!CurrentRecord(r))
        return;
    if (r.locked != 0)
        throw platform::UserError(txt::TreatLocked.ar, txt::TreatLocked.en);
    ShowTreatmentEdit(
        [this](int result) {
            if (result == web::mrOk)
                reloadResults();
        },
        r.locked, r.folderId, r.id);
}

void TTreatmentMainSearch::btnPrintClick()
{
    if (!last_)
        return;
    // Every record found, in the order the list shows them (not only the page on screen).
    const platform::db::QueryResult r = CurrentSession().Conn.query(
        corr::RecordListSelect() + last_->where + " Order By Doc_TreatmentStore.Treatment_id Desc",
        last_->params);
    std::vector<std::string> fields;
    for (const auto& c : r.columns)
        fields.push_back(c.name);
    platform::report::MemoryRowSource data("searchDb", fields);
    for (std::size_t i = 0; i < r.rowCount(); ++i) {
        std::vector<platform::report::Value> row;
        for (std::size_t c = 0; c < r.columns.size(); ++c)
            row.push_back(ReportDataset::toReportValue(r.value(i, static_cast<int>(c))));
        data.addRow(std::move(row));
    }
    int printer = -1;
    try {
        printer = std::stoi(ReadIniValue("GenSetting", "DPrinterIndex", -1));
    } catch (const std::exception&) {
    }
    platform::report::Report rep;
    // "Treatment_Search.fr3" reads right to left; "eTreatment_Search.fr3" is the English one.
    if (!LoadReport(rep, ChooseText("", "e") + "Treatment_Search", printer))
        return;
    rep.setVariable("RepTitle", ReportTextValue(Pick(txt::ReportTitle)));
    data.first();
    rep.addDataset(data);
    rep.prepare();
    DataFrTools().MyFrxShow(rep);
}

namespace {

void showHost(TClassGenCallback callBack)
{
    searchkit::ShowInHost(TTreatmentMainSearch::kClassName, txt::Caption, std::move(callBack));
}

} // namespace

void ShowTreatmentSearch()
{
    if (!GetScreenPermission("Treatment_search", "Open"))
        RaiseErrorMsg(Pick(txt::NoRight));
    showHost({});
}

void ShowTreatmentPicker(
    std::function<void(int, TCurrencyId, const std::string&, const std::string&)> callBack)
{
    showHost([cb = std::move(callBack)](TClassGenForm& host, int result) {
        auto* frame = dynamic_cast<TTreatmentMainSearch*>(host.Frame);
        TTreatmentMainSearch::Current r;
        if (!frame || !frame->CurrentRecord(r))
            r = {};
        if (cb)
            cb(result, r.id, r.serial, r.name);
    });
}

namespace {
const bool registered = [] {
    web::registerFrameClass<TTreatmentMainSearch>(TTreatmentMainSearch::kClassName);
    RegisterMainPageScreen("ShowTreatmentSearch", ShowTreatmentSearch, "Treatment_search");
    RegisterProc("ShowTreatmentSearch", ShowTreatmentSearch);
    return true;
}();
} // namespace
