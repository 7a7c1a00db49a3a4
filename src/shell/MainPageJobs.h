#pragma once
// The main page's timed work, apart from the page so that it runs headless:
// - the daily automatic mail, when mail and its automatic sending are on, sent once a day for
//   the whole server from the configured time on (Mail.sendTime), by whichever logged-in session
//   claims the day first in the database;
// - the overdue pass, which hands each correspondence record whose current assignment is past
//   its deadline and not completed to the workflow engine's expiry actions, at most once per
//   period for the whole server;
// - the four counters of the page's buttons, for the session's user.
// Claims are conditional updates of a Settings row (program-wide, user 0), so sessions,
// and server processes sharing one database, never both win the same day or period.
#include "library/CurrencyId.h"
#include "library/DateTimeUtils.h"
#include "platform/web/Text.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace platform::db {
class Connection;
}

// The workflow engine's expiry actions of a state (document, folder, flow, state,
// correspondence, employee, department, expire); the result is the engine's.
using TStateExpireActions =
    std::function<bool(int DocId, int FolderId, int FlowId, int StateId, TCurrencyId TreatmentId,
                       TCurrencyId EmpId, TCurrencyId DeptId, bool Expire)>;
// The engine registers its procedure while the program starts; until then the overdue pass
// finds nothing to call and only counts.
void RegisterStateExpireActions(TStateExpireActions actions);
// Calls the registered engine; false when none is registered.
bool RunStateExpireActions(int DocId, int FolderId, int FlowId, int StateId,
                           TCurrencyId TreatmentId, TCurrencyId EmpId, TCurrencyId DeptId,
                           bool Expire);

// Settings rows that hold the last claimed run (program-wide, user 0, department 0).
inline constexpr std::string_view kDailyMailSetting = "AutoMailSendLastDate";
inline constexpr std::string_view kOverduePassSetting = "OverduePassLastRun";
inline constexpr int kOverduePeriodSeconds = 50;

// Moves the named setting to runKey when its stored number is below runKey (a missing row or
// a text that is no number counts as 0) and tells whether this call did it: of several
// callers for the same runKey, at the same time or later, exactly one gets true. Throws the
// database's error (nothing is then claimed).
bool ClaimServerRun(platform::db::Connection& conn, std::string_view settingName,
                    std::int64_t runKey);

// Mail.sendTime ("hh:mm", seconds ignored, or "hh:mm AM" / "hh:mm PM") as hour*100 + minute;
// a text that is no time of day gives the default 0 (midnight).
int SendTimeToInt(const std::string& sendTime);

struct TMainPageCounters {
    int AssignedToMe = 0;      // documents assigned to the user or his group
    int Notifications = 0;     // unread, not ignored inbox rows of correspondence or others
    int TreatmentAssigned = 0; // correspondence assigned to the user or his group
    int TreatmentLate = 0;     // late correspondence of the user, his group, managed users
};

// Caption of a counter button: the page's text (item 2 "Assigned to me", 3 "Notifications",
// 5 "Treatment Assigned", 6 "Late Treatment") followed by "(" + count + ")".
platform::web::Text CounterCaption(int item, int count);

// The jobs of one main page, with their re-entry flags. Every call works on the current
// session (UniMainModule()) and does nothing before a user has logged in.
class TMainPageJobs {
public:
    // One tick of the daily mail: when mail and its automatic sending are on (AllowMailSender,
    // Mail.Automatic), now's time of day has reached
    // Mail.sendTime, the user may open the mail sender and the day has not been claimed yet,
    // claims it and sends every unsent inbox e-mail (AutoSendMail). True when this call claimed
    // the day. The session remembers the claimed (or found) day, so later ticks that day do
    // not touch the database.
    bool DailyMailJob(TDateTime now);
    // The overdue pass: claims the current period and hands every overdue correspondence
    // record to RunStateExpireActions (document 0, employee and department 0, expire true).
    // Returns how many records were handed over; -1 when skipped (running already, nobody
    // logged in, the period claimed by someone else, or a database error, which is logged).
    int OverduePass(TDateTime now);
    // The four counts for the session's user; a count that cannot be read is 0.
    TMainPageCounters Counters(int today) const;

    bool MailJobRunning() const { return mailRunning_; }
    bool OverduePassRunning() const { return overdueRunning_; }

private:
    bool mailRunning_ = false;
    bool overdueRunning_ = false;
};

// The overdue condition on the current assignment for today (yyyymmdd).
std::string OverdueCondition(int today);
