#include "shell/MainPageJobs.h"

#include "archive/TAssignmentListEdit.h"
#include "common/AppLog.h"
#include "common/AssignmentFilters.h"
#include "common/Permissions.h"
#include "common/SessionConnection.h"
#include "common/SessionData.h"
#include "common/TMailSender.h"
#include "domain/correspondence/LateCorrespondence.h"
#include "domain/workflow/WorkflowEngine.h"
#include "library/IntDates.h"
#include "platform/db/Connection.h"
#include "platform/db/Dialect.h"
#include "platform/db/Keys.h"
#include "platform/db/Transaction.h"
#include "shell/TMainForm.h"
#include "shell/TUniMainModule.h"

#include <cctype>
#include <cmath>
#include <mutex>

using platform::db::Connection;
using platform::db::Transaction;
using platform::db::TransactionMode;
using platform::db::Variant;

namespace {

std::mutex engineMutex;
TStateExpireActions& engine()
{
    static TStateExpireActions e;
    return e;
}

std::string upper(std::string_view s)
{
    std::string u(s);
    for (char& c : u)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return u;
}

double storedNumber(const Variant& v)
{
    if (v.isNullOrEmpty())
        return 0;
    double d = 0;
    return platform::db::parseDouble(v.toString(), d) ? d : 0;
}

// Clears a re-entry flag however the job ends.
struct FlagGuard {
    bool& flag;
    explicit FlagGuard(bool& f) : flag(f) { flag = true; }
    ~FlagGuard() { flag = false; }
};

// The program's overdue hook is the workflow engine's expiry actions.
const bool engineRegistered = [] {
    RegisterStateExpireActions(workflow::RunStateExpireActions);
    return true;
}();

const char* kTreatmentJoin = "Doc_TreatmentStore  inner join Doc_Assignent on "
                             "(Doc_TreatmentStore.Current_Assignment_Id = "
                             "Doc_Assignent.Assignment_Id)";

} // namespace

void RegisterStateExpireActions(TStateExpireActions actions)
{
    std::lock_guard lock(engineMutex);
    engine() = std::move(actions);
}

bool RunStateExpireActions(int DocId, int FolderId, int FlowId, int StateId,
                           TCurrencyId TreatmentId, TCurrencyId EmpId, TCurrencyId DeptId,
                           bool Expire)
{
    TStateExpireActions e;
    {
        std::lock_guard lock(engineMutex);
        e = engine();
    }
    return e ? e(DocId, FolderId, FlowId, StateId, TreatmentId, EmpId, DeptId, Expire) : false;
}

bool ClaimServerRun(Connection& conn, std::string_view settingName, std::int64_t runKey)
{
    const std::string name = upper(settingName);
    Transaction tx(conn, TransactionMode::Immediate);
    // The settings store allocates Settings ids under the same lock.
    conn.dialect().lockKey(conn, "Settings", "Setting_id");
    const auto rows = conn.query("SELECT Setting_id, Setting_value FROM Settings WHERE "
                                 "COALESCE(User_ID, 0) = 0 AND COALESCE(Dept_ID, 0) = 0 AND "
                                 "UPPER(Setting_name) = ? ORDER BY Setting_id",
                                 {name});
    const std::string value = std::to_string(runKey);
    bool won = false;
    if (rows.rowCount() == 0) {
        const Variant id = platform::db::nextKey(conn, "Settings", "Setting_id");
        conn.execute("INSERT INTO Settings (Setting_id, Setting_name, Setting_value, Dept_ID, "
                     "User_ID) VALUES (?, ?, ?, 0, 0)",
                     {id, name, value});
        won = true;
    } else if (storedNumber(rows.value(0, 1)) < static_cast<double>(runKey)) {
        // Conditional on the value read, so a writer that bypassed the lock cannot make two
        // winners.
        const Variant old = rows.value(0, 1);
        const std::int64_t n =
            old.isNull()
                ? conn.execute("UPDATE Settings SET Setting_value = ? WHERE Setting_id = ? AND "
                               "COALESCE(User_ID, 0) = 0 AND COALESCE(Dept_ID, 0) = 0 AND "
                               "Setting_value IS NULL",
                               {value, rows.value(0, 0)})
                : conn.execute("UPDATE Settings SET Setting_value = ? WHERE Setting_id = ? AND "
                               "COALESCE(User_ID, 0) = 0 AND COALESCE(Dept_ID, 0) = 0 AND "
                               "Setting_value = ?",
                               {value, rows.value(0, 0), old});
        won = n == 1;
    }
    tx.commit();
    return won;
}

