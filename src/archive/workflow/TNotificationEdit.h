#pragma once
// A notification template: subject, body and recipients. Adding or removing a recipient saves
// the template at once (a new one takes its id then); Ok saves and answers the id.
#include "platform/web/Form.h"

#include <functional>
#include <string>

namespace platform::web {
class Button;
class Edit;
class Grid;
} // namespace platform::web

class TNotificationEdit : public platform::web::Form {
public:
    static constexpr const char* kFormName = "NotificationEdit";

    // Closes itself at once when nobody is logged in.
    explicit TNotificationEdit(platform::web::Session& session);

    // Shows the template (a new, empty one for 0 or an id that is gone).
    void Load(int notifyId);
    // The template's id: the one opened, replaced by the saved id after every save.
    int NotifyId = 0;

    platform::web::Edit *xNotification_Id = nullptr, *xSubject = nullptr,
                        *dbmmoDescription = nullptr;
    platform::web::Grid* G = nullptr;
    platform::web::Button *btnAdd = nullptr, *btnDel = nullptr, *btnOk = nullptr,
                          *btnCancel = nullptr;

    void btnAddClick();
    void btnDelClick();
    void btnOkClick();

private:
    void save();
    std::string listedIds() const;
    void fillRecipients(const std::string& userIds);
};

using TNotificationEditCallback = std::function<void(TNotificationEdit& form, int modalResult)>;

// Opens the editor on the template (0: a new one) and returns at once; the callback reads
// NotifyId.
void ShowNotificationEdit(TNotificationEditCallback callBack, int notifyId);
