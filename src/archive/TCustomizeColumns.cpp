#include "archive/TCustomizeColumns.h"

#include "archive/ShownColumns.h"
#include "common/detail/SessionDialog.h"
#include "library/Tx11AdoConnection.h"
#include "platform/web/CheckBox.h"
#include "platform/web/GroupBox.h"
#include "platform/web/Session.h"
#include "session/SessionContext.h"

namespace web = platform::web;

namespace {
const web::Text kDescribe{"الأعمدة التي تظهر في قائمة المستندات لهذا المجلد.",
                          "The columns the document list shows for this folder."};
} // namespace

TCustomizeColumns::TCustomizeColumns(web::Session& session)
    : TColumnChooser(session, kFormName, kDescribe, 460)
{
    pnlSystem = addSystemGroup("pnlSystem", 220);
    pnlSystem->setChildLayout(web::ChildLayout::Flow, 8);
    for (const shown::FixedColumn& c : shown::FixedColumns())
        addSystemBox(pnlSystem, std::string("chk") + c.stored, c.stored, c.caption);
    if (!addCustomGroup())
        return;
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

void TCustomizeColumns::writeChoice(const std::string& system, const std::string& custom)
{
    shown::WriteShownColumns(FolderId, system, custom);
}

void ShowCustomizeColumns(TCustomizeColumnsCallback callBack, int folderId, int parentId)
{
    auto* f = common::detail::sessionDialog<TCustomizeColumns>(web::Session::current());
    ShowColumnChooser(f, folderId, parentId, [f, cb = std::move(callBack)](int result) {
        if (cb)
            cb(*f, result);
    });
}
