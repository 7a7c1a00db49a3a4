#pragma once
// A check box bound to a Boolean (or 0/1 "bit") field of the current record.
#include "platform/web/CheckBox.h"
#include "platform/web/DataLink.h"

namespace platform::web {

class DataSource;

class DBCheckBox : public CheckBox {
public:
    DBCheckBox(Control* parent, std::string name, Text caption = {});
    ~DBCheckBox() override;

    void setDataSource(DataSource* source);
    DataSource* dataSource() const { return link_.dataSource(); }
    void setDataField(std::string field);
    const std::string& dataField() const { return link_.fieldName(); }
    db::Field* field() const { return link_.field(); }

    void setReadOnly(bool r);
    bool readOnly() const { return ownReadOnly_; }

    void applyClientValue(const boost::json::value& v) override;

private:
    bool fieldChecked() const;
    void load();
    void updateState();

    FieldDataLink link_;
    bool ownReadOnly_ = false;
    bool wasActive_ = true;
};

} // namespace platform::web
