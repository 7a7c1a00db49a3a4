/*
 * Gives one column of a Dataset a typed interface: reads, writes and the old value are all
 * forwarded to the dataset by column index, so a Field keeps no value of its own and relies on the
 * dataset it points to. coerce converts a Variant to the declared type without storing it. It
 * checks the SmallInt range and text length in characters, and makes sure every ConversionError it
 * lets out names the field.
 */
#include "platform/db/Field.h"

#include "platform/db/Dataset.h"
#include "platform/db/Error.h"

#include <limits>

namespace platform::db {

namespace {

// Counts code points by skipping UTF-8 continuation bytes (10xxxxxx): "é" is the two bytes C3 A9
// and counts as 1.
std::size_t utf8Length(std::string_view s)
{
    std::size_t n = 0;
    for (char c : s)
        n += (static_cast<unsigned char>(c) & 0xc0) != 0x80;
    return n;
}

} // namespace

Field::Field(Dataset& dataset, int index, FieldDef def)
    : ds_(&dataset), index_(index), def_(std::move(def))
{
}

Variant Field::value() const
{
    return ds_->currentValue(index_);
}

Variant Field::oldValue() const
{
    // A record being inserted has no stored image yet, so there is nothing to compare the edit
    // with.
    if (ds_->state() == DatasetState::Insert)
        return Variant::null();
    return ds_->storedValue(index_);
}

std::string Field::displayText() const
{
    const Variant v = value();
    if (v.isNullOrEmpty())
        return {};
    // Either the declared type or the value's own kind is enough, so binary data in an Unknown
    // field is not rendered as text either.
    if (def_.type == FieldType::Blob || v.kind() == VariantKind::Blob)
        return "(BLOB)";
    return v.toString();
}

void Field::setValue(const Variant& v)
{
    ds_->setFieldValue(index_, v);
}

Variant Field::coerce(const Variant& v) const
{
    // Null and Empty both come out as Null, so clearing works the same for every type.
    if (v.isNullOrEmpty())
        return Variant::null();
    try {
        switch (def_.type) {
        case FieldType::Boolean:
            return Variant(v.toBool());
        case FieldType::SmallInt: {
            const std::int64_t i = v.toInt64();
            // For example, 40000 is out of range here and raises an error whose message already
            // names the field.
            if (i < std::numeric_limits<std::int16_t>::min() ||
                i > std::numeric_limits<std::int16_t>::max())
                throw ConversionError(v.toString() + " is not a valid value for field '" +
                                      def_.name + "'");
            return Variant(i);
        }
        case FieldType::Integer:
            // Goes through the int conversion and is then widened, so Integer values have the same
            // 64-bit Variant kind as the other integer types.
            return Variant(static_cast<std::int64_t>(v.toInt()));
        case FieldType::LargeInt:
        case FieldType::AutoInc:
            return Variant(v.toInt64());
        case FieldType::Float:
            return Variant(v.toDouble());
        case FieldType::Currency:
            return Variant(v.toCurrency());
        case FieldType::String:
        case FieldType::FixedChar: {
            std::string s = v.toString();
            // Size is in characters, not bytes: with size 3, "héé" is 5 bytes but 3 characters and
            // is accepted; size 0 means no limit.
            if (def_.size > 0 && utf8Length(s) > static_cast<std::size_t>(def_.size))
                throw ConversionError("the value is too long for field '" + def_.name +
                                      "' (at most " + std::to_string(def_.size) + " characters)");
            return Variant(std::move(s));
        }
        case FieldType::Memo:
        case FieldType::DateTime:
        case FieldType::Guid:
            // These types are kept as text with no length check.
            return Variant(v.toString());
        case FieldType::Blob:
            return Variant(v.toBlob());
        case FieldType::Unknown:
            return v;
        }
    } catch (const ConversionError& e) {
        const std::string what = e.what();
        // Messages raised above already contain the field name; only errors from the Variant
        // conversions get the name appended.
        if (what.find(def_.name) != std::string::npos)
            throw;
        throw ConversionError(what + " (field '" + def_.name + "')");
    }
    // Reached only for a type value outside the enumerators.
    return v;
}

} // namespace platform::db
