#include "correspondence/TTreatmentCustomizeColumns.h"

#include "archive/ShownColumns.h"
#include "common/detail/SessionDialog.h"
#include "correspondence/TDocTreatmentAdminList.h"
#include "library/Tx11AdoConnection.h"
#include "platform/web/CheckBox.h"
#include "platform/web/GroupBox.h"
#include "platform/web/ScrollBox.h"
#include "platform/web/Session.h"
#include "session/SessionContext.h"

#include <set>

namespace web = platform::web;

namespace {

const web::Text kDescribe{"الأعمدة التي تظهر في قائمة المعاملات لهذا المجلد.",
                          "The columns the treatment list shows for this folder."};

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
    : TColumnChooser(session, kFormName, kDescribe, 640)
{
    pSystemcolumn = addSystemGroup("pSystemcolumn", 240);
    // Sixteen boxes do not fit every window height: they scroll.
    auto* systemBoxes = new web::ScrollBox(pSystemcolumn, "scrSystemColumn");
    systemBoxes->setAlign(web::Align::Client);
    systemBoxes->setChildLayout(web::ChildLayout::Flow, 4);
    const auto& catalog = corrlist::SystemColumns();
    for (std::size_t i = 0; i < catalog.size(); ++i)
        addSystemBox(systemBoxes, std::string("ch") + catalog[i].field, catalog[i].field,
                     catalog[i].title)
            ->setEnabled(!alwaysShown(i));
    addCustomGroup();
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

void TTreatmentCustomizeColumns::writeChoice(const std::string& system, const std::string& custom)
{
    shown::WriteShownColumnsIn(corrlist::kShownSection, FolderId, system, custom);
}

void ShowTreatmentCustomizeColumns(web::DialogCallback callBack, int folderId, int parentId)
{
    auto* f = common::detail::sessionDialog<TTreatmentCustomizeColumns>(web::Session::current());
    ShowColumnChooser(f, folderId, parentId, std::move(callBack));
}
