#pragma once
// One column of a dataset, read and written through the dataset's current record.
#include "platform/db/FieldType.h"
#include "platform/db/Variant.h"

#include <string>

namespace platform::db {

class Dataset;

struct FieldDef {
    std::string name;
    FieldType type = FieldType::Unknown;
    int size = 0;          // characters for String/FixedChar; 0 = no limit
    bool required = false; // posting a null value is refused (in-memory datasets)
};

class Field {
public:
    Field(Dataset& dataset, int index, FieldDef def);
    Field(const Field&) = delete;
    Field& operator=(const Field&) = delete;

    const std::string& name() const { return def_.name; }
    FieldType type() const { return def_.type; }
    int size() const { return def_.size; }
    bool required() const { return def_.required; }
    int index() const { return index_; }
    const FieldDef& def() const { return def_; }
    Dataset& dataset() const { return *ds_; }

    // The current record's value (Null when there is no current record).
    Variant value() const;
    bool isNull() const { return value().isNullOrEmpty(); }
    // The value before the current edit (Null for a record being inserted).
    Variant oldValue() const;

    std::string asString() const { return value().toString(); }
    int asInteger() const { return value().toInt(); }
    std::int64_t asLargeInt() const { return value().toInt64(); }
    double asFloat() const { return value().toDouble(); }
    bool asBoolean() const { return value().toBool(); }
    Currency asCurrency() const { return value().toCurrency(); }
    Variant asVariant() const { return value(); }
    // Text for display: "" for null, "True"/"False", "(BLOB)" for binary data.
    std::string displayText() const;

    // Setting needs the dataset in edit or insert state (UsageError otherwise); the value is
    // converted to the field's type (ConversionError when it cannot be, or text too long).
    void setValue(const Variant& v);
    void setAsString(std::string_view v) { setValue(Variant(v)); }
    void setAsInteger(std::int64_t v) { setValue(Variant(v)); }
    void setAsFloat(double v) { setValue(Variant(v)); }
    void setAsBoolean(bool v) { setValue(Variant(v)); }
    void setAsCurrency(Currency v) { setValue(Variant(v)); }
    void setAsVariant(const Variant& v) { setValue(v); }
    void clear() { setValue(Variant::null()); }

    // v converted to this field's type, without storing it.
    Variant coerce(const Variant& v) const;

private:
    friend class Dataset;
    Dataset* ds_;
    int index_;
    FieldDef def_;
};

} // namespace platform::db
