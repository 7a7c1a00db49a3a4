#pragma once
// A grid bound to a data source: it shows the dataset's records (rows fetched in windows),
// follows its current record, moves it when the user selects a row, sorts it on a title
// click and shows Boolean fields as X/O. Without columns of its own it shows every field.
#include "platform/web/DataLink.h"
#include "platform/web/DatasetRowSource.h"
#include "platform/web/Grid.h"

namespace platform::web {

class DataSource;

class DBGrid : public Grid {
public:
    DBGrid(Control* parent, std::string name);
    ~DBGrid() override;

    void setDataSource(DataSource* source);
    DataSource* dataSource() const { return link_.dataSource(); }

    void handleEvent(std::string_view type, const boost::json::object& args) override;
    void applyClientValue(const boost::json::value& v) override;

protected:
    // Selection always travels at once: bound controls show the new record in the same answer.
    void listenedEvents(std::vector<std::string_view>& out) const override;

private:
    void onNotice(db::DatasetNotice notice, int field);
    void reload();
    void followRecord();
    // Runs a step that may move the dataset; on failure the grid shows the dataset's record.
    template <class F> void guarded(F step);
    bool hasAutoColumns() const;

    DatasetRowSource rows_;
    DataLink link_;
    std::vector<std::string> autoFields_; // the columns this grid made itself, by field
};

} // namespace platform::web
