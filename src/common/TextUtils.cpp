#include "common/TextUtils.h"

#include "library/IntDates.h"
#include "library/LibUtils.h"
#include "platform/db/Dataset.h"
#include "platform/db/Field.h"
#include "platform/web/CheckBox.h"
#include "platform/web/Control.h"
#include "platform/web/Session.h"
#include "session/SessionContext.h"

#include <algorithm>
#include <charconv>
#include <sstream>
#include <stdexcept>

namespace {

// The Windows-1256 code of an Arabic letter of U+0621..U+064A, or 0.
unsigned char cp1256ArabicLetter(char32_t c)
{
    static const unsigned char table[] = {
        // U+0621 .. U+063A
        0xC1, 0xC2, 0xC3, 0xC4, 0xC5, 0xC6, 0xC7, 0xC8, 0xC9, 0xCA, 0xCB, 0xCC, 0xCD, 0xCE, 0xCF,
        0xD0, 0xD1, 0xD2, 0xD3, 0xD4, 0xD5, 0xD6, 0xD8, 0xD9, 0xDA, 0xDB,
        // U+063B .. U+063F are not in the code page
        0, 0, 0, 0, 0,
        // U+0640 .. U+064A
        0xDC, 0xDD, 0xDE, 0xDF, 0xE1, 0xE3, 0xE4, 0xE5, 0xE6, 0xEC, 0xED};
    if (c < 0x0621 || c > 0x064A)
        return 0;
    return table[c - 0x0621];
}

// Windows-1256 code of c, or 0 when c is outside the keyword alphabet's reach.
unsigned char keywordCode(char32_t c)
{
    if (c < 0x80)
        return static_cast<unsigned char>(c);
    if (c == 0x00D7)
        return 0xD7;
    return cp1256ArabicLetter(c);
}

bool inKeywordAlphabet(unsigned char b)
{
    return (b >= 0x30 && b <= 0x39) || (b >= 0x41 && b <= 0x5A) || (b >= 0x61 && b <= 0x7A) ||
           (b >= 0xC1 && b <= 0xDF) || b == 0xE1 || (b >= 0xE3 && b <= 0xE6) || b == 0xEC ||
           b == 0xED;
}

std::string pad(int v, int width)
{
    std::string s = std::to_string(v);
    if (static_cast<int>(s.size()) < width)
        s.insert(0, static_cast<std::size_t>(width) - s.size(), '0');
    return s;
}

bool arabicSession()
{
    SessionContext* m = CurrentSessionOrNull();
    return m && m->LangRTL;
}

} // namespace

// --- Keyword text -------------------------------------------------------------------------------

void NormalizeArabicText(const std::string& s, std::string& r)
{
    r = Trim(s);
    if (r.empty())
        return;
    std::u32string kept;
    for (char32_t c : Utf8ToCodePoints(r))
        if (inKeywordAlphabet(keywordCode(c)))
            kept += c;
    r = CodePointsToUtf8(kept);
}

// --- Text and SQL pieces ------------------------------------------------------------------------

void AppendSQLCondition(const std::string& cond, std::string& where, bool useAnd)
{
    if (IsBlank(cond))
        return;
    if (!IsBlank(where))
        where += useAnd ? " And " : " Or ";
    where += "(" + cond + ")";
}

void AppendDelimited(const std::string& item, std::string& list, const std::string& separator)
{
    if (IsBlank(item))
        return;
    if (!IsBlank(list))
        list += separator;
    list += item;
}

void StripSQLComments(const std::string& sql, std::string& s)
{
    s = sql;
    for (;;) {
        const auto open = s.find("/*");
        if (open == std::string::npos)
            break;
        const auto close = s.find("*/", open + 2);
        if (close == std::string::npos)
            break;
        s.erase(open, close + 2 - open);
    }
    for (std::size_t i = 0; (i = s.find("//", i)) != std::string::npos;) {
        const auto eol = s.find_first_of("\r\n", i);
        s.erase(i, eol == std::string::npos ? std::string::npos : eol - i);
    }
}

void TokenBefore(const std::string& s, std::string_view delims, std::string& token)
{
    std::string copy = s;
    token = CutToken(copy, delims);
}

void CutTokenText(std::string& s, std::string_view delims, std::string& token)
{
    token = CutToken(s, delims);
}

TCurrencyId CutTokenCurr(std::string& s, std::string_view delims)
{
    return StrToIntOrZero(CutToken(s, delims));
}

bool IsIntegerText(const std::string& s)
{
    int v = 0;
    const auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || p != s.data() + s.size())
        return false;
    return std::to_string(v) == s;
}

void IntToZeroPadded(int digits, std::string& s, std::int64_t value)
{
    s = std::to_string(value);
    if (digits > 0) {
        const std::size_t width = static_cast<std::size_t>(digits & 15);
        if (s.size() < width)
            s.insert(0, width - s.size(), '0');
    }
}

int FindStringIndex(const std::vector<std::string>& list, const std::string& s)
{
    const auto it = std::find(list.begin(), list.end(), s);
    return it == list.end() ? -1 : static_cast<int>(it - list.begin());
}

