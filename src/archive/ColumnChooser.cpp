#include "archive/ColumnChooser.h"

#include "archive/CustomColumnBoxes.h"
#include "common/DecorateForm.h"
#include "common/ScreenKit.h"
#include "common/detail/SessionAccess.h"
#include "platform/web/Button.h"
#include "platform/web/CheckBox.h"
#include "platform/web/GroupBox.h"
#include "platform/web/Panel.h"
#include "platform/web/ScrollBox.h"

namespace web = platform::web;

namespace {
namespace txt {
const web::Text Title{"تخصيص", "Customize"};
const web::Text System{"البيانات الاساسية", "System colums"};
const web::Text Custom{"البيانات الاضافية", "Custom fields"};
} // namespace txt
} // namespace

TColumnChooser::TColumnChooser(web::Session& session, const char* formName,
                               const web::Text& describe, int height)
    : Form(session, formName)
{
    setCaption(txt::Title);
    setWidth(560);
    setHeight(height);
    new kit::CaptionFrame(this, "FormCap", txt::Title, describe);
    const kit::OkCancel bar = kit::AddOkCancel(this);
    bar.ok->onClick = [this] { btnOkClick(); };

    content_ = new web::Panel(this, "pnlContent");
    content_->setAlign(web::Align::Client);
}

web::GroupBox* TColumnChooser::addSystemGroup(const char* name, int width)
{
    auto* group = new web::GroupBox(content_, name, txt::System);
    group->setAlign(web::Align::Left);
    group->setWidth(width);
    return group;
}

web::CheckBox* TColumnChooser::addSystemBox(web::Control* parent, const std::string& name,
                                            const std::string& stored, const web::Text& caption)
{
    auto* box = new web::CheckBox(parent, name, caption);
    box->setWidth(kit::kWholeLine);
    SystemBoxes.push_back(box);
    stored_.push_back(stored);
    return box;
}

bool TColumnChooser::addCustomGroup()
{
    pnlCustom = new web::GroupBox(content_, "pnlCustom", txt::Custom);
    pnlCustom->setAlign(web::Align::Client);
    scrCustomColumn = new web::ScrollBox(pnlCustom, "scrCustomColumn");
    scrCustomColumn->setAlign(web::Align::Client);
    scrCustomColumn->setChildLayout(web::ChildLayout::Flow, 8);

    DecorateForm(this, bsSizeable, fsNormal, poScreenCenter);
    if (common::detail::loggedInUserId(session()) == 0) {
        close();
        return false;
    }
    CustomBoxes = shown::AddCustomFieldBoxes(scrCustomColumn);
    return true;
}

void TColumnChooser::btnOkClick()
{
    std::string system;
    for (std::size_t i = 0; i < SystemBoxes.size(); ++i)
        if (SystemBoxes[i]->checked())
            system += (system.empty() ? "" : "|") + stored_[i];
    writeChoice(system, shown::TickedTags(CustomBoxes));
    close(web::mrOk);
}

void ShowColumnChooser(TColumnChooser* chooser, int folderId, int parentId,
                       std::function<void(int)> done)
{
    chooser->FolderId = folderId;
    chooser->ParentId = parentId;
    chooser->LoadChoice(folderId, parentId);
    chooser->showModal([done = std::move(done)](int result) {
        if (done)
            done(result);
    });
}
