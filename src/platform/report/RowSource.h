#pragma once
// The rows a report reads. The data layer's datasets are adapted to this interface; the report
// walks them with first/next/eof and reads the fields of the current row by name.
#include "platform/report/Value.h"

#include <string>
#include <string_view>
#include <vector>

namespace platform::report {

class RowSource {
public:
    virtual ~RowSource() = default;

    // The name templates use for the dataset ("frxDBDataset1", "db").
    virtual std::string name() const = 0;
    virtual std::vector<std::string> fieldNames() const = 0;

    virtual void first() = 0;
    virtual void next() = 0;
    virtual bool eof() const = 0;

    // Index of a field, case-insensitive; -1 when the dataset has no such field.
    virtual int fieldIndex(std::string_view field) const;
    // Value of field `index` in the current row; a null at eof.
    virtual Value value(int index) const = 0;
};

} // namespace platform::report
