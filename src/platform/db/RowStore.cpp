/*
 * Stores rows as runs of tagged cells: a tag byte, then a fixed payload or a 4-byte length and the
 * bytes. A row is built with beginRow, add calls and endRow, and all of its bytes stay in one
 * chunk. Full chunks are kept, so the row start pointers in starts_ never move. Reading walks the
 * cells from the row start, so reaching column k passes over k cells.
 */
#include "platform/db/RowStore.h"

#include "platform/db/Error.h"

#include <algorithm>
#include <cstring>

namespace platform::db {

namespace {

// Empty and Null have separate tags so both Variant kinds survive the round trip.
enum Tag : char { TEmpty, TNull, TInt, TFloat, TCurrency, TText, TFalse, TTrue, TBlob, TInt32 };

// Payloads follow a one-byte tag and are unaligned, hence memcpy instead of a pointer cast.
template <class T> T load(const char* p)
{
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

} // namespace

void RowStore::clear()
{
    chunks_.clear();
    starts_.clear();
    chunkSize_ = used_ = rowStart_ = allocated_ = 0;
}

std::size_t RowStore::bytes() const
{
    // Includes unused chunk tails and the garbage of replaced rows, not just live data.
    return allocated_ + starts_.capacity() * sizeof(const char*);
}

void RowStore::reserve(std::size_t rows, std::size_t bytes)
{
    starts_.reserve(rows);
    // Only the first chunk can be preallocated; once chunks exist only the row index is reserved.
    if (chunks_.empty() && bytes > 0) {
        chunks_.push_back(std::make_unique_for_overwrite<char[]>(bytes));
        chunkSize_ = bytes;
        allocated_ += bytes;
    }
}

char* RowStore::reserveBytes(std::size_t n)
{
    if (chunks_.empty() || used_ + n > chunkSize_) {
        // A row never spans chunks: the part already written moves to the new chunk.
        const std::size_t partial = chunks_.empty() ? 0 : used_ - rowStart_;
        // Small datasets stay small (screens hold many); large ones grow to 1 MiB chunks.
        const std::size_t grown =
            chunks_.empty() ? 4096 : std::min<std::size_t>(chunkSize_ * 2, std::size_t{1} << 20);
        // At least twice the partial row plus n, so one oversized cell still fits. Example: a full
        // 4096-byte chunk holding a 100-byte partial row that needs 10 more bytes gives max(8192,
        // 220) = 8192, with the 100 bytes copied.
        const std::size_t size = std::max<std::size_t>(grown, 2 * (partial + n));
        auto chunk = std::make_unique_for_overwrite<char[]>(size);
        if (partial)
            std::memcpy(chunk.get(), chunks_.back().get() + rowStart_, partial);
        // The old chunk stays, since rows already finished still point into it.
        chunks_.push_back(std::move(chunk));
        chunkSize_ = size;
        allocated_ += size;
        rowStart_ = 0;
        used_ = partial;
    }
    // Only returns room; the caller advances used_ after writing.
    return chunks_.back().get() + used_;
}

void RowStore::put(const void* data, std::size_t n)
{
    std::memcpy(reserveBytes(n), data, n);
    used_ += n;
}

void RowStore::beginRow()
{
    // Makes sure a chunk exists, so endRow can use chunks_.back() even for a row with no cells.
    reserveBytes(0);
    rowStart_ = used_;
}

void RowStore::addNull()
{
    putTag(TNull);
}

void RowStore::addInt(std::int64_t v)
{
    char buf[9];
    // Values that fit in 32 bits take 5 bytes instead of 9 and decode back as an int32 Variant.
    if (v >= INT32_MIN && v <= INT32_MAX) {
        const auto i = static_cast<std::int32_t>(v);
        buf[0] = TInt32;
        std::memcpy(buf + 1, &i, 4);
        put(buf, 5);
        return;
    }
    buf[0] = TInt;
    std::memcpy(buf + 1, &v, 8);
    put(buf, 9);
}

void RowStore::addFloat(double v)
{
    char buf[9];
    buf[0] = TFloat;
    std::memcpy(buf + 1, &v, 8);
    put(buf, 9);
}

void RowStore::addCurrency(Currency c)
{
    const std::int64_t v = c.scaled();
    char buf[9];
    buf[0] = TCurrency;
    std::memcpy(buf + 1, &v, 8);
    put(buf, 9);
}

void RowStore::addText(std::string_view v)
{
    const auto n = static_cast<std::uint32_t>(v.size());
    // Header and data are reserved together so a text cell never straddles chunks.
    char* p = reserveBytes(5 + v.size());
    p[0] = TText;
    std::memcpy(p + 1, &n, 4);
    std::memcpy(p + 5, v.data(), v.size());
    used_ += 5 + v.size();
}

void RowStore::addBool(bool v)
{
    putTag(v ? TTrue : TFalse);
}

void RowStore::addBlob(std::span<const std::uint8_t> v)
{
    const auto n = static_cast<std::uint32_t>(v.size());
    char* p = reserveBytes(5 + v.size());
    p[0] = TBlob;
    std::memcpy(p + 1, &n, 4);
    // An empty span may have no data pointer to copy from.
    if (!v.empty())
        std::memcpy(p + 5, v.data(), v.size());
    used_ += 5 + v.size();
}

void RowStore::add(const Variant& v)
{
    switch (v.kind()) {
    case VariantKind::Empty:
        putTag(TEmpty);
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
    // The row becomes visible to size() and get only here.
    starts_.push_back(chunks_.back().get() + rowStart_);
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
    if (row >= starts_.size())
        throw UsageError("row id out of range");
    beginRow();
    for (const auto& c : cells)
        add(c);
    // The row keeps its id; its previous bytes stay unreferenced until clear.
    starts_[row] = chunks_.back().get() + rowStart_;
}

// Counts the tag byte too; the default of 1 covers the tag-only cells Empty, Null, False and True.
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
    // at() throws std::out_of_range for a row id that was never stored.
    const char* p = starts_.at(row);
    for (int c = 0; c < column; ++c)
        p += cellSize(p);
    return p;
}

namespace {

Variant decode(const char* p)
{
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

} // namespace

Variant RowStore::get(std::size_t row, int column) const
{
    if (column < 0 || column >= columns_)
        throw UsageError("column index out of range");
    return decode(cell(row, column));
}

bool RowStore::isNull(std::size_t row, int column) const
{
    const char t = *cell(row, column);
    // Empty counts as null, like Variant::isNullOrEmpty.
    return t == TNull || t == TEmpty;
}

std::vector<Variant> RowStore::row(std::size_t row) const
{
    std::vector<Variant> out;
    out.reserve(columns_);
    const char* p = starts_.at(row);
    // Decodes in one pass over the row instead of walking from the start for each column as get
    // does.
    for (int c = 0; c < columns_; ++c) {
        out.push_back(decode(p));
        p += cellSize(p);
    }
    return out;
}

} // namespace platform::db
