#include "platform/report/QrCodeView.h"

#include "platform/report/RowSource.h"

namespace platform::report {

bool QrCodeView::fillFromFields(const RowSource& row)
{
    std::vector<int> fields;
    const std::string& names = description();
    std::size_t start = 0;
    while (start <= names.size()) {
        std::size_t end = names.find('|', start);
        if (end == std::string::npos)
            end = names.size();
        std::string name = names.substr(start, end - start);
        if (!name.empty()) {
            int index = row.fieldIndex(name);
            if (index < 0)
                return false;
            fields.push_back(index);
        }
        start = end + 1;
    }
    if (fields.empty())
        return false;
    std::string joined;
    for (int index : fields) {
        std::string part = row.value(index).toText();
        if (part.empty())
            continue;
        if (!joined.empty())
            joined += hint();
        joined += part;
    }
    text_ = std::move(joined);
    return true;
}

} // namespace platform::report
