#include "platform/db/RowStore.h"

#include "platform/db/Error.h"

#include <cstring>

namespace platform::db {

namespace {

enum Tag : char { TEmpty, TNull, TInt, TFloat, TCurrency, TText, TFalse, TTrue, TBlob, TInt32 };

template <class T> T load(const char* p)
{
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

} // namespace

void RowStore::clear()
{
    arena_.clear();
    starts_.clear();
}

void RowStore::reserve(std::size_t rows, std::size_t bytes)
{
    starts_.reserve(rows);
    arena_.reserve(bytes);
}

void RowStore::beginRow()
{
    building_ = arena_.size();
}

void RowStore::addNull()
{
    arena_.push_back(TNull);
}

void RowStore::addInt(std::int64_t v)
{
    if (v >= INT32_MIN && v <= INT32_MAX) {
        const auto i = static_cast<std::int32_t>(v);
        arena_.push_back(TInt32);
        arena_.insert(arena_.end(), reinterpret_cast<const char*>(&i),
                      reinterpret_cast<const char*>(&i) + sizeof i);
        return;
    }
    arena_.push_back(TInt);
    arena_.insert(arena_.end(), reinterpret_cast<const char*>(&v),
                  reinterpret_cast<const char*>(&v) + sizeof v);
}

void RowStore::addFloat(double v)
{
    arena_.push_back(TFloat);
    arena_.insert(arena_.end(), reinterpret_cast<const char*>(&v),
                  reinterpret_cast<const char*>(&v) + sizeof v);
}

void RowStore::addCurrency(Currency c)
{
    const std::int64_t v = c.scaled();
    arena_.push_back(TCurrency);
    arena_.insert(arena_.end(), reinterpret_cast<const char*>(&v),
                  reinterpret_cast<const char*>(&v) + sizeof v);
}

void RowStore::addText(std::string_view v)
{
    const auto n = static_cast<std::uint32_t>(v.size());
    arena_.push_back(TText);
    arena_.insert(arena_.end(), reinterpret_cast<const char*>(&n),
                  reinterpret_cast<const char*>(&n) + sizeof n);
    arena_.insert(arena_.end(), v.begin(), v.end());
}

void RowStore::addBool(bool v)
{
    arena_.push_back(v ? TTrue : TFalse);
}

void RowStore::addBlob(std::span<const std::uint8_t> v)
{
    const auto n = static_cast<std::uint32_t>(v.size());
    arena_.push_back(TBlob);
    arena_.insert(arena_.end(), reinterpret_cast<const char*>(&n),
                  reinterpret_cast<const char*>(&n) + sizeof n);
    arena_.insert(arena_.end(), reinterpret_cast<const char*>(v.data()),
                  reinterpret_cast<const char*>(v.data()) + v.size());
}

void RowStore::add(const Variant& v)
{
    switch (v.kind()) {
    case VariantKind::Empty:
        arena_.push_back(TEmpty);
        break;
    case VariantKind::Null:
        addNull();
        break;
    case VariantKind::Integer:
        addInt(v.asInt64());
        break;
    case VariantKind::Float:
        addFloat(v.asDouble());
        break;
    case VariantKind::Currency:
        addCurrency(v.asCurrency());
        break;
    case VariantKind::Text:
        addText(v.asText());
        break;
    case VariantKind::Boolean:
        addBool(v.asBool());
        break;
    case VariantKind::Blob:
        addBlob(v.asBlob());
        break;
    }
}

std::size_t RowStore::endRow()
{
    starts_.push_back(building_);
    return starts_.size() - 1;
}

std::size_t RowStore::append(std::span<const Variant> cells)
{
    if (static_cast<int>(cells.size()) != columns_)
        throw UsageError("row has the wrong number of columns");
    beginRow();
    for (const auto& c : cells)
        add(c);
    return endRow();
}

void RowStore::replace(std::size_t row, std::span<const Variant> cells)
{
    if (static_cast<int>(cells.size()) != columns_)
        throw UsageError("row has the wrong number of columns");
    beginRow();
    for (const auto& c : cells)
        add(c);
    starts_.at(row) = building_;
}

std::size_t RowStore::cellSize(const char* p)
{
    switch (static_cast<Tag>(*p)) {
    case TInt:
    case TFloat:
    case TCurrency:
        return 9;
    case TInt32:
        return 5;
    case TText:
    case TBlob:
        return 5 + load<std::uint32_t>(p + 1);
    default:
        return 1;
    }
}

const char* RowStore::cell(std::size_t row, int column) const
{
    const char* p = arena_.data() + starts_.at(row);
    for (int c = 0; c < column; ++c)
        p += cellSize(p);
    return p;
}

Variant RowStore::get(std::size_t row, int column) const
{
    if (column < 0 || column >= columns_)
        throw UsageError("column index out of range");
    const char* p = cell(row, column);
    switch (static_cast<Tag>(*p)) {
    case TEmpty:
        return {};
    case TNull:
        return Variant::null();
    case TInt:
        return Variant(load<std::int64_t>(p + 1));
    case TInt32:
        return Variant(load<std::int32_t>(p + 1));
    case TFloat:
        return Variant(load<double>(p + 1));
    case TCurrency:
        return Variant(Currency::fromScaled(load<std::int64_t>(p + 1)));
    case TText:
        return Variant(std::string(p + 5, load<std::uint32_t>(p + 1)));
    case TFalse:
        return Variant(false);
    case TTrue:
        return Variant(true);
    case TBlob: {
        const auto n = load<std::uint32_t>(p + 1);
        const auto* b = reinterpret_cast<const std::uint8_t*>(p + 5);
        return Variant(Blob(b, b + n));
    }
    }
    return {};
}

bool RowStore::isNull(std::size_t row, int column) const
{
    const char t = *cell(row, column);
    return t == TNull || t == TEmpty;
}

std::vector<Variant> RowStore::row(std::size_t row) const
{
    std::vector<Variant> out;
    out.reserve(columns_);
    for (int c = 0; c < columns_; ++c)
        out.push_back(get(row, c));
    return out;
}

} // namespace platform::db
