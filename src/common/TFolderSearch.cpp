#include "common/TFolderSearch.h"

#include "common/AppTexts.h"
#include "common/DecorateForm.h"
#include "common/SessionData.h"
#include "common/TreesAndCombos.h"
#include "common/detail/CaptionPanel.h"
#include "common/detail/SessionAccess.h"
#include "common/detail/SessionDialog.h"
#include "library/TFolderTreeNode.h"
#include "library/Tx60ADODataSet.h"
#include "platform/web/Button.h"
#include "platform/web/Panel.h"
#include "platform/web/Session.h"
#include "platform/web/TreeView.h"
#include "shell/TUniMainModule.h"

namespace web = platform::web;
namespace detail = common::detail;

TFolderSearch::TFolderSearch(web::Session& session) : Form(session, kFormName)
{
    setCaption(web::Text("البحث عن مجلد", "Search folder"));
    setHint(web::Text("البحث عن مجلد", "Search folder"));
    setWidth(420);
    setHeight(480);
    dbFolders = std::make_unique<Tx60ADODataSet>(nullptr, this, "dbFolders");

    FormCap =
        new detail::CaptionPanel(this, "FormCap", web::Text("البحث عن مجلد", "Search folder"));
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
    Folders = new web::TreeView(this, "Folders");
    Folders->setAlign(web::Align::Client);
    Folders->onChange = [this](web::TreeNode* n) { FoldersChange(n); };
    Folders->onDblClickNode = [this](web::TreeNode* n) {
        Folders->setSelected(n);
        FoldersChange(n);
        btnOkClick();
    };

    DecorateForm(this, bsSizeable, fsNormal, poScreenCenter);
    if (detail::loggedInUserId(session) == 0) {
        close();
        return;
    }
    FormCreate();
}

TFolderSearch::~TFolderSearch() = default;

void TFolderSearch::FormCreate()
{
    try {
        TUniMainModule& m = UniMainModule();
        std::string sql;
        m.GetProvSQL("Folders", sql);
        OpenQueryWhere(this, *dbFolders, "Folders", sql, "", true);
        LoadFolderTree(this, Folders);
        Folders->fullExpand();
    } catch (const std::exception& e) {
        // The picker still opens, empty; the details are for the log, not the user.
        web::showException(e);
    }
}

void TFolderSearch::FoldersChange(web::TreeNode* node)
{
    CurrentNode = FolderTreeNodeOf(node);
    located_ = false;
    if (!CurrentNode || !dbFolders->active())
        return;
    try {
        located_ = dbFolders->locate(
            "Folder_Id",
            {platform::db::Variant(static_cast<std::int64_t>(CurrentNode->Folder_id))});
    } catch (const std::exception&) {
        located_ = false;
    }
}

void TFolderSearch::btnOkClick()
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
    web::Session& s = web::Session::current();
    TFolderSearch* f = detail::sessionDialog<TFolderSearch>(s);
    f->showModal([f, cb = std::move(callBack)](int result) {
        if (cb)
            cb(*f, result);
    });
}