// --- Dates and times ----------------------------------------------------------------------------

void IntDateToText(int d, std::string& s)
{
    int y = 0, m = 0, day = 0;
    DecodeIntDate(d, y, m, day);
    s = arabicSession() ? pad(y, 4) + "-" + pad(m, 2) + "-" + pad(day, 2)
                        : pad(day, 2) + "-" + pad(m, 2) + "-" + pad(y, 4);
}

void FormatIntDate(int d, std::string& s)
{
    int y = 0, m = 0, day = 0;
    DecodeIntDate(d, y, m, day);
    s = arabicSession() ? pad(y, 4) + "/" + pad(m, 2) + "/" + pad(day, 2)
                        : pad(day, 2) + "/" + pad(m, 2) + "/" + pad(y, 4);
}

std::string FormatIntDate(int d)
{
    std::string s;
    FormatIntDate(d, s);
    return s;
}

int DateTextToIntDate(const std::string& s)
{
    std::string rest = s;
    const std::string_view delims = " -./:\\";
    const int day = StrToIntOrZero(CutToken(rest, delims));
    const int month = StrToIntOrZero(CutToken(rest, delims));
    const int year = StrToIntOrZero(CutToken(rest, delims));
    return year * 10000 + month * 100 + day;
}

void IntTimeToText(int t, std::string& s)
{
    const int hour = t / 100;
    const int minute = t % 100;
    SessionContext* m = CurrentSessionOrNull();
    if (m && m->AppSettings.TimeAM_PM) {
        const int h12 = hour % 12 == 0 ? 12 : hour % 12;
        s = std::to_string(h12) + ":" + pad(minute, 2) + (hour < 12 ? " AM" : " PM");
    } else {
        s = std::to_string(hour) + ":" + pad(minute, 2);
    }
}

std::string IntTimeToText(int t)
{
    std::string s;
    IntTimeToText(t, s);
    return s;
}

int TimeToIntHMS(TDateTime t)
{
    int h = 0, m = 0, sec = 0, ms = 0;
    if (!TryDecodeTime(t, h, m, sec, ms))
        return 0;
    return h * 10000 + m * 100 + sec;
}

int DayOfDate(TDateTime d)
{
    int y = 0, m = 0, day = 0;
    TryDecodeDate(d, y, m, day);
    return day;
}

TDateTime IncDays(int days, TDateTime d)
{
    return d + days;
}

// --- Dataset order ------------------------------------------------------------------------------

bool SetUniqueIndex(platform::db::Dataset& dataSet, const std::string& fieldName)
{
    if (!dataSet.findField(fieldName))
        return false;
    const std::string name = fieldName + "__IdxUnique";
    try {
        dataSet.removeIndex(name);
        dataSet.addIndex(name, fieldName, true);
        dataSet.setSort(fieldName);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool ToggleSortIndex(platform::db::Dataset& dataSet, const std::string& fieldName)
{
    const platform::db::Field* f = dataSet.findField(fieldName);
    if (!f || f->type() == platform::db::FieldType::Blob)
        return false;
    const bool ascending = SameTrimmedText(dataSet.sort(), f->name());
    dataSet.setSort(ascending ? f->name() + " DESC" : f->name());
    return true;
}

// --- Column catalogue ---------------------------------------------------------------------------

void BuildColumnCatalog(const platform::web::Control& form, TColumnCatalog& catalog)
{
    catalog = {};
    for (platform::web::Control* c : form.components()) {
        auto* box = dynamic_cast<platform::web::CheckBox*>(c);
        if (!box)
            continue;
        std::string hint = box->hint();
        std::string field;
        if (const auto bar = hint.find('|'); bar != std::string::npos) {
            field = hint.substr(bar + 1);
            if (const auto second = field.find('|'); second != std::string::npos)
                field.erase(second);
        }
        catalog.Positions.push_back("0");
        catalog.FieldNames.push_back(field);
        catalog.TitlesA.push_back(box->captionText().ar);
        catalog.TitlesE.push_back(box->captionText().en);
    }
}

void LookupColumnTitle(TColumnCatalog& catalog, const std::string& fieldName, int& colIndex,
                       std::string& title)
{
    auto lower = [](std::string s) {
        for (char& ch : s)
            ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        return s;
    };
    const std::string wanted = lower(fieldName);
    for (std::size_t i = 0; i < catalog.FieldNames.size(); ++i) {
        if (lower(catalog.FieldNames[i]) != wanted)
            continue;
        title = arabicSession() ? catalog.TitlesA[i] : catalog.TitlesE[i];
        if (colIndex < 0)
            colIndex = static_cast<int>(i);
        else if (i < catalog.Positions.size())
            catalog.Positions[i] = std::to_string(colIndex);
        break;
    }
    if (title.empty())
        title = fieldName;
}

// --- Forwarders and hooks
// -------------------------------------------------------------------------

void ActivateForm(const std::string&) {}

bool PickObjectTableFields(void*, platform::web::ComboBox*&, platform::web::ComboBox*&,
                           std::string&, bool)
{
    return false;
}
