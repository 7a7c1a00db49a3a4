#include "common/TDataFrTools.h"

#include "common/AppLog.h"
#include "common/AppTexts.h"
#include "platform/report/Report.h"
#include "platform/web/Session.h"
#include "platform/web/UrlFrame.h"
#include "common/TFormUrlView.h"
#include "session/SessionContext.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <unistd.h>

using platform::report::Report;
using platform::web::Session;

namespace {

// "R-hhmmss.zzz" of the local time.
std::string reportFileStem(std::chrono::system_clock::time_point time)
{
    using namespace std::chrono;
    const std::time_t secs = system_clock::to_time_t(time_point_cast<seconds>(time));
    long long ms = duration_cast<milliseconds>(time.time_since_epoch()).count() % 1000;
    if (ms < 0)
        ms += 1000;
    std::tm tm{};
    localtime_r(&secs, &tm);
    char buf[32];
    std::snprintf(buf, sizeof buf, "R-%02d%02d%02d.%03lld", tm.tm_hour, tm.tm_min, tm.tm_sec, ms);
    return buf;
}

// Creates the file exclusively, so that no other report of the session can be given the same
// name; a taken name gets "-2", "-3", ... before the extension.
std::filesystem::path reserveFile(const std::filesystem::path& folder, const std::string& stem)
{
    for (int n = 1; n <= 1000; ++n) {
        const std::string name = n == 1 ? stem + ".pdf" : stem + "-" + std::to_string(n) + ".pdf";
        const std::filesystem::path file = folder / name;
        const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0) {
            ::close(fd);
            return file;
        }
        if (errno != EEXIST)
            throw TReportExportError("cannot create " + file.string() + ": " +
                                     std::strerror(errno));
    }
    throw TReportExportError("no free report file name for " + stem + " in " + folder.string());
}

} // namespace

TDataFrTools::TDataFrTools(SessionContext& module) : module_(module) {}

std::string TDataFrTools::ReportFileName(std::chrono::system_clock::time_point time)
{
    return reportFileStem(time) + ".pdf";
}

std::filesystem::path TDataFrTools::ExportToCache(Report& report)
{
    const std::string stem = reportFileStem(Now());
    std::filesystem::path folder;
    try {
        folder = module_.CacheFolder();
    } catch (const std::exception& e) {
        throw TReportExportError(std::string("the session's cache folder cannot be made: ") +
                                 e.what());
    }
    const std::filesystem::path file = reserveFile(folder, stem);
    auto fail = [&](const std::string& why) {
        std::error_code ec;
        std::filesystem::remove(file, ec);
        throw TReportExportError(why);
    };
    // A report handed over unprepared is prepared here, as the export of a report with no
    // printed pages would.
    if (report.preparedPages().empty() && !report.prepare())
        fail("the report cannot be prepared: " + report.lastError());
    if (!report.exportPdf(file))
        fail("the report cannot be written: " + report.lastError());
    return file;
}

void TDataFrTools::MyFrxShow(Report& Report)
{
    Session& s = module_.session();
    auto failed = [&](const std::string& why) {
        AppendLogLine("MyFrxShow: " + why);
        ShowErrorMsg(s.mainForm(),
                     ChooseText("لم يمكن إنشاء ملف التقرير.", "Can't create report file."));
    };
    std::filesystem::path file;
    try {
        file = ExportToCache(Report);
    } catch (const std::exception& e) {
        failed(e.what());
        return;
    }
    TFormUrlView* view = nullptr;
    try {
        view = s.create<TFormUrlView>();
        if (view->closed())
            return; // nobody logged in: the window closed itself
        view->URLFrame->setUrl(s.cacheFileFrom(file, file.filename().string()));
        view->show();
    } catch (const std::exception& e) {
        if (view)
            view->close();
        failed(e.what());
    }
}

TDataFrTools& DataFrTools()
{
    SessionContext& m = CurrentSession();
    if (!m.ReportModule)
        throw std::logic_error("DataFrTools: the session has no report module");
    return *m.ReportModule;
}
