#pragma once
// Rows kept compactly: every row is a run of tagged cells in a chunked byte arena, found by
// its start address. 100,000 rows of a dozen columns cost a few megabytes, no allocation per
// row and no copying as the arena grows; replacing a row appends its new image (the old one
// stays as garbage until cleared).
#include "platform/db/Variant.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

namespace platform::db {

class RowStore {
public:
    explicit RowStore(int columnCount = 0) : columns_(columnCount) {}
    RowStore(RowStore&&) noexcept = default;
    RowStore& operator=(RowStore&&) noexcept = default;

    int columnCount() const { return columns_; }
    std::size_t size() const { return starts_.size(); } // rows ever stored (ids 0..size-1)
    void clear();
    std::size_t bytes() const; // memory held by the arena
    void reserve(std::size_t rows, std::size_t bytes);

    // Building a row cell by cell, in column order (used by the engines while fetching).
    void beginRow();
    void addNull();
    void addInt(std::int64_t v);
    void addFloat(double v);
    void addCurrency(Currency v);
    void addText(std::string_view v);
    void addBool(bool v);
    void addBlob(std::span<const std::uint8_t> v);
    void add(const Variant& v);
    std::size_t endRow(); // returns the new row's id

    std::size_t append(std::span<const Variant> cells);
    void replace(std::size_t row, std::span<const Variant> cells);

    Variant get(std::size_t row, int column) const;
    bool isNull(std::size_t row, int column) const;
    std::vector<Variant> row(std::size_t row) const;

private:
    const char* cell(std::size_t row, int column) const;
    static std::size_t cellSize(const char* p);
    char* reserveBytes(std::size_t n); // room for n more bytes of the row being built
    void put(const void* data, std::size_t n);
    void putTag(char tag)
    {
        *reserveBytes(1) = tag;
        ++used_;
    }

    int columns_;
    std::vector<std::unique_ptr<char[]>> chunks_;
    std::size_t chunkSize_ = 0, used_ = 0, rowStart_ = 0, allocated_ = 0;
    std::vector<const char*> starts_;
};

} // namespace platform::db
