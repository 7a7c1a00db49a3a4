#include "common/ReportFormat.h"

#include "library/IntDates.h"
#include "platform/report/Report.h"
#include "session/SessionContext.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace report = platform::report;

namespace {

std::string padded(int v, int width)
{
    std::string s = std::to_string(v);
    return s.size() < static_cast<std::size_t>(width) ? std::string(width - s.size(), '0') + s : s;
}

std::string clock(int hour, int minute, const int* second, bool amPm)
{
    const int h = amPm ? (hour % 12 == 0 ? 12 : hour % 12) : hour;
    std::string s = std::to_string(h) + ":" + padded(minute, 2);
    if (second)
        s += ":" + padded(*second, 2);
    if (amPm)
        s += hour < 12 ? " AM" : " PM";
    return s;
}

// A field value as an integer: numbers as they are, texts of digits ("20240105") read.
int integerOf(const report::Value& v)
{
    const double d = v.toNumber();
    if (!std::isfinite(d) || d > 2147483647.0 || d < -2147483648.0)
        return 0;
    return static_cast<int>(std::llround(d));
}

report::Value textOf(std::string s)
{
    return report::Value::ofText(std::move(s));
}

} // namespace

std::string ReportTextValue(const std::string& text)
{
    std::string q = "'";
    for (char c : text) {
        q += c;
        if (c == '\'')
            q += '\'';
    }
    return q + "'";
}

ReportDateStyle SessionReportDateStyle()
{
    ReportDateStyle st;
    const TAppSetupDataRec& s = CurrentSession().AppSettings;
    if (!s.DateFormat.empty())
        st.format = s.DateFormat;
    if (!s.DateSeparator.empty()) // none would run day, month and year together
        st.separator = s.DateSeparator;
    st.hijri = s.UseHijri;
    st.amPm = s.TimeAM_PM;
    return st;
}

std::string ReportDateText(int date, const ReportDateStyle& style)
{
    if (date == 0)
        return {};
    if (!IsValidIntDate(date))
        return std::to_string(date);
    int y = 0, m = 0, d = 0;
    DecodeIntDate(date, y, m, d);
    if (style.hijri && !IsHijriIntDate(date))
        GregorianToHijri(d, m, y);
    std::string out;
    const std::string& f = style.format;
    for (std::size_t i = 0; i < f.size();) {
        const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(f[i])));
        std::size_t run = 1;
        while (i + run < f.size() && std::tolower(static_cast<unsigned char>(f[i + run])) == c)
            ++run;
        if (c == 'd')
            out += run == 1 ? std::to_string(d) : padded(d, 2);
        else if (c == 'm')
            out += run == 1 ? std::to_string(m) : padded(m, 2);
        else if (c == 'y')
            out += run <= 2 ? padded(y % 100, 2) : padded(y, 4);
        else if (c == '/')
            for (std::size_t k = 0; k < run; ++k)
                out += style.separator;
        else
            out.append(f, i, run);
        i += run;
    }
    return out;
}

std::string ReportTimeText(int hhmm, const ReportDateStyle& style)
{
    const int hour = hhmm / 100, minute = hhmm % 100;
    if (hhmm < 0 || hour > 23 || minute > 59)
        return std::to_string(hhmm);
    return clock(hour, minute, nullptr, style.amPm);
}

std::string ReportLogTimeText(int time, const ReportDateStyle& style)
{
    const int hour = time / 1000000, minute = time / 10000 % 100;
    const int second = std::min(59, time % 10000 / 100);
    if (time < 0 || hour > 23 || minute > 59)
        return std::to_string(time);
    return clock(hour, minute, &second, style.amPm);
}

void SetReportFormatting(report::Report& r, const ReportDateStyle& style, int today, int nowHhmm)
{
    // An empty or missing value prints nothing; one argument is read, more are ignored.
    const auto unary = [](std::string (*format)(int, const ReportDateStyle&),
                          const ReportDateStyle& st) {
        return [format, st](const std::vector<report::Value>& a) {
            if (a.empty() || a[0].isNull() ||
                (a[0].kind == report::Value::Kind::Text && a[0].toText().empty()))
                return textOf({});
            return textOf(format(integerOf(a[0]), st));
        };
    };
    r.setFunction("DateText", unary(&ReportDateText, style));
    r.setFunction("TimeText", unary(&ReportTimeText, style));
    r.setFunction("LogTimeText", unary(&ReportLogTimeText, style));
    r.setVariable("PrintDate", ReportTextValue(ReportDateText(today, style)));
    r.setVariable("PrintTime", ReportTextValue(ReportTimeText(nowHhmm, style)));
}
