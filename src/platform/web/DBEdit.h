#pragma once
// An edit (or memo) bound to one field: it shows the field of the current record, follows the
// cursor and the dataset's state (disabled while the dataset is closed, read-only when it
// cannot be changed) and writes what the user typed back into the field, starting the edit
// when the data source allows it. The dataset's post writes the record.
#include "platform/web/DataLink.h"
#include "platform/web/Edit.h"

namespace platform::web {

class DataSource;

class DBEdit : public Edit {
public:
    DBEdit(Control* parent, std::string name, EditMode mode = EditMode::Text);
    ~DBEdit() override;

    void setDataSource(DataSource* source);
    DataSource* dataSource() const { return link_.dataSource(); }
    void setDataField(std::string field);
    const std::string& dataField() const { return link_.fieldName(); }
    // The bound field of the open dataset, or nullptr.
    db::Field* field() const { return link_.field(); }

    // The screen's own read-only flag; the edit is also read-only while the field cannot be
    // changed.
    void setReadOnly(bool r);
    bool readOnly() const { return ownReadOnly_; }

    void applyClientValue(const boost::json::value& v) override;

private:
    void onNotice(db::DatasetNotice notice, int field);
    std::string fieldText() const;
    void load();
    void updateState();

    FieldDataLink link_;
    bool ownReadOnly_ = false;
    bool wasActive_ = true;
};

} // namespace platform::web
