#include "archive/workflow/WorkflowLists.h"

#include "archive/workflow/WorkflowStore.h"
#include "common/AppTexts.h"
#include "common/Permissions.h"
#include "common/ScreenKit.h"
#include "common/TClassGenForm.h"
#include "library/Tx11AdoConnection.h"
#include "platform/base/Error.h"
#include "platform/web/Button.h"
#include "platform/web/ComboBox.h"
#include "platform/web/Grid.h"
#include "platform/web/Panel.h"
#include "platform/web/Session.h"
#include "platform/web/VectorRowSource.h"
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

web::Grid* MakeLineList(web::Control* parent, std::string name, const std::vector<Column>& columns,
                        int height)
{
    web::Grid* g = MakeList(parent, std::move(name), columns);
    g->setWidth(kit::kWholeLine);
    g->setHeight(height);
    return g;
}

void ShowFromFirst(web::Grid* grid)
{
    grid->refresh();
    grid->setRowIndex(grid->rowCount() > 0 ? 0 : -1);
}

ButtonPair AddButtonPair(web::Control* parent, std::string lineName, std::string firstName,
                         const web::Text& firstCaption, std::string secondName,
                         const web::Text& secondCaption)
{
    auto* line = new web::Panel(parent, std::move(lineName));
    line->setWidth(kit::kWholeLine);
    line->setChildLayout(web::ChildLayout::Flow, 8);
    ButtonPair p{new web::Button(line, std::move(firstName), firstCaption),
                 new web::Button(line, std::move(secondName), secondCaption)};
    for (web::Button* b : {p.first, p.second})
        b->setWidth(std::max(96, kit::TextWidth(b->captionText()) + 32));
    return p;
}

std::vector<int> FillCustomFields(web::ComboBox* combo)
{
    const auto fields = CurrentSession().Conn.query(
        "Select Field_id, Field_name From CustomFields Order By Field_name");
    std::vector<int> ids;
    std::vector<std::string> names;
    for (std::size_t r = 0; r < fields.rowCount(); ++r) {
        ids.push_back(fields.value(r, 0).toInt());
        names.push_back(fields.value(r, 1).toString());
    }
    combo->setItems(std::move(names));
    return ids;
}

namespace {
namespace txt {
const web::Text Number{"الرقم", "Number"};
const web::Text UserName{"اسم المستخدم", "User Name"};
} // namespace txt
} // namespace

web::Grid* MakeUserList(web::Control* parent, std::string name, int height)
{
    return MakeLineList(parent, std::move(name),
                        {{"User_id", txt::Number, 90}, {"User_name", txt::UserName, 260}}, height);
}

void FillUsers(web::Grid* grid, const std::string& userIds)
{
    ClearRows(grid);
    for (int id : wfstore::ParseUserIds(userIds))
        Rows(grid).addRow({std::to_string(id), UserName(id)});
    ShowFromFirst(grid);
}

std::string ListedUserIds(web::Grid* grid)
{
    std::string ids;
    for (int r = 0; r < grid->rowCount(); ++r)
        ids += (ids.empty() ? "" : ",") + Cell(grid, r, "User_id");
    return ids;
}

void AddUser(web::Grid* grid, int id, const std::string& name, const web::Text& alreadyListed)
{
    for (int r = 0; r < grid->rowCount(); ++r)
        if (Cell(grid, r, "User_id") == std::to_string(id))
            Refuse(alreadyListed);
    Rows(grid).addRow({std::to_string(id), name});
    grid->refresh();
    grid->setRowIndex(grid->rowCount() - 1);
}

void RemoveUser(web::Grid* grid, const std::string& id)
{
    auto& rows = Rows(grid);
    std::vector<std::vector<std::string>> keep;
    for (int r = 0; r < rows.rowCount(); ++r)
        if (rows.cellText(r, 0) != id)
            keep.push_back({rows.cellText(r, 0), rows.cellText(r, 1)});
    ClearRows(grid);
    for (auto& k : keep)
        rows.addRow(std::move(k));
    ShowFromFirst(grid);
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
