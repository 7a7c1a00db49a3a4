#pragma once
// What a bound control holds: a link to a data source (DataLink, for record-level controls
// such as grids) or to one field of it (FieldDataLink, for edits, labels, check boxes and
// lookup combos).
#include "platform/db/Dataset.h"

#include <functional>
#include <string>

namespace platform::web {

class DataSource;

class DataLink {
public:
    // Receives every notice of the source's dataset. Binding to a source, switching its
    // dataset and the source going away send StateChanged, then DataChanged, so the control
    // can redraw from scratch.
    using Handler = std::function<void(db::DatasetNotice notice, int fieldIndex)>;

    explicit DataLink(Handler handler = {});
    virtual ~DataLink();
    DataLink(const DataLink&) = delete;
    DataLink& operator=(const DataLink&) = delete;

    void setHandler(Handler handler) { handler_ = std::move(handler); }
    void setDataSource(DataSource* source);
    DataSource* dataSource() const { return source_; }
    // The source's dataset, or nullptr.
    db::Dataset* dataset() const;
    // The dataset exists and is open.
    bool active() const;

protected:
    void notice(db::DatasetNotice n, int field);

private:
    friend class DataSource;
    void sourceGone();

    DataSource* source_ = nullptr;
    Handler handler_;
};

class FieldDataLink : public DataLink {
public:
    explicit FieldDataLink(Handler handler = {}) : DataLink(std::move(handler)) {}

    void setFieldName(std::string name);
    const std::string& fieldName() const { return fieldName_; }
    // The bound field of the open dataset (case-insensitive); nullptr when there is none.
    db::Field* field() const;
    // Whether a notice concerns this field's shown value (every notice but another field's).
    bool concerns(db::DatasetNotice notice, int fieldIndex) const;

    // A value typed into the control may be written: the field exists, the dataset is
    // writable and is editing, or browsing with the source's auto-edit on.
    bool canModify() const;
    // Writes the value to the field, starting the edit first when the dataset browses.
    // False (nothing written) when canModify() is false. Conversion errors of the field throw.
    bool write(const db::Variant& value);

private:
    std::string fieldName_;
};

} // namespace platform::web
