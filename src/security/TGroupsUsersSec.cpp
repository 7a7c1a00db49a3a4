#include "security/TGroupsUsersSec.h"

#include "common/AppLog.h"
#include "common/AppTexts.h"
#include "common/DecorateForm.h"
#include "common/MainPageScreens.h"
#include "common/Permissions.h"
#include "common/ProcRegistry.h"
#include "common/ScreenKit.h"
#include "common/SessionData.h"
#include "common/TreesAndCombos.h"
#include "common/detail/SessionAccess.h"
#include "library/TUserTreeNode.h"
#include "library/Tx11AdoConnection.h"
#include "platform/db/Dialect.h"
#include "platform/db/ErrorText.h"
#include "platform/db/Transaction.h"
#include "platform/web/Button.h"
#include "platform/web/Dialogs.h"
#include "platform/web/Session.h"
#include "platform/web/TreeView.h"
#include "security/TGroupDetails.h"
#include "security/TUserDetails.h"
#include "security/TUserLog.h"
#include "security/TUserSecurity.h"
#include "security/TfrmLDapManager.h"
#include "session/SessionContext.h"

namespace web = platform::web;
namespace db = platform::db;
using platform::web::Text;

namespace {

const bool registered = [] {
    RegisterProc("ShowGroupsUsersSec", ShowGroupsUsersSec);
    RegisterMainPageScreen("ShowGroupsUsersSec", ShowGroupsUsersSec, TGroupsUsersSec::kScreenKey);
    return true;
}();

namespace txt {
const Text Title{"المجموعات والمستخدمين", "Groups & Users"};
const Text Description{"اختر مجموعة أو مستخدماً ثم الأمر المطلوب.",
                       "Choose a group or a user, then the command."};
const Text AddGroup{"اضافة مجموعة", "Add group"};
const Text AddUser{"اضافة مستخدم", "Add User"};
const Text Delete{"حذف", "Delete"};
const Text Edit{"تعديل", "Edit"};
const Text History{"سجل", "History"};
const Text Import{"استيراد قائمة المستخدمين من LDAP ", "Import  LDAP Users List"};
const Text Refresh{"تحديث", "Refresh"};
const Text Close{"إغلاق", "Close"};
const Text TreeHint{"المجموعات ومستخدموها", "Groups and their users"};
const Text NoEditRight{"ليس لديك الصلاحية لتنفيذ هذا الامر",
                       "You have no premission to do this task"};
const Text DeleteFailed{"تعذر حذف الحساب: ", "The account could not be deleted: "};
} // namespace txt

} // namespace

TGroupsUsersSec::TGroupsUsersSec(web::Session& session)
    : Form(session, kFormName), Fx("Fx", kFormName)
{
    Fx.LoadItems(
        {{1, "هذه المجموعة تحتوى على مجموعات أو مستخدمين", "This Group contain groups or users"},
         {2, "هذا السجل سيتم حذفه ", "This record will be deleted : "},
         {3, "ليس لديك الصلاحيات لاداء هذه الوظيفة", "You don't have permission to do this task"},
         {4, "لا يمكن حذف هذا السجل لوجود بيانات مرتبطة به",
          "You can't delete this record it has related data"},
         {5, "من فضلك اختر مجموعة او مستخدم أولا.", "Please select user or group first."}});
    setCaption(txt::Title);
    setWidth(1040);
    setHeight(600);

    FormCap = new kit::CaptionFrame(this, "FormCap", txt::Title, txt::Description);
    auto* bar = new kit::ButtonBar(this);
    // The commands keep to the start, Refresh and Close to the reading end.
    const auto command = [&](const char* name, const Text& caption) {
        web::Button* b = bar->add(name, caption);
        b->setAlign(web::Align::None);
        b->onClick = [this, b] { Menu_Click(b); };
        return b;
    };
    btnAddGroup = command("btnAddGroup", txt::AddGroup);
    btnAddUser = command("btnAddUser", txt::AddUser);
    btnDelete = command("btnDelete", txt::Delete);
    btnEdit = command("btnEdit", txt::Edit);
    btnLog = command("btnLog", txt::History);
    btnLdapImport = command("btnLdapImport", txt::Import);
    btnRefresh = bar->add("btnRefresh", txt::Refresh);
    btnRefresh->onClick = [this] { RefreshTree(); };
    btn_close = bar->addCancel("btn_close", txt::Close);
    btn_close->onClick = [this] { close(); };

    Tree = new web::TreeView(this, "Tree");
    Tree->setAlign(web::Align::Client);
    Tree->setHint(txt::TreeHint);
    Tree->onChange = [this](web::TreeNode* n) { TreeChange(n); };

    DecorateForm(this, bsSizeable, fsNormal, poScreenCenter, {&Fx});
    if (common::detail::loggedInUserId(session) == 0) {
        close();
        return;
    }
    try {
        LoadTree();
    } catch (const std::exception& e) {
        web::showException(e); // the screen stays open with what it has
    }
}

