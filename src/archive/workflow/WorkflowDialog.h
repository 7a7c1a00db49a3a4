#pragma once
// What the workflow dialogs share: their frame (caption, size, Ok and Cancel), the closing of a
// dialog nobody logged in to, the edit buttons only a user who may assign sees, the user list's
// add and remove, and how they are opened.
#include "common/detail/SessionDialog.h"
#include "platform/web/Form.h"
#include "platform/web/Session.h"
#include "platform/web/Text.h"

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

namespace platform::web {
class Button;
class ComboBox;
class Grid;
} // namespace platform::web
namespace kit {
struct OkCancel;
}

namespace wfdialog {

// The dialog's caption (the window's, and the caption frame "FormCap" with purpose under it)
// and its size.
void SetUp(platform::web::Form& f, const platform::web::Text& caption,
           const platform::web::Text& purpose, int width, int height);
// SetUp with the Ok/Cancel bar; Ok calls onOk.
kit::OkCancel SetUpWithOkCancel(platform::web::Form& f, const platform::web::Text& caption,
                                const platform::web::Text& purpose, int width, int height,
                                std::function<void()> onOk);

// Decorates the built dialog and closes it when nobody is logged in (false then). Each of
// editButtons saves a change, so a user who may not assign does not see them and only reads.
bool Finish(platform::web::Form& f, std::initializer_list<platform::web::Button*> editButtons);

// Asks question; on Yes, while the dialog is still open, runs then.
void ConfirmThen(platform::web::Form& f, const platform::web::Text& question,
                 std::function<void()> then);

// A user list (wflists::MakeUserList): the user chosen in the picker is added (one already
// listed is refused), or the current user removed after a confirmation; then runs after the
// change, while the dialog is open.
void AddPickedUser(platform::web::Form& f, platform::web::Grid* users,
                   std::function<void()> then = {});
void RemoveCurrentUser(platform::web::Form& f, platform::web::Grid* users,
                       std::function<void()> then = {});

// The id of the custom field chosen in combo (filled by wflists::FillCustomFields); refuses
// when none is chosen.
int ChosenField(const platform::web::ComboBox* combo, const std::vector<int>& fieldIds);

// Shows f modally; callBack, when set, gets f and the modal result.
template <class F> void ShowModal(F* f, std::function<void(F& form, int modalResult)> callBack)
{
    f->showModal([f, cb = std::move(callBack)](int result) {
        if (cb)
            cb(*f, result);
    });
}

// Refuses in the session's language when the "Open" right of screenKey is missing.
void RequireOpenRight(const std::string& screenKey);

// The session's one dialog F, once the "Open" right of screenKey is tested; nullptr when it is
// open already (brought to the front) or nobody is logged in.
template <class F> F* OpenSessionDialog(const std::string& screenKey)
{
    platform::web::Session& s = platform::web::Session::current();
    if (auto* open = dynamic_cast<F*>(s.findForm(F::kFormName)); open && !open->closed()) {
        open->bringToFront();
        return nullptr;
    }
    RequireOpenRight(screenKey);
    F* f = common::detail::sessionDialog<F>(s);
    return f->closed() ? nullptr : f;
}

} // namespace wfdialog
