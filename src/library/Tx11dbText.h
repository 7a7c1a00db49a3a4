#pragma once
// A library label showing one field of the data source's current record: _DataField_a in a
// right-to-left reading order, _DataField_e otherwise (switching the reading order switches
// the field).
#include "library/Tx11CustomLabel.h"
#include "platform/web/DataLink.h"

namespace platform::web {
class DataSource;
}

class Tx11dbText : public Tx11CustomLabel {
public:
    Tx11dbText(platform::web::Control* parent, std::string name);
    ~Tx11dbText() override;

    platform::web::DataSource* DataSource() const { return link_.dataSource(); }
    void SetDataSource(platform::web::DataSource* source);
    const std::string& _DataField_a() const { return fieldA_; }
    void _DataField_a(std::string v);
    const std::string& _DataField_e() const { return fieldE_; }
    void _DataField_e(std::string v);
    // The field shown now, or nullptr.
    platform::db::Field* Field() const { return link_.field(); }

    // The display text of the field ("" without a record or field).
    std::string GetLabelText() const override;

protected:
    void readingOrderChanged() override;

private:
    void show();
    platform::web::FieldDataLink link_;
    std::string fieldA_, fieldE_;
};