int SendTimeToInt(const std::string& sendTime)
{
    // A 12-hour time ("08:30 PM") as written under the session's AM/PM setting.
    std::string text = sendTime;
    int afternoon = -1; // -1: a 24-hour time
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    if (text.size() > 2) {
        const std::string tail = text.substr(text.size() - 2);
        if (tail == "AM" || tail == "am" || tail == "PM" || tail == "pm") {
            afternoon = tail[0] == 'P' || tail[0] == 'p' ? 12 : 0;
            text.resize(text.size() - 2);
            while (!text.empty() && text.back() == ' ')
                text.pop_back();
        }
    }
    int parts[3] = {0, 0, 0};
    int count = 0;
    bool digit = false;
    for (char c : text) {
        if (c == ' ' && !digit && count == 0)
            continue;
        if (c >= '0' && c <= '9') {
            if (count >= 3 || parts[count] > 99)
                return 0;
            parts[count] = parts[count] * 10 + (c - '0');
            digit = true;
        } else if (c == ':' && digit && count < 2) {
            ++count;
            digit = false;
        } else {
            return 0;
        }
    }
    if (!digit || count < 1 || parts[0] > 23 || parts[1] > 59 || parts[2] > 59)
        return 0;
    if (afternoon >= 0) {
        if (parts[0] < 1 || parts[0] > 12)
            return 0;
        parts[0] = parts[0] % 12 + afternoon;
    }
    return parts[0] * 100 + parts[1];
}

platform::web::Text CounterCaption(int item, int count)
{
    platform::web::Text t;
    switch (item) {
    case 2:
        t = {" الملفات الموجة لى ", "Assigned to me"};
        break;
    case 3:
        t = {"تنبيهات ", "Notifications"};
        break;
    case 5:
        t = {"المعاملات الموجه ", "Treatment Assigned"};
        break;
    case 6:
        t = {"المعاملات المتأخرة", "Late Treatment"};
        break;
    default:
        break;
    }
    const std::string n = "(" + std::to_string(count) + ")";
    return {t.ar + n, t.en + n};
}

std::string OverdueCondition(int today)
{
    // An assignment without a deadline (0) is never overdue.
    return "(Doc_Assignent.DeadeLine_Date > 0)and (Doc_Assignent.DeadeLine_Date <  " +
           std::to_string(today) + ")and (Doc_Assignent.Completed=0) ";
}

bool TMainPageJobs::DailyMailJob(TDateTime now)
{
    if (mailRunning_)
        return false;
    FlagGuard running(mailRunning_);
    TUniMainModule& m = UniMainModule();
    TAppSetupDataRec& s = m.AppSettings;
    // Mail must be on, and so must its automatic sending ("Allow Auto Mail Sender").
    if (m.LoginUserInfo.User_id == 0 || !s.AllowMailSender || !s.Mail.Automatic)
        return false;
    const int today = DateToInt(now);
    if (TimeToInt(now) < SendTimeToInt(s.Mail.sendTime) || today <= s.AutoMailSendLastDate)
        return false;
    // A session whose user may not send leaves the day to one that may.
    if (!GetScreenPermission("Mail_Sender", "Open") || !m.Conn.isOpen())
        return false;
    bool won = false;
    try {
        won = ClaimServerRun(m.Conn, kDailyMailSetting, today);
    } catch (const std::exception& e) {
        AppendLogLine(std::string("Daily mail: the day could not be claimed: ") + e.what());
        return false;
    }
    s.AutoMailSendLastDate = today;
    if (!won)
        return false;
    s.Mail.IsSentEmail = true;
    try {
        const int sent = AutoSendMail();
        AppendLogLine("Daily mail: " + std::to_string(sent) + " e-mail(s) sent");
    } catch (const std::exception& e) {
        AppendLogLine(std::string("Daily mail: sending stopped: ") + e.what());
    }
    return true;
}

