#pragma once
// Dates and times as reports print them. The database keeps dates as yyyymmdd integers and
// times as hhmm integers (the user log as hhmmss00 plus milliseconds); a template never
// prints those numbers but calls the functions every loaded report is given:
//
//   [DateText(frxDBDataset1."Log_date")]      05-01-2024   (the user's date format)
//   [TimeText(frxDBDataset1."Time_In")]       9:05 or 9:05 AM
//   [LogTimeText(frxDBDataset1."Log_time")]   9:05:30 or 9:05:30 AM
//   [PrintDate] [PrintTime]                   when the report was made, formatted alike
#include <string>

namespace platform::report {
class Report;
}

struct ReportDateStyle {
    std::string format = "dd/mm/yyyy"; // d dd m mm yy yyyy; "/" stands for the separator
    std::string separator = "-";
    bool hijri = false; // Gregorian dates print as Hijri ones
    bool amPm = false;  // 12-hour times with AM/PM
};

// The style of the current session's settings (the user's date format and separator).
ReportDateStyle SessionReportDateStyle();

// "" for 0; a number that is no valid date prints as it is, so nothing is hidden.
std::string ReportDateText(int date, const ReportDateStyle& style);
// hhmm; a number that is no time of day prints as it is.
std::string ReportTimeText(int hhmm, const ReportDateStyle& style);
// The user log's hour * 1000000 + minute * 10000 + second * 100 + millisecond. Milliseconds of
// 100 or more have run into the seconds when the row was written; seconds beyond 59 print 59.
std::string ReportLogTimeText(int time, const ReportDateStyle& style);

// A text as a report variable's value (an expression): between single quotes, a quote inside
// doubled, so a name like "O'Brien" prints as it is.
std::string ReportTextValue(const std::string& text);

// Gives the report DateText, TimeText and LogTimeText in that style, and the variables
// PrintDate and PrintTime for the given moment (an integer date and an hhmm time).
void SetReportFormatting(platform::report::Report& report, const ReportDateStyle& style, int today,
                         int nowHhmm);
