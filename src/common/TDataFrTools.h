#pragma once
// The session's report module, made with every session next to the session module. Every
// report of the program ends here: the screen loads and prepares it, MyFrxShow writes it as a
// PDF file into the session's cache folder and shows that file in a TFormUrlView window.
//
// The PDF export has no options to set: it shows no dialog or progress, writes no outline and
// no encryption (printing, changing, copying and annotating stay allowed), embeds pictures as
// they are and takes the report's name as the document title. Charts, barcodes, QR codes and
// pictures are objects of the report engine itself, so no extra components are needed for
// templates that use them.
#include <chrono>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>

namespace platform::report {
class Report;
}
class SessionContext;

// Why a report could not be written (for the application log; the user sees a fixed text).
class TReportExportError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class TDataFrTools {
public:
    explicit TDataFrTools(SessionContext& module);
    TDataFrTools(const TDataFrTools&) = delete;
    TDataFrTools& operator=(const TDataFrTools&) = delete;

    // Exports the report (prepared first when it holds no printed page yet) and shows the
    // file in a new, non-modal TFormUrlView. Nobody logged in: the file is written but the
    // window closes itself. A failure shows an error box in the session's language, writes the
    // reason to the application log and opens no window. Never raises.
    void MyFrxShow(platform::report::Report& Report);

    // Writes the report into the session's cache folder under a name that no other file there
    // has (created exclusively: a second report in the same millisecond gets
    // "R-<hhmmss.zzz>-2.pdf"); returns the file's full path. Throws TReportExportError.
    std::filesystem::path ExportToCache(platform::report::Report& report);

    // "R-" + the local time as hhmmss.zzz + ".pdf".
    static std::string ReportFileName(std::chrono::system_clock::time_point time);

    // The clock behind the file names (tests fix it).
    std::function<std::chrono::system_clock::time_point()> Now = [] {
        return std::chrono::system_clock::now();
    };

private:
    SessionContext& module_;
};

// The report module of the session whose event the calling thread runs. Throws
// std::logic_error outside a session event or when the session has none.
TDataFrTools& DataFrTools();
