#pragma once
// A grid's rows read straight from a dataset by position: nothing is copied, so a grid over
// 100,000 records opens at once and fetches later windows as the user scrolls. The current row
// is the dataset's current record; sorting is the dataset's client-side sort.
#include "platform/db/Dataset.h"
#include "platform/web/RowSource.h"

namespace platform::web {

class DatasetRowSource : public RowSource {
public:
    explicit DatasetRowSource(db::Dataset* dataset = nullptr) : ds_(dataset) {}

    void setDataset(db::Dataset* dataset) { ds_ = dataset; }
    db::Dataset* dataset() const { return ds_; }
    // While set, setCurrentRow leaves the dataset alone (the grid follows the dataset).
    void setFollowing(bool following) { following_ = following; }

    int rowCount() override;
    int fieldCount() override;
    std::string fieldName(int field) override;
    // Null as "", Booleans "True"/"False" (the grid shows its X/O texts), binary as "(BLOB)".
    std::string cellText(int row, int field) override;
    int currentRow() override;
    void setCurrentRow(int row) override;
    bool sortBy(std::string_view field, bool descending) override;

    // The text of one value as grids show it.
    static std::string displayText(const db::Variant& v);

private:
    bool usable() const { return ds_ && ds_->active(); }
    db::Dataset* ds_;
    bool following_ = false;
};

} // namespace platform::web
