#pragma once
// A label showing one field of the data source's current record.
#include "platform/web/DataLink.h"
#include "platform/web/Label.h"

namespace platform::web {

class DataSource;

class DBText : public Label {
public:
    DBText(Control* parent, std::string name);
    ~DBText() override;

    void setDataSource(DataSource* source);
    DataSource* dataSource() const { return link_.dataSource(); }
    void setDataField(std::string field);
    const std::string& dataField() const { return link_.fieldName(); }
    db::Field* field() const { return link_.field(); }

private:
    FieldDataLink link_;
};

} // namespace platform::web
