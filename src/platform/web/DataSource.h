#pragma once
// The link between one dataset and the controls bound to it. Controls hold data links; the
// data source forwards the dataset's notices (cursor moved, data changed, state changed, a
// field set) to every link, and tells them when it switches to another dataset.
//
// Lifetime: a data source must go before the dataset it shows, or be switched away from it
// (setDataSet(nullptr)) first; declare screen datasets before their data sources.
#include "platform/db/Dataset.h"

#include <functional>
#include <vector>

namespace platform::web {

class DataLink;

class DataSource {
public:
    explicit DataSource(db::Dataset* dataset = nullptr);
    ~DataSource(); // bound links lose their source
    DataSource(const DataSource&) = delete;
    DataSource& operator=(const DataSource&) = delete;

    void setDataSet(db::Dataset* dataset);
    db::Dataset* dataSet() const { return dataset_; }
    // Inactive without a dataset.
    db::DatasetState state() const;

    // Typing into a bound control of a browsing dataset starts editing it; off, the screen
    // calls edit() first and bound controls are read-only until then.
    bool autoEdit() const { return autoEdit_; }
    void setAutoEdit(bool on);

    // Screen handlers: the data of the current record changed or the dataset's state changed.
    std::function<void()> onDataChange;
    std::function<void()> onStateChange;

private:
    friend class DataLink;
    void attach(DataLink* link);
    void detach(DataLink* link);
    void dispatch(db::DatasetNotice notice, int field);

    db::Dataset* dataset_ = nullptr;
    int subscription_ = 0;
    bool autoEdit_ = true;
    std::vector<DataLink*> links_;
};

} // namespace platform::web
