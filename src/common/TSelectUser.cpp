#include "common/TSelectUser.h"

#include "common/SessionData.h"
#include "common/TreesAndCombos.h"
#include "common/detail/SessionDialog.h"
#include "library/TUserTreeNode.h"
#include "library/Tx60ADODataSet.h"
#include "platform/web/Session.h"
#include "platform/web/TreeView.h"
#include "session/SessionContext.h"

namespace web = platform::web;

namespace {
const web::Text kTitle("اختيار مجموعة  مستخدم", "Select Group - User");
}

TSelectUser::TSelectUser(web::Session& session)
    : TTreePicker(session, kFormName, kTitle, "Tree", "db"), db(Data.get())
{
    FormCap->setHint(kTitle);
    Start();
}

void TSelectUser::LoadTree()
{
    SessionContext& m = CurrentSession();
    std::string sql;
    m.GetProvSQL("SecUser", sql);
    OpenQueryWhere(this, *db, "SecUser", sql, "", true);
    LoadUsersTree(this, Tree);
    Tree->fullExpand();
    if (!Tree->roots().empty()) {
        Tree->setSelected(Tree->roots().front());
        NodeChanged(Tree->roots().front());
    }
}

void TSelectUser::NodeChanged(web::TreeNode* node)
{
    CurrentNode = UserTreeNodeOf(node);
    located_ = CurrentNode && Locate("User_ID", CurrentNode->User_ID);
}

void TSelectUser::Accept()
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
    common::detail::showSessionDialog<TSelectUser>(std::move(callBack));
}
