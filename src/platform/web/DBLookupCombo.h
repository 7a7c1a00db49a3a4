#pragma once
// A lookup combo bound to a field: its items are the records of a list data source (the text
// of the list field, the key of the key field); the item shown is the one whose key equals
// the bound field of the current record, and choosing an item writes its key to that field.
#include "platform/web/DataLink.h"
#include "platform/web/LookupCombo.h"

namespace platform::web {

class DataSource;

class DBLookupCombo : public LookupCombo {
public:
    DBLookupCombo(Control* parent, std::string name);
    ~DBLookupCombo() override;

    // The bound record and field.
    void setDataSource(DataSource* source);
    DataSource* dataSource() const { return link_.dataSource(); }
    void setDataField(std::string field);
    const std::string& dataField() const { return link_.fieldName(); }

    // The list.
    void setListSource(DataSource* source);
    DataSource* listSource() const { return listLink_.dataSource(); }
    void setKeyField(std::string field);
    const std::string& keyField() const { return keyField_; }
    void setListField(std::string field);
    const std::string& listField() const { return listField_; }

    void applyClientValue(const boost::json::value& v) override;

private:
    std::string fieldKey() const;
    void loadList();
    void loadValue();
    void updateState();

    FieldDataLink link_;
    DataLink listLink_;
    std::string keyField_, listField_;
    bool wasActive_ = true;
};

} // namespace platform::web
