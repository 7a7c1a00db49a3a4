#pragma once
// 100,000 rows made up on demand, so the grid can be tried at full size without holding
// them: row k is document k+1. Sorting any field orders by the document number.
#include "platform/web/RowSource.h"

namespace e2e {

class GeneratedRows : public platform::web::RowSource {
public:
    explicit GeneratedRows(int count, bool arabic) : count_(count), arabic_(arabic) {}

    int rowCount() override { return count_; }
    int fieldCount() override { return 5; }
    std::string fieldName(int field) override;
    std::string cellText(int row, int field) override;
    int currentRow() override { return current_; }
    void setCurrentRow(int row) override { current_ = row; }
    bool sortBy(std::string_view field, bool descending) override;

    // The document number shown at a position.
    int numberAt(int row) const { return descending_ ? count_ - row : row + 1; }

private:
    int count_;
    bool arabic_;
    bool descending_ = false;
    int current_ = -1;
};

} // namespace e2e