std::string TGroupsUsersSec::Msg(int item) const
{
    return ChooseText(Fx.GetStrA(item), Fx.GetStrE(item));
}

void TGroupsUsersSec::refuse(int item)
{
    RaiseErrorMsg(Msg(item), this);
}

void TGroupsUsersSec::LoadTree()
{
    const int keep = current_.User_id;
    LoadUsersTree(this, Tree);
    web::TreeNode* pick = nullptr;
    for (web::TreeNode* n : Tree->items()) {
        const TUserTreeNode* u = UserTreeNodeOf(n);
        if (u && keep != 0 && u->User_ID == keep) {
            pick = n;
            break;
        }
    }
    if (!pick)
        for (web::TreeNode* n : Tree->items())
            if (UserTreeNodeOf(n)) {
                pick = n;
                break;
            }
    for (web::TreeNode* p = pick ? pick->parent() : nullptr; p; p = p->parent())
        p->setExpanded(true);
    Tree->setSelected(pick);
    TreeChange(pick);
}

void TGroupsUsersSec::RefreshTree()
{
    LoadTree();
}

void TGroupsUsersSec::TreeChange(web::TreeNode* node)
{
    current_ = {};
    if (const TUserTreeNode* u = UserTreeNodeOf(node)) {
        SessionContext& m = CurrentSession();
        try {
            const auto r = m.Conn.query("Select User_id, Parent_id, User_name, Features, Dept_ID, "
                                        "Emp_Id From secUsers Where User_id = ?",
                                        {static_cast<std::int64_t>(u->User_ID)});
            if (r.rowCount() > 0) {
                const auto num = [&](int c) {
                    return r.value(0, c).isNullOrEmpty() ? std::int64_t{0}
                                                         : r.value(0, c).toInt64();
                };
                current_.User_id = static_cast<int>(num(0));
                current_.Parent_id = static_cast<int>(num(1));
                current_.User_name = r.value(0, 2).toString();
                current_.Features = static_cast<int>(num(3));
                current_.Dept_ID = num(4);
                current_.Emp_Id = num(5);
            }
        } catch (const std::exception& e) {
            // The tree only follows the accounts; a failed read leaves no account chosen.
            AppendLogLine("TGroupsUsersSec: " + platform::db::logText(e));
        }
    }
    dbGrAfterScroll();
}

void TGroupsUsersSec::dbGrAfterScroll()
{
    const bool any = current_.User_id != 0;
    const bool group = any && current_.Parent_id == 0;
    const bool user = any && current_.Parent_id != 0;
    // With nothing chosen (an empty tree) only a new group can be made.
    btnAddGroup->setVisible(!user);
    btnAddUser->setVisible(group);
    btnDelete->setVisible(any);
    btnEdit->setVisible(any);
    btnLog->setVisible(user && CurrentSession().LoginUserInfo.secUser.CanViewUserLog);
}

