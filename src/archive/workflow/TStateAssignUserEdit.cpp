#include "archive/workflow/TStateAssignUserEdit.h"

#include "archive/workflow/WorkflowDialog.h"
#include "archive/workflow/WorkflowLists.h"
#include "archive/workflow/WorkflowStore.h"
#include "common/DecorateForm.h"
#include "common/ScreenKit.h"
#include "platform/base/Error.h"
#include "platform/web/Button.h"
#include "platform/web/GroupBox.h"
#include "platform/web/Grid.h"
#include "platform/web/Panel.h"
#include "platform/web/Session.h"
#include "platform/web/VectorRowSource.h"
#include "library/Tx11AdoConnection.h"
#include "session/SessionContext.h"

namespace web = platform::web;
using web::Text;

namespace {
namespace txt {
const Text Caption{"تحديد مستخدم", "Assign to user"};
const Text Purpose{"المستخدمون والمجموعات الذين يكلفون وينبهون في هذه الحالة",
                   "The users and groups this state assigns and notifies"};
const Text Users{"المستخدمين والمجموعات", "Users and groups"};
const Text Add{"إضافة", "Add "};
const Text Remove{"حذف", "Remove"};
} // namespace txt
} // namespace

TStateAssignUserEdit::TStateAssignUserEdit(web::Session& session) : Form(session, kFormName)
{
    const kit::OkCancel bar = wfdialog::SetUpWithOkCancel(*this, txt::Caption, txt::Purpose, 520,
                                                          560, [this] { btnOkClick(); });
    btnOk = bar.ok;
    btnCancel = bar.cancel;

    auto* content = kit::AddContent(this, "pnlContent");
    auto* group = kit::AddGroup(content, "gbUsers", txt::Users);
    G = wflists::MakeUserList(group, "G", 200);
    const wflists::ButtonPair buttons = wflists::AddButtonPair(group, "pnlUserButtons", "btn_Add",
                                                               txt::Add, "btn_Del", txt::Remove);
    btn_Add = buttons.first;
    btn_Del = buttons.second;
    btn_Add->onClick = [this] { btn_AddClick(); };
    btn_Del->onClick = [this] { btn_DelClick(); };

    // Only a user who may assign changes a list (with Ok); the others read it.
    wfdialog::Finish(*this, {btnOk});
}

void TStateAssignUserEdit::Fill(const std::string& userIds)
{
    wflists::FillUsers(G, userIds);
}

void TStateAssignUserEdit::btn_AddClick()
{
    wfdialog::AddPickedUser(*this, G);
}

void TStateAssignUserEdit::btn_DelClick()
{
    wfdialog::RemoveCurrentUser(*this, G);
}

void TStateAssignUserEdit::btnOkClick()
{
    UserIds = wflists::ListedUserIds(G);
    close(web::mrOk);
}

void ShowStateAssignUserEdit(TStateAssignUserCallback callBack, const std::string& userIds)
{
    wfstore::ParseUserIds(userIds); // a list that cannot be read opens nothing
    auto* f = web::Session::current().create<TStateAssignUserEdit>();
    if (f->closed())
        return;
    f->Fill(userIds);
    wfdialog::ShowModal(f, std::move(callBack));
}
