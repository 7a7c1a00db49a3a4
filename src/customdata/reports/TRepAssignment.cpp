#include "customdata/reports/TRepAssignment.h"

#include "common/AssignmentFilters.h"
#include "common/MainPageScreens.h"
#include "common/ReportFormat.h"
#include "common/ScreenKit.h"
#include "common/TTUniFormCalendar.h"
#include "common/TUniFormSelectUser.h"
#include "common/TextUtils.h"
#include "customdata/reports/ReportScreens.h"
#include "customdata/reports/TRepFolderDocDetails.h"
#include "library/IntDates.h"
#include "library/LibUtils.h"
#include "library/Tx11AdoConnection.h"
#include "platform/db/Criteria.h"
#include "platform/db/QueryResult.h"
#include "platform/report/MemoryRowSource.h"
#include "platform/report/Report.h"
#include "platform/web/Button.h"
#include "platform/web/Edit.h"
#include "platform/web/Session.h"
#include "session/SessionContext.h"

namespace web = platform::web;
namespace db = platform::db;
using web::Text;

namespace {

namespace txt {
const Text AssignedCaption{"وثائق مخصصة لمستخدم خلال فترة ", "Assigned Document to user"};
const Text AssignedDescription{
    "الوثائق التي يسمي تخصيصها الحالي المستخدم المختار، في مجلد ومجلداته الفرعية وفترة عند الطلب.",
    "The documents whose current assignment names the chosen user, in a folder with its sub "
    "folders and a period when asked."};
const Text LateCaption{"الوثائق المتأخرة", "Late Document "};
const Text LateDescription{"الوثائق التي تجاوز تخصيصها الحالي موعده النهائي ولم يكتمل.",
                           "The documents whose current assignment is past its deadline and not "
                           "completed."};
const Text PerformanceCaption{"اداء الموظفين على المعاملات", "User Performance"};
const Text PerformanceDescription{
    "لكل مستخدم أكمل تخصيصات: مجموع الأيام المقدرة والفعلية وأيام التبكير.",
    "For each user who completed assignments: the sums of assumed, actual and early days."};
const Text User{"المستخدم :", "User :"};
const Text Folder{"المجلد :", "Folder :"};
const Text From{"من تاريخ :", "From :"};
const Text To{"إلى تاريخ :", "To :"};
const Text PickUser{"اختيار المستخدم", "Choose the user"};
const Text PickFolder{"اختيار المجلد", "Choose the folder"};
const Text PickDate{"اختيار التاريخ (مسح بزر Backspace)", "Choose the date (Backspace clears it)"};
} // namespace txt

const bool registered = [] {
    RegisterMainPageScreen("ShowRepAssignmentDocuments", ShowRepAssignmentDocuments,
                           TRepAssignmentDocuments::kScreenKey);
    RegisterMainPageScreen("ShowRepLateDocument", ShowRepLateDocument,
                           TRepLateDocument::kScreenKey);
    RegisterMainPageScreen("ShowRepUserPerformance", ShowRepUserPerformance,
                           TRepUserPerformance::kScreenKey);
    return true;
}();

const char* const kDocumentColumns =
    "Select Doc_Store.*, Doc_Ver.Doc_size, secUsers.User_name, Sec1.User_name As lockUserName, "
    "Folders.Caption, Classes.Class_name, Folders.Parent_id, Doc_Assignent.DeadeLine_Date, "
    "Doc_Assignent.Assignment_Id, Doc_Assignent.Assigned_to_IDS, Doc_Assignent.Assign_Date, "
    "Doc_Assignent.Assign_Time, Doc_Assignent.Assigned_to_UserNames, Sec3.User_name As "
    "AssignedFrom, Folders.Folder_Code ";

// Documents with their current assignment (documents without one never appear).
const char* const kDocumentJoins =
    "From Doc_Store Inner Join Doc_Assignent On Doc_Store.Current_Assignment_Id = "
    "Doc_Assignent.Assignment_Id "
    "Inner Join Doc_Ver On Doc_Ver.Doc_id = Doc_Store.Doc_id And Doc_Ver.Doc_ver = "
    "Doc_Store.Doc_ver "
    "Inner Join Folders On Folders.Folder_id = Doc_Store.Folder_id "
    "Left Join secUsers Sec3 On Sec3.User_id = Doc_Assignent.User_id "
    "Left Join secUsers On secUsers.User_id = Doc_Ver.User_id "
    "Left Join Classes On Classes.Class_id = Doc_Store.Class_id "
    "Left Join secUsers Sec1 On Sec1.User_id = Doc_Store.User_id";

const char* const kDocumentOrder = "Folders.Parent_id, Folders.Folder_Code, Doc_Store.Doc_id";

int todayInt()
{
    return DateToInt(::Date());
}

} // namespace

