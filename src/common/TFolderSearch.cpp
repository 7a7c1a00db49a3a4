#include "common/TFolderSearch.h"

#include "common/SessionData.h"
#include "common/TreesAndCombos.h"
#include "common/detail/SessionDialog.h"
#include "library/TFolderTreeNode.h"
#include "library/Tx60ADODataSet.h"
#include "platform/web/Session.h"
#include "platform/web/TreeView.h"
#include "session/SessionContext.h"

namespace web = platform::web;

TFolderSearch::TFolderSearch(web::Session& session)
    : TTreePicker(session, kFormName, web::Text("البحث عن مجلد", "Search folder"), "Folders",
                  "dbFolders"),
      dbFolders(Data.get()), Folders(Tree)
{
    setHint(web::Text("البحث عن مجلد", "Search folder"));
    Start();
}

void TFolderSearch::LoadTree()
{
    SessionContext& m = CurrentSession();
    std::string sql;
    m.GetProvSQL("Folders", sql);
    OpenQueryWhere(this, *dbFolders, "Folders", sql, "", true);
    LoadFolderTree(this, Folders);
    Folders->fullExpand();
}

void TFolderSearch::NodeChanged(web::TreeNode* node)
{
    CurrentNode = FolderTreeNodeOf(node);
    located_ = CurrentNode && Locate("Folder_Id", CurrentNode->Folder_id);
}

void TFolderSearch::Accept()
{
    SelectedFolderId = 0;
    SelectedFolderName.clear();
    if (located_ && dbFolders->active() && !dbFolders->isEmpty()) {
        SelectedFolderId = FieldAsInt(dbFolders->findField("Folder_id"));
        FieldAsTrimText(dbFolders->findField("Caption"), SelectedFolderName);
    }
    setModalResult(web::mrOk);
}

void ShowFolderSearch(TFolderSearchCallback callBack, int&, std::string& folderName)
{
    folderName.clear();
    common::detail::showSessionDialog<TFolderSearch>(std::move(callBack));
}
