#pragma once
// A control (Base) bound to one field of the current record: it shows the field, follows the
// cursor and the dataset's state (disabled while the dataset is closed, read-only while the
// field cannot be changed) and writes what the user changed back into the field, starting the
// edit when the data source allows it. The dataset's post writes the record.
#include "platform/web/DataLink.h"

#include <string>
#include <utility>

namespace platform::web {

class DataSource;

template <class Base> class FieldBoundControl : public Base {
public:
    void setDataSource(DataSource* source) { link_.setDataSource(source); }
    DataSource* dataSource() const { return link_.dataSource(); }
    void setDataField(std::string field) { link_.setFieldName(std::move(field)); }
    const std::string& dataField() const { return link_.fieldName(); }
    // The bound field of the open dataset, or nullptr.
    db::Field* field() const { return link_.field(); }

    // The screen's own read-only flag; the control is also read-only while the field cannot
    // be changed.
    void setReadOnly(bool r)
    {
        ownReadOnly_ = r;
        updateState();
    }
    bool readOnly() const { return ownReadOnly_; }

protected:
    template <class... Args>
    explicit FieldBoundControl(Args&&... args) : Base(std::forward<Args>(args)...)
    {
        link_.setHandler([this](db::DatasetNotice n, int field) {
            if (n == db::DatasetNotice::StateChanged)
                updateState();
            else if (link_.concerns(n, field))
                load();
        });
    }
    ~FieldBoundControl() override { link_.setHandler({}); }

    // Shows the field's value.
    virtual void load() = 0;

    // What the user changed may go into the field: the screen and the dataset both allow it.
    bool writable() const { return !ownReadOnly_ && link_.canModify(); }

    // Writes value into the field; a failed write shows the field again and propagates.
    void write(const db::Variant& value)
    {
        try {
            link_.write(value);
        } catch (...) {
            load();
            throw;
        }
        updateState();
    }

private:
    void updateState()
    {
        const bool active = link_.active();
        if (active != wasActive_) {
            wasActive_ = active;
            this->setEnabled(active);
        }
        Base::setReadOnly(!writable());
    }

    FieldDataLink link_;
    bool ownReadOnly_ = false;
    bool wasActive_ = true;
};

} // namespace platform::web