void TGroupsUsersSec::Menu_Click(web::Button* sender)
{
    const TzSecUsersPreviliges& may = CurrentSession().LoginUserInfo.secUser;
    const bool group = current_.User_id != 0 && current_.Parent_id == 0;
    const bool user = current_.User_id != 0 && current_.Parent_id > 0;
    // After OK the tree is read again and shows the account just saved.
    const auto refresh = [this](int result, int savedId) {
        if (result != web::mrOk || closed())
            return;
        current_.User_id = savedId;
        RefreshTree();
    };
    if (sender == btnLdapImport) {
        ShowLDapManager();
    } else if (sender == btnAddGroup) {
        if (!may.CanAddUser)
            refuse(3);
        ShowGroupDetailsModal([refresh](int r, TGroupDetails& f) { refresh(r, f.GroupId); }, 0);
    } else if (sender == btnAddUser) {
        // The button shows on group rows only; a forged click elsewhere is refused alike.
        if (!may.CanAddUser || !group)
            refuse(3);
        ShowUserDetailsModal([refresh](int r, TUserDetails& f) { refresh(r, f.UserId); }, 0,
                             current_.User_id, current_.Features, current_.Dept_ID,
                             current_.Emp_Id);
    } else if (sender == btnDelete) {
        if (!may.CanAddUser)
            refuse(3);
        if (current_.User_id == 0)
            refuse(5);
        deleteCurrent();
    } else if (sender == btnEdit) {
        if (!may.CanEditPerm)
            RaiseErrorMsg(txt::NoEditRight.pick(IsArabicSession()), this);
        if (group)
            ShowGroupDetailsModal([refresh](int r, TGroupDetails& f) { refresh(r, f.GroupId); },
                                  current_.User_id);
        else if (user)
            ShowUserDetailsModal([refresh](int r, TUserDetails& f) { refresh(r, f.UserId); },
                                 current_.User_id, current_.Parent_id, 0, current_.Dept_ID,
                                 current_.Emp_Id);
    } else if (sender == btnLog) {
        if (!user || !may.CanViewUserLog)
            refuse(3);
        ShowUserLog(current_.User_id);
    }
}

void TGroupsUsersSec::deleteCurrent()
{
    SessionContext& m = CurrentSession();
    const int id = current_.User_id;
    const bool isGroup = current_.Parent_id == 0;
    if (SessionDCount("secUsers", "Parent_id=?", {db::Variant(id)}) > 0)
        refuse(1);
    TUserSecurity sec(m.Conn);
    if (!sec.CanDeleteUser(m.Conn, id, isGroup)) {
        ShowErrorMsg(this, Msg(4));
        return;
    }
    web::confirm(Msg(2) + "\r\n" + current_.User_name + "\r\n", [this, id, isGroup](int answer) {
        if (answer != web::mrYes || closed())
            return;
        deleteAccount(id, isGroup);
        RefreshTree();
    });
}

void TGroupsUsersSec::deleteAccount(int id, bool isGroup)
{
    SessionContext& m = CurrentSession();
    try {
        // The account's screen rights and overrides go with it: an account made later under
        // the same id must not inherit them. The checks are made again under the write lock,
        // since a member or a document may have come meanwhile.
        db::Transaction tx(m.Conn, db::TransactionMode::Immediate);
        m.Conn.dialect().lockKey(m.Conn, "secUsers", "User_ID");
        TUserSecurity sec(m.Conn);
        if (m.Conn.scalar("Select Count(*) From secUsers Where Parent_id = ?", {id}).toInt64() > 0)
            refuse(1);
        if (!sec.CanDeleteUser(m.Conn, id, isGroup))
            refuse(4);
        m.Conn.execute("Delete From secUsersList Where User_id = ?", {id});
        m.Conn.execute("Delete From SecFolderDoc Where User_id = ?", {id});
        m.Conn.execute("Delete From secUsers Where User_id = ?", {id});
        tx.commit();
    } catch (const web::SilentAbort&) {
        throw;
    } catch (const std::exception& e) {
        AppendLogLine("TGroupsUsersSec: " + platform::db::logText(e));
        RaiseErrorMsg(txt::DeleteFailed.pick(IsArabicSession()) +
                          platform::db::userText(e, IsArabicSession()),
                      this);
    }
}

void ShowGroupsUsersSec()
{
    web::Session& s = web::Session::current();
    if (auto* f = dynamic_cast<TGroupsUsersSec*>(s.findForm(TGroupsUsersSec::kFormName));
        f && !f->closed()) {
        f->bringToFront();
        return;
    }
    if (!GetScreenPermission(TGroupsUsersSec::kScreenKey, "Open"))
        return;
    auto* f = s.create<TGroupsUsersSec>();
    if (!f->closed())
        f->show();
}
