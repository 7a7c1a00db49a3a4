#include "platform/report/MemoryRowSource.h"

namespace platform::report {

MemoryRowSource::MemoryRowSource(std::string name, std::vector<std::string> fields)
    : name_(std::move(name)), fields_(std::move(fields))
{
}

void MemoryRowSource::addRow(std::vector<Value> row)
{
    row.resize(fields_.size());
    rows_.push_back(std::move(row));
}

void MemoryRowSource::clearRows()
{
    rows_.clear();
    pos_ = 0;
}

Value MemoryRowSource::value(int index) const
{
    if (pos_ >= rows_.size() || index < 0 || index >= static_cast<int>(fields_.size()))
        return {};
    return rows_[pos_][index];
}

} // namespace platform::report
