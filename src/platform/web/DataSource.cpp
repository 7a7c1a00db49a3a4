/*
 * Relays one dataset's notices to its attached data links and then to the screen's two handlers.
 * setDataSet moves the subscription to the new dataset and sends StateChanged, then DataChanged.
 * The destructor unsubscribes and tells each link that its source is gone.
 */
#include "platform/web/DataSource.h"

#include "platform/web/DataLink.h"

#include <algorithm>

namespace platform::web {

DataSource::DataSource(db::Dataset* dataset)
{
    setDataSet(dataset);
}

DataSource::~DataSource()
{
    if (dataset_)
        dataset_->unsubscribe(subscription_);
    // The list is emptied before the links are told, so no link detaches from this source while it
    // is being destroyed.
    const std::vector<DataLink*> links = links_;
    links_.clear();
    for (DataLink* l : links)
        l->sourceGone();
}

void DataSource::setDataSet(db::Dataset* dataset)
{
    if (dataset == dataset_)
        return;
    if (dataset_)
        dataset_->unsubscribe(subscription_);
    dataset_ = dataset;
    // With no dataset, the subscription stays 0 and nothing is unsubscribed later.
    subscription_ = 0;
    if (dataset_)
        subscription_ = dataset_->subscribe(
            [this](db::DatasetNotice notice, int field) { dispatch(notice, field); });
    dispatch(db::DatasetNotice::StateChanged, -1);
    dispatch(db::DatasetNotice::DataChanged, -1);
}

db::DatasetState DataSource::state() const
{
    return dataset_ ? dataset_->state() : db::DatasetState::Inactive;
}

void DataSource::setAutoEdit(bool on)
{
    if (on == autoEdit_)
        return;
    autoEdit_ = on;
    dispatch(db::DatasetNotice::StateChanged, -1);
}

void DataSource::attach(DataLink* link)
{
    // Attaching a link twice keeps one entry.
    if (std::find(links_.begin(), links_.end(), link) == links_.end())
        links_.push_back(link);
}

void DataSource::detach(DataLink* link)
{
    std::erase(links_, link);
}

void DataSource::dispatch(db::DatasetNotice notice, int field)
{
    // A copy: a handler may bind or unbind controls.
    const std::vector<DataLink*> links = links_;
    for (DataLink* l : links)
        if (std::find(links_.begin(), links_.end(), l) != links_.end())
            l->notice(notice, field);
    // StateChanged goes to onStateChange; every other notice, including moves and field sets,
    // calls onDataChange.
    if (notice == db::DatasetNotice::StateChanged && onStateChange)
        onStateChange();
    else if (notice != db::DatasetNotice::StateChanged && onDataChange)
        onDataChange();
}

} // namespace platform::web
