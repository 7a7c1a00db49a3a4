#pragma once
// The reports of an object table: the templates kept with the table in Table_Reports (the
// template's text and its CRC-32), the default "card" a table without templates prints (one
// line per field, caption and value, pictures drawn), and one row rendered through a template.
//
// Templates live in the database and in memory only: nothing is cached under a shared file
// name, and a report's name is reduced to a plain base name before it names anything.
#include "customdata/generic/GenericTable.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace platform::report {
class Report;
}

namespace generic {

struct StoredReport {
    int repId = 0;
    std::string name;     // Report_Name
    std::string text;     // the template
    std::int64_t crc = 0; // Report_CRC as stored
    bool isDefault = false;
    // The template's own pictures (Logo_Pict, Footer_Page1, Footer_Page2) as bytes.
    std::string logo, footer1, footer2;
};

// What a row report draws besides the row's values: picture objects described "Logo",
// "Footer_Page1" or "Footer_Page2" show the template's pictures; a picture kept as a file is
// read through storedPicture (field, the row, stored name; "" when the store has none).
struct ReportPictures {
    std::string logo, footer1, footer2;
    std::function<std::string(const GenField&, const Values&, const std::string&)> storedPicture;
};
ReportPictures PicturesOf(const StoredReport& report);

// CRC-32 (as zlib) of a template's bytes, as kept in Report_CRC (a signed 32-bit integer).
std::int32_t TemplateCrc(const std::string& text);

// The last part of a name with "/" or "\" as separators, without a drive ("C:"), with
// characters that no file name may hold removed and without leading dots; "" when nothing
// is left.
std::string SafeReportName(const std::string& name);

// The table's templates by Rep_ID.
std::vector<StoredReport> LoadReports(platform::db::Connection& conn, int tableId);
// The template marked ISDefualtRep = 1, else the first; none for no rows.
std::optional<StoredReport> DefaultReport(const std::vector<StoredReport>& reports);

// The card of a table: a title, then caption and value of every field of the design, the
// Arabic layout being the English one mirrored and read right to left.
std::string CardTemplate(const GenericTable& table, bool arabic);

// "" when the engine loads the text, else the engine's message.
std::string CheckTemplate(const std::string& text);

// Stores text as template repId of the table (0: a new one, numbered after the last, made the
// default when the table had none) under the safe form of name, with its CRC. A template that
// does not load is refused (UserError with the engine's message) and nothing is written.
// Returns the Rep_ID.
int SaveReportTemplate(platform::db::Connection& conn, int tableId, int repId,
                       const std::string& name, const std::string& text);

// Deletes template repId of the table; when it was the default, the first one left becomes
// the default. RowGone when it is no longer there.
void DeleteReportTemplate(platform::db::Connection& conn, int tableId, int repId);

// Loads text into report and gives it the rows as dataset "frxDBDataset1": dates as yyyymmdd
// numbers and times as hhmm (for DateText/TimeText), pictures as bytes, title in variable
// "TableName" (a value, never an expression). While the report prints, a QR object whose
// description lists fields ("Code|Name") takes their values joined by its hint, and a picture
// object whose description names a picture field (or "Logo", "Footer_Page1", "Footer_Page2")
// shows that picture. False with error when the template does not load.
bool LoadRowsReport(platform::report::Report& report, const std::string& text,
                    const GenericTable& table, const std::vector<Values>& rows,
                    const std::string& title, const ReportPictures& pictures,
                    std::string& error);
bool LoadRowReport(platform::report::Report& report, const std::string& text,
                   const GenericTable& table, const Values& row, const std::string& title,
                   std::string& error);

} // namespace generic
