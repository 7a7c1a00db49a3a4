#include "archive/TCustomizeColumns.h"

#include "archive/CustomColumnBoxes.h"
#include "archive/ShownColumns.h"
#include "common/AppLog.h"
#include "common/AppTexts.h"
#include "common/DecorateForm.h"
#include "common/ScreenKit.h"
#include "common/detail/SessionAccess.h"
#include "common/detail/SessionDialog.h"
#include "library/Tx11AdoConnection.h"
#include "platform/web/Button.h"
#include "platform/web/CheckBox.h"
#include "platform/web/GroupBox.h"
#include "platform/web/ScrollBox.h"
#include "platform/web/Session.h"
#include "session/SessionContext.h"

namespace web = platform::web;

namespace txt {
const web::Text Title{"تخصيص", "Customize"};
const web::Text Describe{"الأعمدة التي تظهر في قائمة المستندات لهذا المجلد.",
                         "The columns the document list shows for this folder."};
const web::Text System{"البيانات الاساسية", "System colums"};
const web::Text Custom{"البيانات الاضافية", "Custom fields"};
} // namespace txt

TCustomizeColumns::TCustomizeColumns(web::Session& session) : Form(session, kFormName)
{
    setCaption(txt::Title);
    setWidth(560);
    setHeight(460);
    new kit::CaptionFrame(this, "FormCap", txt::Title, txt::Describe);
    const kit::OkCancel bar = kit::AddOkCancel(this);
    bar.ok->onClick = [this] { btnOkClick(); };

    auto* content = new web::Panel(this, "pnlContent");
    content->setAlign(web::Align::Client);
    pnlSystem = new web::GroupBox(content, "pnlSystem", txt::System);
    pnlSystem->setAlign(web::Align::Left);
    pnlSystem->setWidth(220);
    pnlSystem->setChildLayout(web::ChildLayout::Flow, 8);
    int n = 0;
    for (const shown::FixedColumn& c : shown::FixedColumns()) {
        auto* box = new web::CheckBox(pnlSystem, std::string("chk") + c.stored, c.caption);
        box->setWidth(kit::kWholeLine);
        SystemBoxes.push_back(box);
        ++n;
    }
    pnlCustom = new web::GroupBox(content, "pnlCustom", txt::Custom);
    pnlCustom->setAlign(web::Align::Client);
    scrCustomColumn = new web::ScrollBox(pnlCustom, "scrCustomColumn");
    scrCustomColumn->setAlign(web::Align::Client);
    scrCustomColumn->setChildLayout(web::ChildLayout::Flow, 8);

    DecorateForm(this, bsSizeable, fsNormal, poScreenCenter);
    if (common::detail::loggedInUserId(session) == 0) {
        close();
        return;
    }
    CustomBoxes = shown::AddCustomFieldBoxes(scrCustomColumn);
    // A new dialog starts from the choice every folder shares.
    LoadChoice(0, 0);
}

void TCustomizeColumns::LoadChoice(int folderId, int parentId)
{
    const std::string system = "|" + shown::ReadSystemColumns(folderId, parentId) + "|";
    for (std::size_t i = 0; i < SystemBoxes.size(); ++i)
        if (system.find(std::string("|") + shown::FixedColumns()[i].stored + "|") !=
            std::string::npos)
            SystemBoxes[i]->setChecked(true);
    const auto custom = shown::CustomColumnsOf(CurrentSession().Conn,
                                               shown::ReadCustomColumns(folderId, parentId));
    for (web::CheckBox* box : CustomBoxes)
        for (const auto& c : custom)
            if (c.fieldId == box->tag())
                box->setChecked(true);
}

void TCustomizeColumns::btnOkClick()
{
    std::string system;
    for (std::size_t i = 0; i < SystemBoxes.size(); ++i)
        if (SystemBoxes[i]->checked())
            system += (system.empty() ? "" : "|") + std::string(shown::FixedColumns()[i].stored);
    shown::WriteShownColumns(FolderId, system, shown::TickedTags(CustomBoxes));
    close(web::mrOk);
}

void ShowCustomizeColumns(TCustomizeColumnsCallback callBack, int folderId, int parentId)
{
    auto* f = common::detail::sessionDialog<TCustomizeColumns>(web::Session::current());
    f->FolderId = folderId;
    f->ParentId = parentId;
    f->LoadChoice(folderId, parentId);
    f->showModal([f, cb = std::move(callBack)](int result) {
        if (cb)
            cb(*f, result);
    });
}
