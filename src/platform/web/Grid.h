#pragma once
// A data grid over a RowSource. Only the rows in view travel: the first window goes with
// the grid, the browser fetches more as the user scrolls (/api/rows). Sorting, selection and
// the check column are events.
#include "platform/web/Control.h"
#include "platform/web/RowSource.h"

#include <memory>
#include <set>
#include <vector>

namespace platform::web {

enum class ColumnKind { Text, Bool, Check };

struct GridColumn {
    std::string field;
    Text title;
    int width = 100;
    bool visible = true;
    std::string color, fontColor;
    ColumnKind kind = ColumnKind::Text;
};

class Grid : public Control {
public:
    static constexpr int kFirstWindow = 100;
    static constexpr int kMaxWindow = 1000;

    Grid(Control* parent, std::string name);
    ~Grid() override;

    // The grid reads the source; it does not own it (the screen or its dataset does).
    void setSource(RowSource* source);
    // The grid owns this one.
    void setSource(std::unique_ptr<RowSource> source);
    RowSource* source() const { return source_; }

    void setColumns(std::vector<GridColumn> columns);
    GridColumn& addColumn(std::string field, Text title, int width = 100,
                          ColumnKind kind = ColumnKind::Text);
    const std::vector<GridColumn>& columns() const { return columns_; }
    GridColumn* column(std::string_view field);
    void setColumnVisible(std::string_view field, bool visible);
    // Re-reads the source after it changed: new total, the first window again.
    void refresh();

    int rowCount() const;
    int rowIndex() const { return rowIndex_; }
    void setRowIndex(int row); // also the source's current row; does not fire onSelect

    void setMultiSelect(bool m);
    void setCheckColumn(bool c);
    void setReadOnly(bool r);
    // Multi-selected or checked rows.
    const std::set<int>& selectedRows() const { return selected_; }
    void setSelectedRows(std::set<int> rows);
    void clearSelection() { setSelectedRows({}); }

    const std::string& sortField() const { return sortField_; }
    bool sortDescending() const { return sortDesc_; }
    // Texts of Boolean cells (true, false).
    void setBoolTexts(std::string yes, std::string no);
    // What the grid shows while it has no rows (nothing when empty).
    void setEmptyText(Text t);

    // The cells of a row as the browser shows them (visible columns, Booleans as texts).
    std::vector<std::string> rowTexts(int row) const;

    NotifyEvent onSelect;                             // the current row changed by the user
    Event<int> onDblClickRow;                         // row
    Event<const std::string&> onSort;                 // after the source sorted
    NotifyEvent onCounted; // the source's exact total arrived after its first rows
    Event<int, bool> onCheck;                         // row, checked (the check column: selection)
    Event<int, const std::string&, bool> onCellCheck; // row, field, value (a check column kind)

    void describe(boost::json::object& props) const override;
    void handleEvent(std::string_view type, const boost::json::object& args) override;
    void emitExtraOps(boost::json::array& ops) override;
    void applyClientValue(const boost::json::value& v) override;
    // The rows op for one window (clamped to the source).
    boost::json::object rowsOp(int start, int count) const;

protected:
    void listenedEvents(std::vector<std::string_view>& out) const override;

private:
    void mapFields();
    RowSource* source_ = nullptr;
    std::unique_ptr<RowSource> owned_;
    std::vector<GridColumn> columns_;
    std::vector<int> fieldOf_; // column -> source field index (-1 missing)
    int rowIndex_ = -1;
    bool multiSelect_ = false, checkColumn_ = false, readOnly_ = true, sortDesc_ = false;
    std::set<int> selected_;
    std::string sortField_;
    std::string yes_ = "X", no_ = "O";
    Text emptyText_;
};

} // namespace platform::web
