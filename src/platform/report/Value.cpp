#include "platform/report/Value.h"

#include <charconv>
#include <cmath>

namespace platform::report {

std::string formatNumber(double d)
{
    if (std::isnan(d) || std::isinf(d))
        return "0";
    if (d == std::floor(d) && std::fabs(d) < 1e15) {
        char buf[32];
        auto r = std::to_chars(buf, buf + sizeof buf, static_cast<long long>(d));
        return std::string(buf, r.ptr);
    }
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, d);
    return std::string(buf, r.ptr);
}

std::string Value::toText() const
{
    switch (kind) {
    case Kind::Null:
        return {};
    case Kind::Number:
        return formatNumber(number);
    default:
        return text;
    }
}

double Value::toNumber() const
{
    switch (kind) {
    case Kind::Number:
        return number;
    case Kind::Text: {
        std::size_t b = text.find_first_not_of(" \t");
        if (b == std::string::npos)
            return 0;
        double d = 0;
        auto r = std::from_chars(text.data() + b, text.data() + text.size(), d);
        return r.ec == std::errc() ? d : 0;
    }
    default:
        return 0;
    }
}

} // namespace platform::report
