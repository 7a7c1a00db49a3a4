#include "archive/workflow/WorkflowDialog.h"

#include "archive/workflow/WorkflowLists.h"
#include "common/AppTexts.h"
#include "common/DecorateForm.h"
#include "common/Permissions.h"
#include "common/ScreenKit.h"
#include "common/TUniFormSelectUser.h"
#include "platform/web/Button.h"
#include "platform/web/ComboBox.h"
#include "platform/web/Dialogs.h"
#include "platform/web/Grid.h"
#include "session/SessionContext.h"

namespace web = platform::web;
using web::Text;

namespace wfdialog {

namespace {
namespace txt {
const Text AlreadyListed{"المستخدم مضاف بالفعل  ", "User Already Exist"};
const Text ConfirmRemove{"سيتم حذف المستخدم", "User will be deleted"};
const Text NoProperty{"من فضلك اختر الخاصية أولاً.", "Please choose the property first."};
const Text NoRight{"ليس لديك الصلاحية لعمل هذه الوظيفة",
                   "You do not have permission to do this task"};
} // namespace txt
} // namespace

void SetUp(web::Form& f, const Text& caption, const Text& purpose, int width, int height)
{
    f.setCaption(caption);
    f.setWidth(width);
    f.setHeight(height);
    new kit::CaptionFrame(&f, "FormCap", caption, purpose);
}

kit::OkCancel SetUpWithOkCancel(web::Form& f, const Text& caption, const Text& purpose,
                                int width, int height, std::function<void()> onOk)
{
    SetUp(f, caption, purpose, width, height);
    const kit::OkCancel bar = kit::AddOkCancel(&f);
    bar.ok->onClick = std::move(onOk);
    return bar;
}

bool Finish(web::Form& f, std::initializer_list<web::Button*> editButtons)
{
    DecorateForm(&f, bsSizeable, fsNormal, poScreenCenter);
    const SessionContext& m = CurrentSession();
    if (m.LoginUserInfo.User_id == 0) {
        f.close();
        return false;
    }
    const bool canAssign = m.LoginUserInfo.secFolder.CanAssign;
    for (web::Button* b : editButtons)
        b->setVisible(canAssign);
    return true;
}

void ConfirmThen(web::Form& f, const Text& question, std::function<void()> then)
{
    web::confirm(wflists::Say(question), [&f, then = std::move(then)](int answer) {
        if (answer != web::mrYes || f.closed())
            return;
        then();
    });
}

void AddPickedUser(web::Form& f, web::Grid* users, std::function<void()> then)
{
    // The picker hands nothing back through these.
    static thread_local int unusedId = 0;
    static thread_local std::string unusedName;
    ShowUniFormSelectUser(
        [&f, users, then = std::move(then)](TUniFormSelectUser& picker, int result) {
            if (result != web::mrOk || picker.SelectedUserId == 0 || f.closed())
                return;
            wflists::AddUser(users, picker.SelectedUserId, picker.SelectedUserName,
                             txt::AlreadyListed);
            if (then)
                then();
        },
        unusedId, unusedName);
}

void RemoveCurrentUser(web::Form& f, web::Grid* users, std::function<void()> then)
{
    const int row = users->rowIndex();
    if (row < 0 || row >= users->rowCount())
        return;
    const std::string id = wflists::Cell(users, row, "User_id");
    ConfirmThen(f, txt::ConfirmRemove, [users, id, then = std::move(then)] {
        wflists::RemoveUser(users, id);
        if (then)
            then();
    });
}

int ChosenField(const web::ComboBox* combo, const std::vector<int>& fieldIds)
{
    const int at = combo->itemIndex();
    if (at < 0 || at >= static_cast<int>(fieldIds.size()))
        wflists::Refuse(txt::NoProperty);
    return fieldIds[at];
}

void RequireOpenRight(const std::string& screenKey)
{
    if (!GetScreenPermission(screenKey, "Open"))
        RaiseErrorMsg(CurrentSession().LangRTL ? txt::NoRight.ar : txt::NoRight.en);
}

} // namespace wfdialog
