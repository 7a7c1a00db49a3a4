#pragma once
// "User Log": the log rows of one account, optionally limited to a period, printed through the
// "UserLog" template and cleared for a date range. One instance per session, shown modally;
// UserId, DateFrom and DateTo keep their values while the instance lives.
#include "library/Tx60MsgHolder.h"
#include "platform/web/Form.h"

#include <memory>
#include <string>

namespace platform::web {
class Button;
class DataSource;
class DBText;
class Edit;
class Grid;
class Image;
class Label;
class Panel;
} // namespace platform::web
namespace platform::report {
class Report;
}
class Tx60ADODataSet;

class TUserLog : public platform::web::Form {
public:
    static constexpr const char* kFormName = "UserLog";

    explicit TUserLog(platform::web::Session& session);
    ~TUserLog() override;

    int UserId = 0;
    int DateFrom = 0, DateTo = 0; // yyyymmdd, 0 = not set

    Tx60MsgHolder Fx; // 1 "In Archive", 2 "Checked out" (not shown)
    std::unique_ptr<Tx60ADODataSet> db;
    std::unique_ptr<platform::web::DataSource> dsLog;
    std::unique_ptr<platform::report::Report> Rep;

    platform::web::Panel* pnlHeader = nullptr;
    platform::web::Image* imgLogo = nullptr;
    platform::web::Label* lbUserName = nullptr;
    platform::web::DBText* xUser_name = nullptr;
    platform::web::Label* lblFrom = nullptr;
    platform::web::Edit* xDateFrom = nullptr;
    platform::web::Button* btnDateFrom = nullptr;
    platform::web::Label* lblTo = nullptr;
    platform::web::Edit* xDateTo = nullptr;
    platform::web::Button* BtnDateTo = nullptr;
    platform::web::Button* btnSearch = nullptr;
    platform::web::Panel* ToolBar = nullptr;
    platform::web::Button* btnOk = nullptr;
    platform::web::Button* btnClearLog = nullptr;
    platform::web::Button* btnPRint = nullptr;
    platform::web::Grid* G = nullptr;

    // One handler for the six buttons, as the toolbar wires them.
    void Button_Click(platform::web::Button* Sender);
    // Lists the rows of UserId within the bounds whose edits are not blank (both inclusive).
    void Search();
    // With the "Delete" right: the range dialog, then the rows of every account in its range go.
    void ClearLog();
    // The current rows through the "UserLog" template as a PDF; failures are swallowed.
    void Print();

private:
    // The name of the account UserId, "" when there is none.
    std::string accountName();
    void PickDate(bool from);
    void DateKey(platform::web::Key& k, bool from);
};

// The session's viewer, created on first use (and again after it was closed).
TUserLog& UserLog();
// With the "Open" right on "User_Log": the viewer on UserId, shown modally with an empty list
// until the first search. Nothing happens without the right.
void ShowUserLog(int UserId);
