#include "common/TSelectUser.h"

#include "common/AppTexts.h"
#include "common/DecorateForm.h"
#include "common/SessionData.h"
#include "common/TreesAndCombos.h"
#include "common/detail/CaptionPanel.h"
#include "common/detail/SessionAccess.h"
#include "common/detail/SessionDialog.h"
#include "library/TUserTreeNode.h"
#include "library/Tx60ADODataSet.h"
#include "platform/web/Button.h"
#include "platform/web/Panel.h"
#include "platform/web/Session.h"
#include "platform/web/TreeView.h"
#include "shell/TUniMainModule.h"

namespace web = platform::web;
namespace detail = common::detail;

TSelectUser::TSelectUser(web::Session& session) : Form(session, kFormName)
{
    const web::Text title("اختيار مجموعة  مستخدم", "Select Group - User");
    setCaption(title);
    setWidth(420);
    setHeight(480);
    db = std::make_unique<Tx60ADODataSet>(nullptr, this, "db");

    FormCap = new detail::CaptionPanel(this, "FormCap", title);
    FormCap->setHint(title);
    FormCap->setAlign(web::Align::Top);
    FormCap->setHeight(32);
    auto* pnlButtons = new web::Panel(this, "pnlButtons");
    pnlButtons->setAlign(web::Align::Bottom);
    pnlButtons->setHeight(44);
    btnOk = new web::Button(pnlButtons, "btnOk", web::Text("موافق", "Ok"));
    btnOk->setBounds(8, 8, 100, 28);
    btnOk->onClick = [this] { btnOkClick(); };
    btnCancel = new web::Button(pnlButtons, "btnCancel", web::Text("إلغاء", "Cancel"));
    btnCancel->setBounds(116, 8, 100, 28);
    btnCancel->setCancel(true);
    btnCancel->setModalResult(web::mrCancel);
    Tree = new web::TreeView(this, "Tree");
    Tree->setAlign(web::Align::Client);
    Tree->onChange = [this](web::TreeNode* n) { TreeChange(n); };
    Tree->onDblClickNode = [this](web::TreeNode* n) {
        Tree->setSelected(n);
        TreeChange(n);
        btnOkClick();
    };

    DecorateForm(this, bsSizeable, fsNormal, poScreenCenter);
    if (detail::loggedInUserId(session) == 0) {
        close();
        return;
    }
    FormCreate();
}

TSelectUser::~TSelectUser() = default;

void TSelectUser::FormCreate()
{
    try {
        TUniMainModule& m = UniMainModule();
        std::string sql;
        m.GetProvSQL("SecUser", sql);
        OpenQueryWhere(this, *db, "SecUser", sql, "", true);
        LoadUsersTree(this, Tree);
        Tree->fullExpand();
        if (!Tree->roots().empty()) {
            Tree->setSelected(Tree->roots().front());
            TreeChange(Tree->roots().front());
        }
    } catch (const std::exception& e) {
        // The picker still opens, empty; the details are for the log, not the user.
        web::showException(e);
    }
}

void TSelectUser::TreeChange(web::TreeNode* node)
{
    CurrentNode = UserTreeNodeOf(node);
    located_ = false;
    if (!CurrentNode || !db->active())
        return;
    try {
        located_ = db->locate(
            "User_ID", {platform::db::Variant(static_cast<std::int64_t>(CurrentNode->User_ID))});
    } catch (const std::exception&) {
        located_ = false;
    }
}

void TSelectUser::btnOkClick()
{
    SelectedUserId = 0;
    SelectedUserName.clear();
    if (located_ && db->active() && !db->isEmpty()) {
        SelectedUserId = FieldAsInt(db->findField("User_id"));
        FieldAsTrimText(db->findField("User_name"), SelectedUserName);
    }
    setModalResult(web::mrOk);
}

void ShowSelectUser(TSelectUserCallback callBack, int&)
{
    web::Session& s = web::Session::current();
    TSelectUser* f = detail::sessionDialog<TSelectUser>(s);
    f->showModal([f, cb = std::move(callBack)](int result) {
        if (cb)
            cb(*f, result);
    });
}
