#pragma once
// A grid's rows read straight from a dataset: the dataset's order, its current record as the
// grid's current row, sorting by the dataset's client-side sort.
#include "platform/db/Dataset.h"
#include "platform/web/RowSource.h"

namespace common::detail {

class DatasetRows : public platform::web::RowSource {
public:
    explicit DatasetRows(platform::db::Dataset& ds) : ds_(ds) {}

    int rowCount() override { return ds_.active() ? ds_.recordCount() : 0; }
    int fieldCount() override { return ds_.active() ? ds_.fieldCount() : 0; }
    std::string fieldName(int f) override { return ds_.field(f).name(); }
    std::string cellText(int row, int field) override
    {
        platform::db::Variant v = ds_.valueAt(row, field);
        return v.isNullOrEmpty() ? std::string() : v.toString();
    }
    int currentRow() override { return ds_.active() ? ds_.recNo() - 1 : -1; }
    void setCurrentRow(int row) override
    {
        if (ds_.active() && row >= 0 && row < ds_.recordCount())
            ds_.setRecNo(row + 1);
    }
    bool sortBy(std::string_view field, bool descending) override
    {
        if (!ds_.active() || !ds_.findField(field))
            return false;
        ds_.setSort(std::string(field) + (descending ? " DESC" : ""));
        return true;
    }

private:
    platform::db::Dataset& ds_;
};

} // namespace common::detail
