#include "archive/TSelectFolderForm.h"

#include "common/SessionData.h"
#include "common/TreesAndCombos.h"
#include "common/detail/SessionDialog.h"
#include "library/TFolderTreeNode.h"
#include "library/Tx60ADODataSet.h"
#include "platform/web/Session.h"
#include "platform/web/TreeView.h"
#include "session/SessionContext.h"

namespace web = platform::web;

TSelectFolderForm::TSelectFolderForm(web::Session& session)
    : TTreePicker(session, kFormName, web::Text("اختيار مجلد", "Select folder"), "Folders",
                  "dbFolders"),
      dbFolders(Data.get()), Folders(Tree)
{
    FormCap->setDescription(web::Text("اختر المجلد الذي يُنقل إليه.",
                                      "Choose the folder to move to."));
    Start();
}

void TSelectFolderForm::LoadTree()
{
    std::string sql;
    CurrentSession().GetProvSQL("Folders", sql);
    OpenQueryWhere(this, *dbFolders, "Folders", sql, "", true);
    LoadFolderTree(this, Folders);
    Folders->fullExpand();
}

void TSelectFolderForm::NodeChanged(web::TreeNode* node)
{
    const TFolderTreeNode* n = FolderTreeNodeOf(node);
    located_ = n && Locate("Folder_Id", n->Folder_id);
}

void TSelectFolderForm::Accept()
{
    FolderId = located_ && dbFolders->active() && !dbFolders->isEmpty()
                   ? FieldAsInt(dbFolders->findField("Folder_id"))
                   : 0;
    setModalResult(web::mrOk);
}

void ShowSelectFolder(TSelectFolderCallback callBack)
{
    auto* f = common::detail::sessionDialog<TSelectFolderForm>(web::Session::current());
    f->FolderId = 0;
    f->showModal([f, cb = std::move(callBack)](int result) {
        if (cb)
            cb(*f, result);
    });
}
