#include "security/TDepSelect.h"

#include "common/AppTexts.h"
#include "common/DecorateForm.h"
#include "common/ScreenKit.h"
#include "common/SessionData.h"
#include "common/TreesAndCombos.h"
#include "common/detail/SessionAccess.h"
#include "common/detail/SessionDialog.h"
#include "library/TDepTreeNode.h"
#include "library/Tx60ADODataSet.h"
#include "platform/web/Button.h"
#include "platform/web/Session.h"
#include "platform/web/TreeView.h"

namespace web = platform::web;

TDepSelect::TDepSelect(web::Session& session) : Form(session, kFormName)
{
    setCaption(web::Text(" إختيار قسم/إدارة", " Select department"));
    setWidth(420);
    setHeight(480);
    db1 = std::make_unique<Tx60ADODataSet>(nullptr, this, "db1");

    const kit::OkCancel bar = kit::AddOkCancel(this, "btn_Ok", "btn_Cancel",
                                               web::Text("موافق", "Ok"),
                                               web::Text("إهمال", "Cancel"));
    btn_Ok = bar.ok;
    btn_Ok->onClick = [this] { Button_Click(btn_Ok); };
    btn_Cancel = bar.cancel;
    btn_Cancel->onClick = [this] { Button_Click(btn_Cancel); };
    Firms = new web::TreeView(this, "Firms");
    Firms->setAlign(web::Align::Client);
    Firms->onChange = [this](web::TreeNode* n) { FirmsChange(n); };

    setKeyPreview(true);
    onKeyDown = [this](web::Key& k) {
        if (k.key == "Escape" && !k.shift && !k.ctrl && !k.alt) {
            k.handled = true;
            close(web::mrCancel);
        }
    };

    DecorateForm(this, bsSizeable, fsNormal, poScreenCenter);
    if (common::detail::loggedInUserId(session) == 0)
        close();
}

TDepSelect::~TDepSelect() = default;

void TDepSelect::LoadDepSelect()
{
    try {
        db1->close();
        OpenQueryWhere(this, *db1, "department", "Select * From department Order By Dept_Code;", "",
                       false);
        LoadDepartmentTree(this, Firms);
    } catch (const std::exception& e) {
        platform::web::showException(e); // the tree stays empty; the details are logged
    }
}

void TDepSelect::FirmsChange(web::TreeNode* node)
{
    try {
        if (const TDepTreeNode* d = DepTreeNodeOf(node); d && db1->active())
            db1->locate("Dept_id", {platform::db::Variant(static_cast<std::int64_t>(d->Firm_ID))});
    } catch (const std::exception&) {
        // The list only follows the tree; the chosen firm stays chosen in the tree.
    }
}

void TDepSelect::Button_Click(web::Button* sender)
{
    if (sender == btn_Ok) {
        SelectedDeptId.clear();
        if (db1->active() && !db1->isEmpty())
            FieldAsCurrText(db1->findField("Dept_id"), SelectedDeptId);
        close(web::mrOk);
    } else {
        SelectedDeptId.clear();
        close(web::mrCancel);
    }
}

void ShowDepSelect(TDepSelectCallback Callback)
{
    web::Session& s = web::Session::current();
    TDepSelect* f = common::detail::sessionDialog<TDepSelect>(s);
    f->SelectedDeptId.clear();
    f->LoadDepSelect();
    f->showModal([f, cb = std::move(Callback)](int result) {
        if (cb)
            cb(result, *f);
    });
}
