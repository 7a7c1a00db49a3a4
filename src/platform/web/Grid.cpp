#include "platform/web/Grid.h"

#include "platform/web/Session.h"

#include <boost/json.hpp>

#include <algorithm>

namespace platform::web {
namespace json = boost::json;

namespace {
bool truthy(std::string_view s)
{
    return s == "1" || s == "-1" || s == "true" || s == "True" || s == "TRUE" || s == "yes";
}
} // namespace

Grid::Grid(Control* parent, std::string name) : Control(parent, std::move(name), "grid") {}
Grid::~Grid() = default;

void Grid::setSource(RowSource* source)
{
    owned_.reset();
    source_ = source;
    refresh();
}

void Grid::setSource(std::unique_ptr<RowSource> source)
{
    source_ = source.get();
    owned_ = std::move(source);
    refresh();
}

void Grid::mapFields()
{
    fieldOf_.clear();
    for (auto& c : columns_)
        fieldOf_.push_back(source_ ? source_->fieldIndex(c.field) : -1);
}

void Grid::setColumns(std::vector<GridColumn> columns)
{
    columns_ = std::move(columns);
    refresh();
}

GridColumn& Grid::addColumn(std::string field, Text title, int width, ColumnKind kind)
{
    GridColumn c;
    c.field = std::move(field);
    c.title = std::move(title);
    c.width = width;
    c.kind = kind;
    columns_.push_back(std::move(c));
    refresh();
    return columns_.back();
}

GridColumn* Grid::column(std::string_view field)
{
    for (auto& c : columns_)
        if (c.field == field)
            return &c;
    return nullptr;
}

void Grid::setColumnVisible(std::string_view field, bool visible)
{
    if (auto* c = column(field); c && c->visible != visible) {
        c->visible = visible;
        refresh();
    }
}

void Grid::refresh()
{
    mapFields();
    const int n = rowCount();
    if (source_) {
        int cur = source_->currentRow();
        rowIndex_ = cur >= 0 && cur < n ? cur : (n > 0 ? 0 : -1);
    } else
        rowIndex_ = -1;
    std::erase_if(selected_, [&](int r) { return r >= n; });
    changed();
    extraOpsChanged();
}

int Grid::rowCount() const
{
    return source_ ? std::max(0, source_->rowCount()) : 0;
}

void Grid::setRowIndex(int row)
{
    if (row < -1 || row >= rowCount())
        row = -1;
    if (source_ && row >= 0)
        source_->setCurrentRow(row);
    if (row != rowIndex_) {
        rowIndex_ = row;
        changed();
    }
}

void Grid::setMultiSelect(bool m)
{
    if (m != multiSelect_) {
        multiSelect_ = m;
        changed();
    }
}

void Grid::setCheckColumn(bool c)
{
    if (c != checkColumn_) {
        checkColumn_ = c;
        changed();
    }
}

void Grid::setReadOnly(bool r)
{
    if (r != readOnly_) {
        readOnly_ = r;
        changed();
    }
}

void Grid::setSelectedRows(std::set<int> rows)
{
    std::erase_if(rows, [&](int r) { return r < 0 || r >= rowCount(); });
    if (rows != selected_) {
        selected_ = std::move(rows);
        changed();
    }
}

void Grid::setBoolTexts(std::string yes, std::string no)
{
    yes_ = std::move(yes);
    no_ = std::move(no);
    extraOpsChanged();
}

std::vector<std::string> Grid::rowTexts(int row) const
{
    std::vector<std::string> out;
    for (std::size_t i = 0; i < columns_.size(); ++i) {
        const auto& c = columns_[i];
        if (!c.visible)
            continue;
        std::string t = fieldOf_[i] >= 0 ? source_->cellText(row, fieldOf_[i]) : std::string();
        if (c.kind != ColumnKind::Text)
            t = truthy(t) ? (c.kind == ColumnKind::Bool ? yes_ : "1")
                          : (c.kind == ColumnKind::Bool ? no_ : "0");
        out.push_back(std::move(t));
    }
    return out;
}

json::object Grid::rowsOp(int start, int count) const
{
    const int total = rowCount();
    start = std::clamp(start, 0, total);
    count = std::clamp(count, 0, std::min(kMaxWindow, total - start));
    json::array rows;
    rows.reserve(count);
    for (int r = start; r < start + count; ++r) {
        json::array cells;
        for (auto& t : rowTexts(r))
            cells.emplace_back(t);
        rows.push_back(std::move(cells));
    }
    json::object op;
    op["op"] = "rows";
    op["id"] = id();
    op["start"] = start;
    op["total"] = total;
    op["rows"] = std::move(rows);
    return op;
}

void Grid::emitExtraOps(json::array& ops)
{
    ops.push_back(rowsOp(0, kFirstWindow));
}

void Grid::setEmptyText(Text t)
{
    emptyText_ = std::move(t);
    changed();
}

void Grid::describe(json::object& p) const
{
    Control::describe(p);
    const bool ar = session().arabic();
    json::array cols;
    for (auto& c : columns_) {
        if (!c.visible)
            continue;
        json::object o;
        o["field"] = c.field;
        o["title"] = c.title.pick(ar);
        o["width"] = c.width;
        if (!c.color.empty())
            o["color"] = c.color;
        if (!c.fontColor.empty())
            o["fontColor"] = c.fontColor;
        o["kind"] = c.kind == ColumnKind::Bool    ? "bool"
                    : c.kind == ColumnKind::Check ? "check"
                                                  : "text";
        cols.push_back(std::move(o));
    }
    p["columns"] = std::move(cols);
    p["total"] = rowCount();
    // The browser asks for the exact total once the first rows are drawn.
    p["counting"] = source_ && source_->countPending();
    p["rowIndex"] = rowIndex_;
    if (multiSelect_)
        p["multiSelect"] = true;
    if (checkColumn_)
        p["checkColumn"] = true;
    p["readOnly"] = readOnly_;
    if (!emptyText_.empty())
        p["emptyText"] = emptyText_.pick(ar);
    if (!sortField_.empty()) {
        p["sortField"] = sortField_;
        p["sortDesc"] = sortDesc_;
    }
    json::array sel;
    for (int r : selected_)
        sel.push_back(r);
    p["selected"] = std::move(sel);
}

// {row, selected: [rows]}: where the user moved without an event of its own.
void Grid::applyClientValue(const json::value& v)
{
    if (!v.is_object())
        return;
    const int total = rowCount();
    if (auto* r = v.as_object().if_contains("row"); r && r->is_int64()) {
        int row = static_cast<int>(r->get_int64());
        if (row >= 0 && row < total) {
            rowIndex_ = row;
            noteClientValue("rowIndex", *r);
            if (source_)
                source_->setCurrentRow(row);
        }
    }
    if (auto* s = v.as_object().if_contains("selected"); s && s->is_array()) {
        std::set<int> rows;
        for (auto& x : s->get_array())
            if (x.is_int64() && x.get_int64() >= 0 && x.get_int64() < total)
                rows.insert(static_cast<int>(x.get_int64()));
        selected_ = std::move(rows);
        json::array sel;
        for (int r : selected_)
            sel.push_back(r);
        noteClientValue("selected", sel);
    }
}

void Grid::listenedEvents(std::vector<std::string_view>& out) const
{
    Control::listenedEvents(out);
    if (onSelect)
        out.push_back("select");
    out.push_back("sort");
    if (source_ && source_->countPending())
        out.push_back("count");
    if (onDblClickRow)
        out.push_back("dblclick");
    // A check column of its own or check cells a screen listens to.
    if (checkColumn_ || multiSelect_ || onCellCheck)
        out.push_back("check");
}

void Grid::handleEvent(std::string_view type, const json::object& args)
{
    auto intArg = [&](const char* k, int def) {
        auto* v = args.if_contains(k);
        return v && v->is_int64() ? static_cast<int>(v->get_int64()) : def;
    };
    const int total = rowCount();
    if (type == "select") {
        int row = intArg("row", -1);
        if (row < 0 || row >= total)
            return;
        rowIndex_ = row;
        noteClientValue("rowIndex", json::value(row));
        if (source_)
            source_->setCurrentRow(row);
        if (multiSelect_)
            if (auto* s = args.if_contains("selected"); s && s->is_array()) {
                std::set<int> rows;
                for (auto& v : s->get_array())
                    if (v.is_int64() && v.get_int64() >= 0 && v.get_int64() < total)
                        rows.insert(static_cast<int>(v.get_int64()));
                if (rows != selected_) {
                    selected_ = std::move(rows);
                    changed();
                }
            }
        onSelect(*this);
    } else if (type == "dblclick") {
        int row = intArg("row", -1);
        if (row < 0 || row >= total)
            return;
        if (row != rowIndex_) {
            rowIndex_ = row;
            noteClientValue("rowIndex", json::value(row));
            if (source_)
                source_->setCurrentRow(row);
        }
        onDblClickRow(*this, row);
    } else if (type == "check") {
        int row = intArg("row", -1);
        auto* v = args.if_contains("value");
        if (row < 0 || row >= total || !v || !v->is_bool())
            return;
        if (auto* f = args.if_contains("field"); f && f->is_string()) {
            if (!readOnly_)
                onCellCheck(*this, row, std::string(f->get_string()), v->get_bool());
            return;
        }
        if (v->get_bool())
            selected_.insert(row);
        else
            selected_.erase(row);
        changed();
        onCheck(*this, row, v->get_bool());
    } else if (type == "count") {
        if (!source_ || !source_->countPending())
            return;
        source_->countRows();
        changed();
        onCounted(*this);
    } else if (type == "sort") {
        auto* f = args.if_contains("field");
        if (!f || !f->is_string() || !source_)
            return;
        std::string field(f->get_string());
        bool desc = field == sortField_ ? !sortDesc_ : false;
        if (auto* d = args.if_contains("desc"); d && d->is_bool())
            desc = d->get_bool();
        if (!source_->sortBy(field, desc))
            return;
        sortField_ = field;
        sortDesc_ = desc;
        selected_.clear();
        refresh();
        onSort(*this, sortField_);
    } else
        Control::handleEvent(type, args);
}

} // namespace platform::web
