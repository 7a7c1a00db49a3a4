/*
 * Connects a control to a data source. DataLink registers with the source and passes its notices
 * to one handler. FieldDataLink narrows this to one named field of the open dataset and writes
 * values to it. Rebinding, renaming the field or losing the source sends StateChanged, then
 * DataChanged, so the handler can redraw. write() checks canModify, may start an edit, and looks
 * the field up again before setting it.
 */
#include "platform/web/DataLink.h"

#include "platform/db/FieldType.h"
#include "platform/web/DataSource.h"

namespace platform::web {

DataLink::DataLink(Handler handler) : handler_(std::move(handler)) {}

DataLink::~DataLink()
{
    if (source_)
        source_->detach(this);
}

void DataLink::setDataSource(DataSource* source)
{
    // Rebinding to the same source sends no notices.
    if (source == source_)
        return;
    // Detaching before attaching keeps the link in at most one source's list.
    if (source_)
        source_->detach(this);
    source_ = source;
    if (source_)
        source_->attach(this);
    notice(db::DatasetNotice::StateChanged, -1);
    notice(db::DatasetNotice::DataChanged, -1);
}

db::Dataset* DataLink::dataset() const
{
    return source_ ? source_->dataSet() : nullptr;
}

bool DataLink::active() const
{
    const db::Dataset* ds = dataset();
    return ds && ds->active();
}

void DataLink::sourceGone()
{
    // The source has already dropped this link from its list, so no detach call is made back to
    // it.
    source_ = nullptr;
    notice(db::DatasetNotice::StateChanged, -1);
    notice(db::DatasetNotice::DataChanged, -1);
}

void DataLink::notice(db::DatasetNotice n, int field)
{
    if (handler_)
        handler_(n, field);
}

// ---- FieldDataLink ---------------------------------------------------------------------------

void FieldDataLink::setFieldName(std::string name)
{
    if (name == fieldName_)
        return;
    fieldName_ = std::move(name);
    notice(db::DatasetNotice::StateChanged, -1);
    notice(db::DatasetNotice::DataChanged, -1);
}

db::Field* FieldDataLink::field() const
{
    if (!active() || fieldName_.empty())
        return nullptr;
    return dataset()->findField(fieldName_);
}

bool FieldDataLink::concerns(db::DatasetNotice notice, int fieldIndex) const
{
    // Only a FieldChanged with a real index can concern another field. For example, index 3
    // concerns only a link whose field has index 3, while -1 concerns every link.
    if (notice != db::DatasetNotice::FieldChanged || fieldIndex < 0)
        return true;
    const db::Field* f = field();
    return f && f->index() == fieldIndex;
}

bool FieldDataLink::canModify() const
{
    const db::Field* f = field();
    if (!f)
        return false;
    const db::Dataset& ds = f->dataset();
    // Read-only datasets and AutoInc fields are never written.
    if (ds.readOnly() || f->type() == db::FieldType::AutoInc)
        return false;
    switch (ds.state()) {
    case db::DatasetState::Edit:
    case db::DatasetState::Insert:
        return true;
    case db::DatasetState::Browse:
        // Browsing allows a write only with the source's auto-edit on; any other state refuses.
        return dataSource()->autoEdit();
    default:
        return false;
    }
}

bool FieldDataLink::write(const db::Variant& value)
{
    if (!canModify())
        return false;
    db::Field* f = field();
    db::Dataset& ds = f->dataset();
    if (ds.state() == db::DatasetState::Browse)
        ds.edit();
    // edit() runs the screen's before-edit; it may have moved or reopened the dataset.
    f = field();
    // If the field is gone or the edit did not start, nothing is written and the result is false.
    if (!f || (ds.state() != db::DatasetState::Edit && ds.state() != db::DatasetState::Insert))
        return false;
    f->setValue(value);
    return true;
}

} // namespace platform::web
