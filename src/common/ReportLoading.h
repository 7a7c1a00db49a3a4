#pragma once
// Loading the report templates of the screens: <Name>.fr3 in the data folder's "Reports/"
// (in an English session <Name>e.fr3 first, when there is one), pointed at a printer and given
// the firm's data as report variables.
#include <string>
#include <vector>

namespace platform::report {
class Report;
}

// Loads template Name into Report for the current session. A name that is empty or could leave
// the reports folder ("/", "\", "..", ":"), or a template that is missing or unreadable, shows
// "Can't load report file." with the reports folder + Name in the session's language and
// answers False; Report keeps what it held. PrinterIndex -1 keeps the default printer. A loaded
// report also gets the date and time functions of ReportFormat.h in the session's style.
bool LoadReport(platform::report::Report& Report, const std::string& Name, int PrinterIndex);
// The printer the screens print on: GenSetting/DPrinterIndex of the application ini, -1 (the
// default printer) when unset or not a number.
int IniPrinterIndex();

// Mirrors every page but the data page for right-to-left output: each object of a band moves to
// the band's other side; a text object toggles its reading direction, takes a gap of 4, turns
// right alignment into left and swaps a lone left or right frame line.
void MirrorReportRTL(platform::report::Report& Report);

// The printer of index: that printer of the list, the first when there is no such one, "" when
// the list is empty.
std::string ChooseReportPrinter(const std::vector<std::string>& printers, int index);
// The firm's phone and fax as printed on reports ("Phone: 1  Fax: 2").
std::string FirmPhoneFaxText(const std::string& phone, const std::string& fax, bool arabic);
