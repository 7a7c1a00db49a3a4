/*
 * Binds a grid to a data source through a data link. Every dataset notice rebinds the row source;
 * RecordMoved then only moves the grid's selection, and any other notice rebuilds the columns and
 * refreshes. The row source's following flag is set around each refresh or selection change, so
 * the grid setting its own row does not move the dataset back. Events and client values from the
 * page run through guarded, so a failed move leaves the grid on the dataset's record.
 */
#include "platform/web/DBGrid.h"

#include "platform/db/FieldType.h"
#include "platform/web/DataSource.h"

#include <algorithm>

namespace platform::web {

DBGrid::DBGrid(Control* parent, std::string name) : Grid(parent, std::move(name))
{
    link_.setHandler([this](db::DatasetNotice n, int field) { onNotice(n, field); });
    Grid::setSource(&rows_);
}

DBGrid::~DBGrid()
{
    // Clearing the handler stops notices from reaching onNotice once destruction has begun.
    link_.setHandler({});
}

void DBGrid::setDataSource(DataSource* source)
{
    link_.setDataSource(source);
}

void DBGrid::onNotice(db::DatasetNotice notice, int)
{
    // The row source is rebound on every notice, since the source may now show another dataset or
    // none.
    rows_.setDataset(link_.dataset());
    if (notice == db::DatasetNotice::RecordMoved)
        followRecord();
    else
        reload();
}

void DBGrid::reload()
{
    db::Dataset* ds = link_.active() ? link_.dataset() : nullptr;
    // Columns are built from the fields only when the grid has none or still has the ones it made
    // itself; columns set up by the screen are kept.
    if (ds && (columns().empty() || hasAutoColumns())) {
        // Every field, as the dataset has them now.
        std::vector<GridColumn> cols;
        std::vector<std::string> fields;
        for (int i = 0; i < ds->fieldCount(); ++i) {
            GridColumn c;
            c.field = ds->field(i).name();
            c.title = Text(c.field);
            fields.push_back(c.field);
            cols.push_back(std::move(c));
        }
        // setColumns runs only when the field list differs. For example, a reopen with the same
        // fields keeps the columns as they are.
        if (fields != autoFields_ || columns().empty()) {
            autoFields_ = std::move(fields);
            setColumns(std::move(cols));
        }
    }
    // Text columns over Boolean fields become Bool columns, whoever made them.
    if (ds)
        for (const GridColumn& c : columns())
            if (c.kind == ColumnKind::Text)
                if (db::Field* f = ds->findField(c.field); f && f->type() == db::FieldType::Boolean)
                    column(c.field)->kind = ColumnKind::Bool;
    // refresh may set the grid's row; following keeps that from moving the dataset.
    rows_.setFollowing(true);
    refresh();
    rows_.setFollowing(false);
}

bool DBGrid::hasAutoColumns() const
{
    // An empty autoFields_ means the grid never built its own columns. Columns count as self-built
    // only if they name the same fields in the same order.
    if (autoFields_.empty() || autoFields_.size() != columns().size())
        return false;
    for (std::size_t i = 0; i < autoFields_.size(); ++i)
        if (columns()[i].field != autoFields_[i])
            return false;
    return true;
}

void DBGrid::followRecord()
{
    rows_.setFollowing(true);
    setRowIndex(rows_.currentRow());
    rows_.setFollowing(false);
}

template <class F> void DBGrid::guarded(F step)
{
    try {
        step();
    } catch (...) {
        // The dataset refused to move (a pending edit failed to post): show where it is.
        followRecord();
        throw;
    }
}

void DBGrid::listenedEvents(std::vector<std::string_view>& out) const
{
    Grid::listenedEvents(out);
    // "select" is added only once, even if the base grid already listens for it.
    if (std::find(out.begin(), out.end(), "select") == out.end())
        out.push_back("select");
}

void DBGrid::handleEvent(std::string_view type, const boost::json::object& args)
{
    guarded([&] { Grid::handleEvent(type, args); });
}

void DBGrid::applyClientValue(const boost::json::value& v)
{
    guarded([&] { Grid::applyClientValue(v); });
}

} // namespace platform::web
