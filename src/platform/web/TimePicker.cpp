#include "platform/web/TimePicker.h"

#include <boost/json.hpp>

#include <cctype>
#include <stdexcept>

namespace platform::web {

TimePicker::TimePicker(Control* parent, std::string name)
    : ChangeEventControl(parent, std::move(name), "time")
{
}

void TimePicker::setTime(int t)
{
    if (t < 0 || t / 100 > 23 || t % 100 > 59)
        throw std::invalid_argument("invalid time " + std::to_string(t));
    if (t != time_) {
        time_ = t;
        changed();
    }
}

void TimePicker::clear()
{
    if (time_ >= 0) {
        time_ = -1;
        changed();
    }
}

void TimePicker::describe(boost::json::object& p) const
{
    ChangeEventControl::describe(p);
    char buf[8] = "";
    if (time_ >= 0)
        std::snprintf(buf, sizeof buf, "%02d:%02d", time_ / 100, time_ % 100);
    p["value"] = buf;
}

void TimePicker::applyClientValue(const boost::json::value& v)
{
    if (!v.is_string())
        return;
    noteClientValue("value", v);
    std::string_view s = v.get_string();
    if (s.empty()) {
        time_ = -1;
        return;
    }
    if (s.size() >= 5 && s[2] == ':' && std::isdigit((unsigned char)s[0]) &&
        std::isdigit((unsigned char)s[1]) && std::isdigit((unsigned char)s[3]) &&
        std::isdigit((unsigned char)s[4])) {
        int h = (s[0] - '0') * 10 + (s[1] - '0'), m = (s[3] - '0') * 10 + (s[4] - '0');
        if (h < 24 && m < 60) {
            time_ = h * 100 + m;
            if (s.size() != 5)
                changed();
            return;
        }
    }
    changed();
}

} // namespace platform::web
