#pragma once
// Rows held in memory as texts; sorts by text, or by number when every value of the field
// is a number.
#include "platform/web/RowSource.h"

#include <vector>

namespace platform::web {

class VectorRowSource : public RowSource {
public:
    explicit VectorRowSource(std::vector<std::string> fields);
    void addRow(std::vector<std::string> cells);
    void clear();

    int rowCount() override;
    int fieldCount() override { return static_cast<int>(fields_.size()); }
    std::string fieldName(int f) override { return fields_.at(f); }
    std::string cellText(int row, int field) override;
    int currentRow() override { return current_; }
    void setCurrentRow(int row) override { current_ = row; }
    bool sortBy(std::string_view field, bool descending) override;

private:
    std::vector<std::string> fields_;
    std::vector<std::vector<std::string>> rows_;
    int current_ = -1;
};

} // namespace platform::web
