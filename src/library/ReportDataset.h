#pragma once
// A dataset as the rows of a report. The report walks its own position over the dataset's
// records (in the dataset's current order), so the dataset's cursor does not move and the
// screen's scroll events do not fire while a report prints.
#include "platform/db/Dataset.h"
#include "platform/report/RowSource.h"

#include <string>

class ReportDataset : public platform::report::RowSource {
public:
    // name: what templates call the dataset ("frxDBDataset1"). The dataset is not owned and
    // must outlive the adapter.
    ReportDataset(std::string name, platform::db::Dataset& dataset);

    // Only the dataset's current record (none when it has no record), for reports of one row.
    void setCurrentRecordOnly(bool on) { currentOnly_ = on; }
    bool currentRecordOnly() const { return currentOnly_; }

    std::string name() const override { return name_; }
    std::vector<std::string> fieldNames() const override;
    void first() override;
    void next() override;
    bool eof() const override;
    int fieldIndex(std::string_view field) const override;
    // Null for null values and at eof; numbers (integer, float, currency) as numbers,
    // Booleans as "True"/"False", binary data as a blob, everything else as text.
    platform::report::Value value(int index) const override;

    static platform::report::Value toReportValue(const platform::db::Variant& v);

private:
    int rows() const;
    int position() const; // the dataset position of the report's row

    std::string name_;
    platform::db::Dataset& ds_;
    bool currentOnly_ = false;
    int row_ = 0;
};