TRepAssignmentBase::TRepAssignmentBase(web::Session& s, const char* name, const Text& caption,
                                       const Text& description, const char* templateName,
                                       Filters filters)
    : Form(s, name), template_(templateName)
{
    setBounds(0, 0, 600, 360);
    setAutoSize(true);
    const auto head =
        customdata::reports::AddReportHead(*this, caption, description, [this] { Print(); });
    btnPRint = head.print;
    btnOk = head.close;
    using customdata::reports::AddPickerRow;
    AddPickerRow(head.rows, txt::User, "xUserName", "BtnGetUser", txt::PickUser, xUserName,
                 BtnGetUser);
    BtnGetUser->onClick = [this] { PickUser(); };
    if (filters.folder) {
        AddPickerRow(head.rows, txt::Folder, "xFolderName", "BtnGetFolder", txt::PickFolder,
                     xFolderName, BtnGetFolder);
        BtnGetFolder->onClick = [this] { PickFolder(); };
    }
    if (filters.dates) {
        AddPickerRow(head.rows, txt::From, "xDateFrom", "btnDateFrom", txt::PickDate, xDateFrom,
                     btnDateFrom);
        AddPickerRow(head.rows, txt::To, "xDateTo", "btnDateTo", txt::PickDate, xDateTo, btnDateTo);
        btnDateFrom->onClick = [this] { PickDate(true); };
        btnDateTo->onClick = [this] { PickDate(false); };
        xDateFrom->onKeyDown = [this](web::Key& k) { DateKey(k, true); };
        xDateTo->onKeyDown = [this](web::Key& k) { DateKey(k, false); };
    }

    customdata::reports::FinishReportScreen(*this);
}

bool TRepAssignmentBase::userChosen() const
{
    return !Trim(xUserName->text()).empty();
}
bool TRepAssignmentBase::folderChosen() const
{
    return xFolderName && !Trim(xFolderName->text()).empty();
}
bool TRepAssignmentBase::fromChosen() const
{
    return xDateFrom && !Trim(xDateFrom->text()).empty();
}
bool TRepAssignmentBase::toChosen() const
{
    return xDateTo && !Trim(xDateTo->text()).empty();
}

std::vector<std::int64_t> TRepAssignmentBase::folderIds() const
{
    std::vector<std::int64_t> ids;
    for (int id : customdata::reports::FolderAndSubFolders(FolderId, true))
        ids.push_back(id);
    return ids;
}

void TRepAssignmentBase::PickUser()
{
    static thread_local int unusedId = 0;
    static thread_local std::string unusedName;
    ShowUniFormSelectUserForReport(
        [this](TUniFormSelectUser& f, int result) {
            if (result != web::mrOk || f.SelectedUserId == 0)
                return;
            UserId = f.SelectedUserId;
            xUserName->setText(f.SelectedUserName);
        },
        unusedId, unusedName);
}

void TRepAssignmentBase::PickFolder()
{
    customdata::reports::PickFolder([this](int id, const std::string& name) {
        FolderId = id;
        xFolderName->setText(name);
    });
}

void TRepAssignmentBase::PickDate(bool from)
{
    ShowFormCalendar(
        [this, from](TTUniFormCalendar& f, int result) {
            if (result != web::mrOk || f.SelectedDate == 0)
                return;
            (from ? DateFrom : DateTo) = f.SelectedDate;
            std::string shown;
            FormatIntDate(f.SelectedDate, shown);
            (from ? xDateFrom : xDateTo)->setText(shown);
        },
        false, 0);
}

void TRepAssignmentBase::DateKey(web::Key& k, bool from)
{
    if (k.key != "Backspace" && k.key != "Delete")
        return;
    k.handled = true;
    (from ? DateFrom : DateTo) = 0;
    (from ? xDateFrom : xDateTo)->setText("");
}

void TRepAssignmentBase::Print()
{
    std::unique_ptr<platform::report::MemoryRowSource> rows = BuildRows();
    customdata::reports::PrintReport(template_, [&](platform::report::Report& r) {
        r.setVariable("UserName", ReportTextValue(userChosen() ? Trim(xUserName->text()) : ""));
        r.setVariable("FolderName",
                      ReportTextValue(folderChosen() ? Trim(xFolderName->text()) : ""));
        r.setVariable("DateFrom", std::to_string(fromChosen() ? DateFrom : 0));
        r.setVariable("DateTo", std::to_string(toChosen() ? DateTo : 0));
        rows->first();
        r.addDataset(*rows);
    });
}

