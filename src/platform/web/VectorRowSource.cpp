#include "platform/web/VectorRowSource.h"

#include <algorithm>
#include <charconv>

namespace platform::web {

VectorRowSource::VectorRowSource(std::vector<std::string> fields) : fields_(std::move(fields)) {}

void VectorRowSource::addRow(std::vector<std::string> cells)
{
    cells.resize(fields_.size());
    rows_.push_back(std::move(cells));
}

void VectorRowSource::clear()
{
    rows_.clear();
    current_ = -1;
}

int VectorRowSource::rowCount()
{
    return static_cast<int>(rows_.size());
}

std::string VectorRowSource::cellText(int row, int field)
{
    if (row < 0 || row >= rowCount() || field < 0 || field >= fieldCount())
        return {};
    return rows_[row][field];
}

namespace {
bool asNumber(const std::string& s, double& out)
{
    if (s.empty())
        return false;
    auto r = std::from_chars(s.data(), s.data() + s.size(), out);
    return r.ec == std::errc() && r.ptr == s.data() + s.size();
}
} // namespace

bool VectorRowSource::sortBy(std::string_view field, bool descending)
{
    int f = fieldIndex(field);
    if (f < 0)
        return false;
    bool numeric = true;
    double d;
    for (auto& r : rows_)
        if (!r[f].empty() && !asNumber(r[f], d)) {
            numeric = false;
            break;
        }
    auto less = [&](const std::vector<std::string>& a, const std::vector<std::string>& b) {
        if (numeric) {
            double x = 0, y = 0;
            asNumber(a[f], x);
            asNumber(b[f], y);
            return x < y;
        }
        return a[f] < b[f];
    };
    if (descending)
        std::stable_sort(rows_.begin(), rows_.end(), [&](auto& a, auto& b) { return less(b, a); });
    else
        std::stable_sort(rows_.begin(), rows_.end(), less);
    return true;
}

} // namespace platform::web
