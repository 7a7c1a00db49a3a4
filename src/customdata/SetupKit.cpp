#include "customdata/SetupKit.h"

#include "common/AppTexts.h"
#include "common/Permissions.h"
#include "domain/customdata/RelationServices.h"
#include "domain/documents/DocStoreServices.h"
#include "library/Tx11AdoConnection.h"
#include "platform/base/Error.h"
#include "platform/db/QueryResult.h"
#include "platform/web/Button.h"
#include "platform/web/Dialogs.h"
#include "platform/web/Frame.h"
#include "platform/web/FrameRegistry.h"
#include "platform/web/Panel.h"
#include "platform/web/ScrollBox.h"
#include "platform/web/TabSheet.h"
#include "platform/web/VectorRowSource.h"
#include "session/SessionContext.h"

#include <algorithm>
#include <memory>

namespace web = platform::web;
namespace db = platform::db;

namespace customdata {

RowsGrid::RowsGrid(web::Control* parent, std::string name, std::vector<std::string> fields,
                   std::vector<web::GridColumn> columns)
    : fields_(std::move(fields))
{
    grid = new web::Grid(parent, std::move(name));
    auto source = std::make_unique<web::VectorRowSource>(fields_);
    source_ = source.get();
    grid->setSource(std::move(source));
    for (auto& c : columns)
        c.width = std::max(c.width, kit::TextWidth(c.title) + 24);
    grid->setColumns(std::move(columns));
    grid->setReadOnly(true);
    grid->setEmptyText(kit::texts::NoRecords);
}

void RowsGrid::load(std::vector<std::vector<std::string>> rows, int keepRow)
{
    rows_ = std::move(rows);
    source_->clear();
    for (const auto& r : rows_)
        source_->addRow(r);
    grid->refresh();
    if (!rows_.empty())
        grid->setRowIndex(keepRow >= 0 && keepRow < count() ? keepRow : 0);
}

int RowsGrid::current() const
{
    const int r = grid->rowIndex();
    return r >= 0 && r < count() ? r : (rows_.empty() ? -1 : 0);
}

std::string RowsGrid::cell(int row, std::string_view field) const
{
    if (row < 0 || row >= count())
        return {};
    for (std::size_t f = 0; f < fields_.size(); ++f)
        if (fields_[f] == field)
            return f < rows_[row].size() ? rows_[row][f] : std::string();
    return {};
}

int RowsGrid::find(std::string_view field, const std::string& value) const
{
    for (int r = 0; r < count(); ++r)
        if (cell(r, field) == value)
            return r;
    return -1;
}

void RowsGrid::select(int row)
{
    if (row >= 0 && row < count())
        grid->setRowIndex(row);
}

void RowsGrid::loadAt(std::vector<std::vector<std::string>> rows, std::string_view field,
                      int keepId)
{
    load(std::move(rows));
    select(find(field, std::to_string(keepId)));
}

void RowsGrid::size(int height)
{
    grid->setWidth(kit::kWholeLine);
    grid->setHeight(height);
}

web::GridColumn Column(std::string field, web::Text title, int width, web::ColumnKind kind,
                       bool visible)
{
    web::GridColumn c;
    c.field = std::move(field);
    c.title = std::move(title);
    c.width = width;
    c.kind = kind;
    c.visible = visible;
    return c;
}

std::string InLanguage(const web::Text& text)
{
    return ChooseText(text.ar, text.en);
}

std::vector<std::string> TextsInLanguage(std::span<const web::Text> texts)
{
    std::vector<std::string> out;
    for (const web::Text& t : texts)
        out.push_back(InLanguage(t));
    return out;
}

void ShowStoredRowOn(RowsGrid& grid, web::Button* cancel, bool& adding, std::function<void()> show)
{
    const auto showStored = [&adding, show = std::move(show)] {
        adding = false;
        show();
    };
    grid.grid->onSelect = showStored;
    cancel->onClick = showStored;
}

int ItemOfId(const std::vector<int>& ids, const std::string& id, int otherwise)
{
    int item = otherwise;
    for (std::size_t i = 0; i < ids.size(); ++i)
        if (std::to_string(ids[i]) == id)
            item = static_cast<int>(i);
    return item;
}

ValueListChoices LoadValueListChoices()
{
    static const web::Text noList{"(بدون قائمة)", "(no list)"};
    ValueListChoices c{{0}, {InLanguage(noList)}};
    for (const auto& r :
         QueryTexts("Select List_id, List_name From ValueLists Order By List_name")) {
        c.ids.push_back(ToInt(r[0]));
        c.names.push_back(r[1]);
    }
    return c;
}

Tx11AdoConnection& Db()
{
    return CurrentSession().Conn;
}

std::vector<std::vector<std::string>> QueryTexts(std::string_view sql, const db::Params& params)
{
    const db::QueryResult r = Db().query(sql, params);
    std::vector<std::vector<std::string>> rows;
    rows.reserve(r.rowCount());
    for (std::size_t i = 0; i < r.rowCount(); ++i) {
        std::vector<std::string> row;
        for (std::size_t c = 0; c < r.columns.size(); ++c) {
            const db::Variant v = r.value(i, static_cast<int>(c));
            row.push_back(v.isNullOrEmpty() ? std::string() : v.toString());
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

std::vector<std::vector<std::string>> DetailRows(int master, std::string_view sql)
{
    if (master == 0)
        return {};
    return QueryTexts(sql, {master});
}

int ToInt(const std::string& text)
{
    try {
        std::size_t used = 0;
        const long long v = std::stoll(TrimText(text), &used);
        return static_cast<int>(v);
    } catch (const std::exception&) { // not a number: the converters' fallback
        return 0;
    }
}

std::string TrimText(const std::string& text)
{
    const auto b = text.find_first_not_of(" \t\r\n");
    if (b == std::string::npos)
        return {};
    return text.substr(b, text.find_last_not_of(" \t\r\n") - b + 1);
}

void RequireRight(const std::string& key, const std::string& action)
{
    if (CurrentSession().LoginUserInfo.User_id == 0 || !GetScreenPermission(key, action))
        Refuse(kit::texts::NoRight);
}

void Refuse(const web::Text& text)
{
    throw platform::UserError(text.ar, text.en);
}

web::Panel* AddScrollContent(web::Control* parent, std::string name)
{
    auto* p = new web::ScrollBox(parent, std::move(name));
    p->setAlign(web::Align::Client);
    p->setChildLayout(web::ChildLayout::Flow, 8);
    return p;
}

web::Panel* AddButtonLine(web::Control* parent, std::string name)
{
    auto* p = new web::Panel(parent, std::move(name));
    p->setChildLayout(web::ChildLayout::Flow, 8);
    p->setWidth(kit::kWholeLine);
    return p;
}

web::Button* AddLineButton(web::Panel* line, std::string name, const web::Text& caption)
{
    auto* b = new web::Button(line, std::move(name), caption);
    b->setWidth(std::max(96, kit::TextWidth(caption) + 32));
    return b;
}

void ConfirmDelete(const web::Text& ask, const std::string& name,
                   std::function<bool(TRelationStore&, int user)> remove,
                   std::function<void()> done)
{
    web::confirm(InLanguage(ask) + "\n" + name + "\n",
                 [remove = std::move(remove), done = std::move(done)](int answer) {
                     if (answer != web::mrYes)
                         return;
                     TModuleStoreContext store(CurrentSession());
                     TRelationStore rel(store.context());
                     if (!remove(rel, CurrentSession().LoginUserInfo.User_id)) {
                         ShowMainErrorMsg(CurrentSession().LastErrorText);
                         return;
                     }
                     done();
                 });
}

bool MayDelete(const std::function<bool(TRelationStore&)>& mayDelete, const web::Text& inUse)
{
    TModuleStoreContext store(CurrentSession());
    TRelationStore rel(store.context());
    if (mayDelete(rel))
        return true;
    ShowMainErrorMsg(InLanguage(inUse));
    return false;
}

void ConfirmDeleteUnused(std::function<bool(TRelationStore&)> mayDelete, const web::Text& inUse,
                         const web::Text& ask, const std::string& name,
                         std::function<bool(TRelationStore&, int user)> remove,
                         std::function<void()> done)
{
    if (MayDelete(mayDelete, inUse))
        ConfirmDelete(ask, name, std::move(remove), std::move(done));
}

void LoadShowingErrors(const std::function<void()>& load)
{
    try {
        load();
    } catch (const std::exception& e) {
        web::showException(e);
    }
}

web::Frame* OpenInTab(web::TabSheet* tab, const char* screenKey, const char* className,
                      std::string name)
{
    if (!GetScreenPermission(screenKey, "Open"))
        return nullptr;
    web::Frame* f = web::createFrame(className, tab, std::move(name));
    f->setAlign(web::Align::Client);
    return f;
}

} // namespace customdata

void customdata::SetTabCaption(web::TabSheet* tab, const kit::CaptionFrame& caption)
{
    tab->setCaption(caption.captionText());
}
