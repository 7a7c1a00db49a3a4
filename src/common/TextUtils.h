#pragma once
// Small shared procedures: keyword normalisation, pieces of SQL and of delimited lists, date
// and time texts in the session's language, dataset sort indexes and the column catalogue of
// the correspondence browser. File names and size texts are in FileNames.h.
#include "library/CurrencyId.h"
#include "library/LibUtils.h"
#include "library/DateTimeUtils.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform::db {
class Dataset;
}
namespace platform::web {
class Control;
class ComboBox;
} // namespace platform::web

// --- Keyword text ---------------------------------------------------------------------------

// r := s trimmed, keeping only digits, ASCII letters and the Arabic letters of the keyword
// alphabet (the Windows-1256 codes 0xC1-0xDF, 0xE1, 0xE3-0xE6, 0xEC, 0xED); keywords are
// stored and searched in this form.
void NormalizeArabicText(const std::string& s, std::string& r);

// --- Text and SQL pieces --------------------------------------------------------------------

void AppendSQLCondition(const std::string& cond, std::string& where, bool useAnd);
void AppendDelimited(const std::string& item, std::string& list, const std::string& separator);
// Removes /* ... */ and // ... comments (also inside quoted text); "--" comments stay.
void StripSQLComments(const std::string& sql, std::string& s);
// The first token of s (one leading delimiter skipped); s is not changed.
void TokenBefore(const std::string& s, std::string_view delims, std::string& token);
void CutTokenText(std::string& s, std::string_view delims, std::string& token);
TCurrencyId CutTokenCurr(std::string& s, std::string_view delims);
// s is the exact decimal text of a 32-bit integer ("007", "+7" and " 7" are not).
bool IsIntegerText(const std::string& s);
// value in decimal, left-padded with "0" to (digits and 15) characters when digits > 0.
void IntToZeroPadded(int digits, std::string& s, std::int64_t value);
int FindStringIndex(const std::vector<std::string>& list, const std::string& s);

// --- Dates and times --------------------------------------------------------------------------

// yyyy-mm-dd in an Arabic session, dd-mm-yyyy otherwise.
void IntDateToText(int d, std::string& s);
// yyyy/mm/dd in an Arabic session, dd/mm/yyyy otherwise.
void FormatIntDate(int d, std::string& s);
// Day, month and year cut at blank - . / : or \ (missing parts count 0).
int DateTextToIntDate(const std::string& s);
// "h:nn AM" / "h:nn PM" when the session's TimeAM_PM setting is on, else "h:nn".
void IntTimeToText(int t, std::string& s);
// FormatIntDate and IntTimeToText as values.
std::string FormatIntDate(int d);
std::string IntTimeToText(int t);
int TimeToIntHMS(TDateTime t);
int DayOfDate(TDateTime d);
TDateTime IncDays(int days, TDateTime d);

// --- Dataset order ----------------------------------------------------------------------------

// A unique index on the field (named field + "__IdxUnique") and the dataset ordered by it.
// False when the field is missing or its values are not unique.
bool SetUniqueIndex(platform::db::Dataset& dataSet, const std::string& fieldName);
// Orders the dataset by the field ascending, or descending when it already is ascending;
// False for a missing or binary field.
bool ToggleSortIndex(platform::db::Dataset& dataSet, const std::string& fieldName);

// --- Column catalogue -------------------------------------------------------------------------

struct TColumnCatalog {
    std::vector<std::string> Positions;
    std::vector<std::string> FieldNames;
    std::vector<std::string> TitlesA;
    std::vector<std::string> TitlesE;
};
// One entry per check box of the form, in creation order: position "0", the field name from
// the hint after its first "|", the captions.
void BuildColumnCatalog(const platform::web::Control& form, TColumnCatalog& catalog);
void LookupColumnTitle(TColumnCatalog& catalog, const std::string& fieldName, int& colIndex,
                       std::string& title);

// --- Forwarders and hooks -----------------------------------------------------------------------

void ActivateForm(const std::string& formName);
// Does nothing and returns False.
bool PickObjectTableFields(void* context, platform::web::ComboBox*& idCombo,
                           platform::web::ComboBox*& nameCombo, std::string& tableName, bool ask);
