#include "common/detail/SessionAccess.h"

#include "platform/db/Dataset.h"
#include "platform/web/Dialogs.h"
#include "platform/web/Session.h"

#include <algorithm>
#include <cctype>

namespace common::detail {

bool hasSessionModule(platform::web::Session& s)
{
    return s.module() != nullptr;
}

bool sessionRTL(platform::web::Session& s)
{
    return s.arabic();
}

int loggedInUserId(platform::web::Session& s)
{
    return s.module() ? 1 : 0;
}

bool sameTrimmedName(std::string_view a, std::string_view b)
{
    auto trim = [](std::string_view s) {
        while (!s.empty() && s.front() == ' ')
            s.remove_prefix(1);
        while (!s.empty() && s.back() == ' ')
            s.remove_suffix(1);
        return s;
    };
    a = trim(a);
    b = trim(b);
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::toupper(static_cast<unsigned char>(x)) ==
                      std::toupper(static_cast<unsigned char>(y));
           });
}

std::string dateSeparator(platform::web::Session&)
{
    return "-";
}

namespace {
std::string pad(int v, int width)
{
    std::string s = std::to_string(v);
    return s.size() < static_cast<std::size_t>(width) ? std::string(width - s.size(), '0') + s : s;
}
} // namespace

std::string intDateToText(int d, bool arabic)
{
    int y = d / 10000, m = d / 100 % 100, day = d % 100;
    return arabic ? pad(y, 4) + "-" + pad(m, 2) + "-" + pad(day, 2)
                  : pad(day, 2) + "-" + pad(m, 2) + "-" + pad(y, 4);
}

std::string formatIntDate(int d, bool arabic, const std::string& sep)
{
    int y = d / 10000, m = d / 100 % 100, day = d % 100;
    return arabic ? pad(y, 4) + sep + pad(m, 2) + sep + pad(day, 2)
                  : pad(day, 2) + sep + pad(m, 2) + sep + pad(y, 4);
}

void appendLogLine(const std::string&) {}

bool isServerEngine(const platform::db::Dataset& ds)
{
    return ds.connection() && ds.connection()->engine() == platform::db::Engine::PostgreSQL;
}

void raiseErrorMsg(const std::string& text, platform::web::Control*)
{
    platform::web::showError(text);
    platform::web::silentAbort();
}

} // namespace common::detail
