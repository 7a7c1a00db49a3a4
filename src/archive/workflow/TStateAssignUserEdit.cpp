#include "archive/workflow/TStateAssignUserEdit.h"

#include "archive/workflow/WorkflowLists.h"
#include "archive/workflow/WorkflowStore.h"
#include "common/DecorateForm.h"
#include "common/ScreenKit.h"
#include "common/TUniFormSelectUser.h"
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
const Text AlreadyListed{"المستخدم مضاف بالفعل  ", "User Already Exist"};
const Text ConfirmRemove{"سيتم حذف المستخدم", "User will be deleted"};
} // namespace txt
} // namespace

TStateAssignUserEdit::TStateAssignUserEdit(web::Session& session) : Form(session, kFormName)
{
    setCaption(txt::Caption);
    setWidth(520);
    setHeight(560);
    new kit::CaptionFrame(this, "FormCap", txt::Caption, txt::Purpose);
    const kit::OkCancel bar = kit::AddOkCancel(this);
    btnOk = bar.ok;
    btnCancel = bar.cancel;
    btnOk->onClick = [this] { btnOkClick(); };

    auto* content = kit::AddContent(this, "pnlContent");
    auto* group = kit::AddGroup(content, "gbUsers", txt::Users);
    G = wflists::MakeUserList(group, "G", 200);
    const wflists::ButtonPair buttons = wflists::AddButtonPair(group, "pnlUserButtons", "btn_Add",
                                                               txt::Add, "btn_Del", txt::Remove);
    btn_Add = buttons.first;
    btn_Del = buttons.second;
    btn_Add->onClick = [this] { btn_AddClick(); };
    btn_Del->onClick = [this] { btn_DelClick(); };

    DecorateForm(this, bsSizeable, fsNormal, poScreenCenter);
    const SessionContext& m = CurrentSession();
    if (m.LoginUserInfo.User_id == 0) {
        close();
        return;
    }
    // Only a user who may assign changes a list; the others read it.
    btnOk->setVisible(m.LoginUserInfo.secFolder.CanAssign);
}

void TStateAssignUserEdit::Fill(const std::string& userIds)
{
    wflists::FillUsers(G, userIds);
}

void TStateAssignUserEdit::btn_AddClick()
{
    static thread_local int unusedId = 0;
    static thread_local std::string unusedName;
    ShowUniFormSelectUser(
        [this](TUniFormSelectUser& picker, int result) {
            if (result != web::mrOk || picker.SelectedUserId == 0 || closed())
                return;
            wflists::AddUser(G, picker.SelectedUserId, picker.SelectedUserName, txt::AlreadyListed);
        },
        unusedId, unusedName);
}

void TStateAssignUserEdit::btn_DelClick()
{
    const int row = G->rowIndex();
    if (row < 0 || row >= G->rowCount())
        return;
    const std::string id = wflists::Cell(G, row, "User_id");
    web::confirm(wflists::Say(txt::ConfirmRemove), [this, id](int answer) {
        if (answer != web::mrYes || closed())
            return;
        wflists::RemoveUser(G, id);
    });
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
    f->showModal([f, cb = std::move(callBack)](int result) {
        if (cb)
            cb(*f, result);
    });
}
