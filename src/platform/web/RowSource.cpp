#include "platform/web/RowSource.h"

#include <algorithm>
#include <cctype>

namespace platform::web {

int RowSource::fieldIndex(std::string_view name)
{
    const int n = fieldCount();
    for (int i = 0; i < n; ++i) {
        auto f = fieldName(i);
        if (f.size() == name.size() &&
            std::equal(f.begin(), f.end(), name.begin(), [](char a, char b) {
                return std::tolower((unsigned char)a) == std::tolower((unsigned char)b);
            }))
            return i;
    }
    return -1;
}

} // namespace platform::web
