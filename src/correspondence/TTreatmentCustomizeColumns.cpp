#include "correspondence/TTreatmentCustomizeColumns.h"

#include "archive/CustomColumnBoxes.h"
#include "archive/ShownColumns.h"
#include "common/AppTexts.h"
#include "common/DecorateForm.h"
#include "common/ScreenKit.h"
#include "common/detail/SessionAccess.h"
#include "common/detail/SessionDialog.h"
#include "correspondence/TDocTreatmentAdminList.h"
#include "library/Tx11AdoConnection.h"
#include "platform/web/Button.h"
#include "platform/web/CheckBox.h"
#include "platform/web/GroupBox.h"
#include "platform/web/ScrollBox.h"
#include "platform/web/Session.h"
#include "session/SessionContext.h"

#include <set>

namespace web = platform::web;

namespace txt {
const web::Text Title{"تخصيص", "Customize"};
const web::Text Describe{"الأعمدة التي تظهر في قائمة المعاملات لهذا المجلد.",
                         "The columns the treatment list shows for this folder."};
const web::Text System{"البيانات الاساسية", "System colums"};
const web::Text Custom{"البيانات الاضافية", "Custom fields"};
} // namespace txt

namespace {

// The columns ticked when nothing is stored; the first two are always shown.
const std::set<std::string> kInitial = {"Treatment_id_", "treatment_Serial", "type_Name",
                                        "Treat_Direction_Name", "File_OF_Saved_Name",
                                        "priority_level_Name", "FlowName", "State", "Locked"};
bool alwaysShown(std::size_t i)
{
    return i < 2;
}

} // namespace

TTreatmentCustomizeColumns::TTreatmentCustomizeColumns(web::Session& session)
    : Form(session, kFormName)
{
    setCaption(txt::Title);
    setWidth(560);
    setHeight(640);
    new kit::CaptionFrame(this, "FormCap", txt::Title, txt::Describe);
    const kit::OkCancel bar = kit::AddOkCancel(this);
    bar.ok->onClick = [this] { btnOkClick(); };

    auto* content = new web::Panel(this, "pnlContent");
    content->setAlign(web::Align::Client);
    pSystemcolumn = new web::GroupBox(content, "pSystemcolumn", txt::System);
    pSystemcolumn->setAlign(web::Align::Left);
    pSystemcolumn->setWidth(240);
    // Sixteen boxes do not fit every window height: they scroll.
    auto* systemBoxes = new web::ScrollBox(pSystemcolumn, "scrSystemColumn");
    systemBoxes->setAlign(web::Align::Client);
    systemBoxes->setChildLayout(web::ChildLayout::Flow, 4);
    const auto& catalog = corrlist::SystemColumns();
    for (std::size_t i = 0; i < catalog.size(); ++i) {
        auto* box =
            new web::CheckBox(systemBoxes, std::string("ch") + catalog[i].field, catalog[i].title);
        box->setWidth(kit::kWholeLine);
        box->setEnabled(!alwaysShown(i));
        SystemBoxes.push_back(box);
    }
    auto* custom = new web::GroupBox(content, "pnlCustom", txt::Custom);
    custom->setAlign(web::Align::Client);
    scrCustomColumn = new web::ScrollBox(custom, "scrCustomColumn");
    scrCustomColumn->setAlign(web::Align::Client);
    scrCustomColumn->setChildLayout(web::ChildLayout::Flow, 8);

    DecorateForm(this, bsSizeable, fsNormal, poScreenCenter);
    if (common::detail::loggedInUserId(session) == 0) {
        close();
        return;
    }
    CustomBoxes = shown::AddCustomFieldBoxes(scrCustomColumn);
}

void TTreatmentCustomizeColumns::LoadChoice(int folderId, int parentId)
{
    const char* section = corrlist::kShownSection;
    const std::string stored = shown::ReadSystemColumnsIn(section, folderId, parentId);
    std::set<std::string> system;
    if (stored.empty())
        system = kInitial;
    else
        for (const std::string& s : shown::ListItems(stored))
            system.insert(s);
    const auto& catalog = corrlist::SystemColumns();
    for (std::size_t i = 0; i < SystemBoxes.size(); ++i)
        SystemBoxes[i]->setChecked(alwaysShown(i) || system.count(catalog[i].field) > 0);
    std::set<int> custom;
    for (const auto& c : shown::CustomColumnsOf(
             CurrentSession().Conn, shown::ReadCustomColumnsIn(section, folderId, parentId)))
        custom.insert(c.fieldId);
    for (web::CheckBox* box : CustomBoxes)
        box->setChecked(custom.count(box->tag()) > 0);
}

void TTreatmentCustomizeColumns::btnOkClick()
{
    std::string system;
    const auto& catalog = corrlist::SystemColumns();
    for (std::size_t i = 0; i < SystemBoxes.size(); ++i)
        if (SystemBoxes[i]->checked())
            system += (system.empty() ? "" : "|") + std::string(catalog[i].field);
    shown::WriteShownColumnsIn(corrlist::kShownSection, FolderId, system,
                               shown::TickedTags(CustomBoxes));
    close(web::mrOk);
}

void ShowTreatmentCustomizeColumns(web::DialogCallback callBack, int folderId, int parentId)
{
    auto* f = common::detail::sessionDialog<TTreatmentCustomizeColumns>(web::Session::current());
    f->FolderId = folderId;
    f->ParentId = parentId;
    f->LoadChoice(folderId, parentId);
    f->showModal([cb = std::move(callBack)](int result) {
        if (cb)
            cb(result);
    });
}
