#pragma once
// What a grid reads its rows from. A dataset implements it later; VectorRowSource is the
// in-memory one. Rows are 0-based positions in the source's current order.
#include <string>
#include <string_view>

namespace platform::web {

class RowSource {
public:
    virtual ~RowSource() = default;
    virtual int rowCount() = 0;
    virtual int fieldCount() = 0;
    virtual std::string fieldName(int field) = 0;
    // The display text of a cell.
    virtual std::string cellText(int row, int field) = 0;
    // The record the screen works on (the dataset's current record); -1 when none.
    virtual int currentRow() { return -1; }
    virtual void setCurrentRow(int row) {}
    // A source that reads from the database may answer rowCount() with the rows it knows of
    // before it has counted them all; countRows() settles the exact number.
    virtual bool countPending() { return false; }
    virtual void countRows() {}
    // Reorders the rows by a field; false when the source cannot sort.
    virtual bool sortBy(std::string_view field, bool descending) { return false; }

    // Index of a field by name (case-insensitive), -1 when missing.
    int fieldIndex(std::string_view name);
};

} // namespace platform::web
