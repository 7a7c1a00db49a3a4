#pragma once
// Rows held in memory: for tests, and for reports whose rows a screen builds itself.
#include "platform/report/RowSource.h"

#include <initializer_list>

namespace platform::report {

class MemoryRowSource : public RowSource {
public:
    MemoryRowSource(std::string name, std::vector<std::string> fields);

    void addRow(std::vector<Value> row); // shorter rows are padded with nulls
    void clearRows();
    std::size_t rowCount() const { return rows_.size(); }

    std::string name() const override { return name_; }
    std::vector<std::string> fieldNames() const override { return fields_; }
    void first() override { pos_ = 0; }
    void next() override
    {
        if (pos_ < rows_.size())
            ++pos_;
    }
    bool eof() const override { return pos_ >= rows_.size(); }
    Value value(int index) const override;

private:
    std::string name_;
    std::vector<std::string> fields_;
    std::vector<std::vector<Value>> rows_;
    std::size_t pos_ = 0;
};

} // namespace platform::report
