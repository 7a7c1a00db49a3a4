#include "archive/workflow/WorkflowLists.h"

#include "archive/workflow/WorkflowStore.h"
#include "common/AppTexts.h"
#include "common/Permissions.h"
#include "common/ScreenKit.h"
#include "common/TClassGenForm.h"
#include "platform/base/Error.h"
#include "platform/web/Grid.h"
#include "platform/web/Session.h"
#include "platform/web/VectorRowSource.h"
#include "library/Tx11AdoConnection.h"
#include "session/SessionContext.h"

#include <algorithm>

namespace web = platform::web;

namespace wflists {

web::Grid* MakeList(web::Control* parent, std::string name, const std::vector<Column>& columns)
{
    auto* g = new web::Grid(parent, std::move(name));
    std::vector<std::string> fields;
    for (const Column& c : columns)
        fields.push_back(c.field);
    g->setSource(std::make_unique<web::VectorRowSource>(fields));
    for (const Column& c : columns) {
        web::GridColumn& col = g->addColumn(
            c.field, c.title, std::max(c.width, kit::TextWidth(c.title) + 24));
        col.visible = !c.title.empty();
    }
    g->setReadOnly(true);
    g->setEmptyText(kit::texts::NoRecords);
    return g;
}

web::VectorRowSource& Rows(web::Grid* grid)
{
    return static_cast<web::VectorRowSource&>(*grid->source());
}

void ClearRows(web::Grid* grid)
{
    Rows(grid).clear();
    grid->clearSelection();
}

std::string Cell(web::Grid* grid, int row, const std::string& field)
{
    web::RowSource* s = grid->source();
    return s->cellText(row, s->fieldIndex(field));
}

int CurrentId(web::Grid* grid, const std::string& field)
{
    const std::string text = Cell(grid, grid->rowIndex(), field);
    try {
        return text.empty() ? 0 : std::stoi(text);
    } catch (const std::logic_error&) {
        return 0; // the lists hold the ids they read; a text that is none stands for no row
    }
}

void SelectId(web::Grid* grid, const std::string& field, int id)
{
    const int n = grid->rowCount();
    int at = n > 0 ? 0 : -1;
    for (int r = 0; r < n; ++r)
        if (Cell(grid, r, field) == std::to_string(id)) {
            at = r;
            break;
        }
    grid->setRowIndex(at);
}

std::string UserName(int userId)
{
    const auto v = CurrentSession().Conn.scalar("Select User_name From secUsers Where User_id = ?",
                                                {userId});
    return v.isNullOrEmpty() ? std::string("0") : v.toString();
}

std::string UserNames(const std::string& userIds)
{
    std::string s;
    for (int id : wfstore::ParseUserIds(userIds))
        s += (s.empty() ? "" : ", ") + UserName(id);
    return s;
}

std::string Say(const web::Text& t)
{
    return ChooseText(t.ar, t.en);
}

void Refuse(const web::Text& t)
{
    throw platform::UserError(t.ar, t.en);
}

void ShowInFrameHost(const std::string& frameClass, const web::Text& caption)
{
    ShowClassGenForm({}, frameClass);
    // The host window is named by what it shows (its title is also its accessible name).
    if (auto* host = web::Session::current().findForm(TClassGenForm::kFormName))
        host->setCaption(caption);
}

void RequireOpenRight(const std::string& screenKey)
{
    if (!GetScreenPermission(screenKey, "Open"))
        throw platform::UserError(wfstore::kNoRightAr, wfstore::kNoRightEn);
}

} // namespace wflists
