#pragma once
// The list of users (and groups) a workflow state assigns and notifies, edited as the
// comma-separated id text the state stores. The dialog writes nothing: the state editor takes
// the text on Ok and stores it with the state.
#include "platform/web/Form.h"

#include <functional>
#include <string>

namespace platform::web {
class Button;
class Grid;
} // namespace platform::web

class TStateAssignUserEdit : public platform::web::Form {
public:
    static constexpr const char* kFormName = "StateAssignUserEdit";

    // Closes itself at once when nobody is logged in.
    explicit TStateAssignUserEdit(platform::web::Session& session);

    // The list shown, from the id text (each id once; names from secUsers, "0" when missing).
    void Fill(const std::string& userIds);
    // The result: the listed ids joined by ",", set by Ok; empty for an empty list.
    std::string UserIds;

    platform::web::Grid* G = nullptr;
    platform::web::Button *btn_Add = nullptr, *btn_Del = nullptr, *btnOk = nullptr,
                          *btnCancel = nullptr;

    void btn_AddClick();
    void btn_DelClick();
    void btnOkClick();
};

using TStateAssignUserCallback = std::function<void(TStateAssignUserEdit& form, int modalResult)>;

// Opens the dialog on the id text and returns at once; the callback reads UserIds after Ok.
// A piece of the text that is not a whole number is refused and nothing opens.
void ShowStateAssignUserEdit(TStateAssignUserCallback callBack, const std::string& userIds);
