#include "platform/report/RowSource.h"

#include <strings.h>

namespace platform::report {

int RowSource::fieldIndex(std::string_view field) const
{
    auto names = fieldNames();
    for (std::size_t i = 0; i < names.size(); ++i)
        if (names[i].size() == field.size() &&
            strncasecmp(names[i].data(), field.data(), field.size()) == 0)
            return static_cast<int>(i);
    return -1;
}

} // namespace platform::report