int TMainPageJobs::OverduePass(TDateTime now)
{
    if (overdueRunning_)
        return -1;
    FlagGuard running(overdueRunning_);
    {
        std::lock_guard lock(engineMutex);
        if (!engine())
            return 0; // no workflow engine in this program: nothing to hand over
    }
    TUniMainModule& m = UniMainModule();
    if (m.LoginUserInfo.User_id == 0 || !m.Conn.isOpen())
        return -1;
    const int today = DateToInt(now);
    // Whole seconds first: a date-time's fraction is rarely exact.
    const std::int64_t period = std::llround(now * 86400.0) / kOverduePeriodSeconds;
    int handed = 0;
    try {
        if (!ClaimServerRun(m.Conn, kOverduePassSetting, period))
            return -1;
        const std::string c = OverdueCondition(today);
        if (m.Conn.DCount(kTreatmentJoin, c) <= 0)
            return 0;
        const auto rows = m.Conn.query(
            std::string("select Doc_TreatmentStore.Folder_id, Doc_TreatmentStore.Flow_ID, "
                        "Doc_TreatmentStore.State_ID, Doc_TreatmentStore.Treatment_id "
                        " from ") +
            kTreatmentJoin + " where " + c + " order by Doc_TreatmentStore.Treatment_id");
        auto intOf = [](const Variant& v) { return v.isNullOrEmpty() ? 0 : v.toInt(); };
        for (std::size_t i = 0; i < rows.rowCount(); ++i) {
            const TCurrencyId treatment =
                rows.value(i, 3).isNullOrEmpty() ? 0 : rows.value(i, 3).toCurrency().roundToInt();
            try {
                RunStateExpireActions(0, intOf(rows.value(i, 0)), intOf(rows.value(i, 1)),
                                      intOf(rows.value(i, 2)), treatment, 0, 0, true);
            } catch (const std::exception& e) {
                AppendLogLine("Overdue pass: correspondence " + std::to_string(treatment) + ": " +
                              e.what());
            }
            ++handed;
        }
    } catch (const std::exception& e) {
        AppendLogLine(std::string("Overdue pass: ") + e.what());
        return -1;
    }
    return handed;
}

TMainPageCounters TMainPageJobs::Counters(int today) const
{
    TUniMainModule& m = UniMainModule();
    const int u = m.LoginUserInfo.User_id;
    const int g = m.LoginUserInfo.Parent_ID;
    TMainPageCounters c;
    if (!m.Conn.isOpen())
        return c;

    // Documents whose current assignment names the user or his group and is not complete:
    // the condition of the assigned documents' list.
    const platform::db::Criteria assigned = AssignedDocuments(u, g);
    c.AssignedToMe = m.Conn.DCount(kAssignedDocsFrom, assigned.sql(), assigned.params());

    // What the inbox's two pages list by default: correspondence rows (Treatment_id above 0)
    // and document rows (0), neither read nor ignored, addressed to the user.
    c.Notifications = m.Conn.DCount(
        "WorkflowInbox", "To_User_ID = ? And Seen = 0 And InboxIgnore = 0 And Treatment_id >= 0",
        {u});

    // Correspondence whose current assignment names the user or his group: the assigned
    // records' list's condition.
    const platform::db::Criteria records = AssignedRecords({u, g});
    c.TreatmentAssigned = m.Conn.DCount(kLateFrom, records.sql(), records.params());

    // Late records of the user, his group and the users he manages: the late list's condition.
    std::string managed;
    GetManagedUserIds(u, managed);
    std::vector<std::int64_t> ids{u, g};
    for (std::string rest = managed; !rest.empty();) {
        const auto comma = rest.find(',');
        const std::string item = rest.substr(0, comma);
        rest = comma == std::string::npos ? "" : rest.substr(comma + 1);
        if (!item.empty() && item.find_first_not_of("0123456789") == std::string::npos)
            ids.push_back(std::stoll(item));
    }
    const platform::db::Criteria late = LateAssignedRecords(today, ids);
    c.TreatmentLate = m.Conn.DCount(kLateFrom, late.sql(), late.params());
    return c;
}