namespace {

void addDates(db::Criteria& c, bool from, int dateFrom, bool to, int dateTo)
{
    // Bounds as the user picked them: a start after the end gives no rows.
    if (from)
        c.condition("Doc_Assignent.Assign_Date >= ?", {db::Variant(dateFrom)});
    if (to)
        c.condition("Doc_Assignent.Assign_Date <= ?", {db::Variant(dateTo)});
}

std::unique_ptr<platform::report::MemoryRowSource> documentRows(const db::Criteria& c)
{
    const db::Query q = c.where(std::string(kDocumentColumns) + kDocumentJoins, kDocumentOrder);
    const db::QueryResult r = CurrentSession().Conn.query(q.sql, q.params);
    return customdata::reports::DocumentRowsOf(r, "db", web::Session::current().arabic());
}

} // namespace

TRepAssignmentDocuments::TRepAssignmentDocuments(web::Session& s)
    : TRepAssignmentBase(s, kFormName, txt::AssignedCaption, txt::AssignedDescription,
                         "Rep_Assignment_Documents", {true, true})
{
}

std::unique_ptr<platform::report::MemoryRowSource> TRepAssignmentDocuments::BuildRows()
{
    db::Criteria c;
    if (userChosen())
        c.add(AssignedToIds("Doc_Assignent.Assigned_to_IDS", {UserId}));
    if (folderChosen())
        c.in("Folders.Folder_id", folderIds());
    addDates(c, fromChosen(), DateFrom, toChosen(), DateTo);
    return documentRows(c);
}

TRepLateDocument::TRepLateDocument(web::Session& s)
    : TRepAssignmentBase(s, kFormName, txt::LateCaption, txt::LateDescription,
                         "Rep_Late_Document", {true, false})
{
}

std::unique_ptr<platform::report::MemoryRowSource> TRepLateDocument::BuildRows()
{
    db::Criteria c;
    // Late as everywhere else: a deadline that is set, before today, and not completed.
    c.condition("Doc_Assignent.DeadeLine_Date > 0");
    c.condition("Doc_Assignent.DeadeLine_Date < ?", {db::Variant(Today ? Today : todayInt())});
    c.condition("Doc_Assignent.Completed = 0");
    // Folders somebody holds rights on; each document once, however many rights rows.
    c.condition("Exists (Select 1 From SecFolderDoc Where SecFolderDoc.Folder_Id = "
                "Doc_Store.Folder_id)");
    if (userChosen())
        c.add(AssignedToIds("Doc_Assignent.Assigned_to_IDS", {UserId}));
    if (folderChosen())
        c.in("Folders.Folder_id", folderIds());
    return documentRows(c);
}

TRepUserPerformance::TRepUserPerformance(web::Session& s)
    : TRepAssignmentBase(s, kFormName, txt::PerformanceCaption, txt::PerformanceDescription,
                         "Rep_User_Performance", {false, true})
{
}

std::unique_ptr<platform::report::MemoryRowSource> TRepUserPerformance::BuildRows()
{
    db::Criteria c;
    if (userChosen())
        c.condition("Doc_Assignent.Completed_User_ID = ?", {db::Variant(UserId)});
    addDates(c, fromChosen(), DateFrom, toChosen(), DateTo);
    db::Query q = c.where(
        "Select Doc_Assignent.Completed_User_ID, secUsers.User_name As Completed_UserName, "
        "Sum(Doc_Assignent.Assumed_Days) As Assumed_Days, Sum(Doc_Assignent.Actual_Days) As "
        "Actual_Days, Sum(Doc_Assignent.Assumed_Days - Doc_Assignent.Actual_Days) As EarlyDays "
        "From Doc_Assignent Inner Join secUsers On Doc_Assignent.Completed_User_ID = "
        "secUsers.User_id");
    q.sql += " Group By Doc_Assignent.Completed_User_ID, secUsers.User_name Order By "
             "secUsers.User_name";
    const db::QueryResult r = CurrentSession().Conn.query(q.sql, q.params);
    return customdata::reports::RowsOf(r, "db");
}

void ShowRepAssignmentDocuments()
{
    customdata::reports::ShowReportScreen(
        TRepAssignmentDocuments::kFormName, TRepAssignmentDocuments::kScreenKey,
        [] { return web::Session::current().create<TRepAssignmentDocuments>(); });
}

void ShowRepLateDocument()
{
    customdata::reports::ShowReportScreen(TRepLateDocument::kFormName, TRepLateDocument::kScreenKey,
                                          [] { return web::Session::current().create<TRepLateDocument>(); });
}

void ShowRepUserPerformance()
{
    customdata::reports::ShowReportScreen(
        TRepUserPerformance::kFormName, TRepUserPerformance::kScreenKey,
        [] { return web::Session::current().create<TRepUserPerformance>(); });
}
