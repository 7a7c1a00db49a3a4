/*
 * Lays out the shared picker window and routes the tree's change and double-click events, and the
 * Ok button, to the subclass's NodeChanged and Accept. The subclass calls Start at the end of its
 * own constructor, after Data and Tree exist.
 */
#include "common/TreePicker.h"

#include "common/AppLog.h"
#include "common/AppTexts.h"
#include "common/DecorateForm.h"
#include "common/detail/SessionAccess.h"
#include "library/Tx60ADODataSet.h"
#include "platform/web/Button.h"
#include "platform/web/Session.h"
#include "platform/web/TreeView.h"

namespace web = platform::web;

TTreePicker::TTreePicker(web::Session& session, std::string formName, const web::Text& title,
                         std::string treeName, std::string dataName,
                         const web::Text& cancelCaption)
    : Form(session, std::move(formName))
{
    setCaption(title);
    setWidth(420);
    setHeight(480);
    Data = std::make_unique<Tx60ADODataSet>(nullptr, this, std::move(dataName));
    FormCap = new kit::CaptionFrame(this, "FormCap", title);
    const kit::OkCancel bar = kit::AddOkCancel(this, "btnOk", "btnCancel", kit::texts::Ok,
                                               cancelCaption);
    btnOk = bar.ok;
    btnOk->onClick = [this] { Accept(); };
    btnCancel = bar.cancel;
    Tree = new web::TreeView(this, std::move(treeName));
    Tree->setAlign(web::Align::Client);
    Tree->onChange = [this](web::TreeNode* n) { NodeChanged(n); };
    Tree->onDblClickNode = [this](web::TreeNode* n) {
        // Selecting first makes the double-clicked node current before NodeChanged and Accept read
        // it.
        Tree->setSelected(n);
        NodeChanged(n);
        Accept();
    };
}

TTreePicker::~TTreePicker() = default;

void TTreePicker::Start()
{
    DecorateForm(this, bsSizeable, fsNormal, poScreenCenter);
    // A user id of 0 means nobody is logged in; closing before LoadTree keeps any query from
    // running.
    if (common::detail::loggedInUserId(session()) == 0) {
        close();
        return;
    }
    try {
        LoadTree();
    } catch (const std::exception& e) {
        AppendLogLine(caption() + ": " + e.what());
        ShowErrorMsg(this, ChooseText("تعذر تحميل القائمة.", "The list could not be loaded."));
    }
}

bool TTreePicker::Locate(const char* keyField, long long key)
{
    if (!Data->active())
        return false;
    try {
        return Data->locate(keyField, {platform::db::Variant(static_cast<std::int64_t>(key))});
    } catch (const std::exception&) {
        return false; // a key that does not fit the column: no such row
    }
}
