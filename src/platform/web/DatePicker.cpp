/*
 * A date control that holds its date as an integer yyyymmdd and sends it to the page as
 * yyyy-mm-dd. Setters mark the control changed only when a value differs. The page's text comes
 * back through applyClientValue, which parses it and resends the server's date when the text is
 * malformed or the control is read-only. A change event applies the carried value before calling
 * onChange.
 */
#include "platform/web/DatePicker.h"

#include <boost/json.hpp>

#include <chrono>
#include <cstdio>
#include <stdexcept>

namespace platform::web {

DatePicker::DatePicker(Control* parent, std::string name) : Control(parent, std::move(name), "date")
{
}

bool DatePicker::validDate(int d)
{
    if (d <= 0)
        return false;
    // The integer is split by division into year, month and day. ok() rejects a month over 12 or a
    // day past the month's end, and the range check keeps years to four digits.
    std::chrono::year_month_day ymd{std::chrono::year(d / 10000),
                                    std::chrono::month(unsigned(d / 100 % 100)),
                                    std::chrono::day(unsigned(d % 100))};
    return ymd.ok() && d / 10000 >= 1 && d / 10000 <= 9999;
}

int DatePicker::parse(std::string_view t)
{
    if (t.empty())
        return 0;
    // Only ten characters with dashes at positions 4 and 7 go on; the remaining eight must be
    // digits and are read in order as one yyyymmdd integer.
    if (t.size() != 10 || t[4] != '-' || t[7] != '-')
        return -1;
    int v = 0;
    for (std::size_t i = 0; i < t.size(); ++i) {
        if (i == 4 || i == 7)
            continue;
        if (t[i] < '0' || t[i] > '9')
            return -1;
        v = v * 10 + (t[i] - '0');
    }
    return validDate(v) ? v : -1;
}

void DatePicker::setDate(int d)
{
    // Zero skips the check, so it always clears.
    if (d != 0 && !validDate(d))
        throw std::invalid_argument("invalid date " + std::to_string(d));
    if (d != date_) {
        date_ = d;
        changed();
    }
}

void DatePicker::setHijriText(std::string t)
{
    if (t != hijri_) {
        hijri_ = std::move(t);
        changed();
    }
}

void DatePicker::setReadOnly(bool r)
{
    if (r != readOnly_) {
        readOnly_ = r;
        changed();
    }
}

void DatePicker::describe(boost::json::object& p) const
{
    Control::describe(p);
    char buf[16] = "";
    // A zero date sends an empty value.
    if (date_)
        std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", date_ / 10000, date_ / 100 % 100,
                      date_ % 100);
    p["value"] = buf;
    if (!hijri_.empty())
        p["hijri"] = hijri_;
    if (readOnly_)
        p["readOnly"] = true;
}

void DatePicker::listenedEvents(std::vector<std::string_view>& out) const
{
    Control::listenedEvents(out);
    if (onChange)
        out.push_back("change");
    if (onPick)
        out.push_back("pick");
}

void DatePicker::applyClientValue(const boost::json::value& v)
{
    if (!v.is_string())
        return;
    noteClientValue("value", v);
    // Read-only is treated like malformed input, so the server's date is shown again.
    int d = readOnly_ ? -1 : parse(v.get_string());
    if (d < 0) {
        changed(); // malformed: show the server's value again
        return;
    }
    // A valid date, or 0 for an empty text, is taken without changed(), since the page already
    // shows it.
    date_ = d;
}

void DatePicker::handleEvent(std::string_view type, const boost::json::object& args)
{
    if (type == "change") {
        if (auto* v = args.if_contains("value"))
            applyClientValue(*v);
        onChange(*this);
    } else if (type == "pick")
        onPick(*this);
    else
        Control::handleEvent(type, args);
}

} // namespace platform::web
