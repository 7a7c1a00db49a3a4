#pragma once
// The user's workflow inbox: notifications about correspondence on one page, about documents
// on the other. By default a page lists only rows neither read nor ignored; "Show All" lists
// every row. A manager may add the rows of the users he manages (one or all of them). The user
// marks the current row read or ignores it, and may send a notification template at once.
#include "platform/db/Criteria.h"
#include "platform/web/Form.h"

#include <string>
#include <vector>

namespace platform::web {
class Button;
class CheckBox;
class ComboBox;
class Edit;
class Grid;
class PageControl;
class VectorRowSource;
} // namespace platform::web

class TNotificationViewEdit : public platform::web::Form {
public:
    static constexpr const char* kFormName = "NotificationViewEdit";
    static constexpr const char* kScreenKey = "Notification_View_Edit";

    explicit TNotificationViewEdit(platform::web::Session& session);

    // Fills the managed users' box and loads both pages.
    void Prepare();

    // One inbox page: correspondence (Treatment_id above 0) or general (Treatment_id 0).
    struct Page {
        bool correspondence = false;
        platform::web::Grid* grid = nullptr;
        platform::web::VectorRowSource* rows = nullptr;
        platform::web::Edit* subject = nullptr;
        platform::web::Edit* body = nullptr;
        platform::web::CheckBox* showAll = nullptr;
        platform::web::Button* markRead = nullptr;
        platform::web::Button* ignore = nullptr;
        std::vector<int> ids;                   // InboxId of each listed row
        std::vector<std::string> subjects, bodies;
    };
    Page Page1, Page2;

    platform::web::PageControl* Pages = nullptr;
    platform::web::CheckBox* ChUnderMyCntr = nullptr;
    platform::web::ComboBox* cmbUnderMyCntr = nullptr;
    platform::web::Button *x11BitBtn1 = nullptr, *x11BitBtn4 = nullptr;

    // The logged-in user, then the managed users asked for (none unless the box is checked).
    std::vector<int> Recipients() const;
    void LoadPage(Page& p);
    // A page's statement for the recipients, by InboxId.
    static platform::db::Query PageQuery(bool correspondence, bool showAll,
                                         const std::vector<int>& to);
    // Sets Seen (read) or InboxIgnore on the page's current row, then reloads the page. On an
    // empty page nothing happens; a failing update is shown and the page stays as it was.
    void Mark(Page& p, bool read);
    // Opens the template editor; the template chosen with OK notifies its recipients.
    void SendNotify();

private:
    void showCurrent(Page& p);
    std::string managed_; // GetManagedUserIds of the user, read once per preparation
};

void ShowNotificationViewEdit();
