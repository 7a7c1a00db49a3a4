#include "common/AppLog.h"

#include "common/AppTexts.h"
#include "common/SessionConnection.h"
#include "platform/db/ErrorText.h"
#include "session/SessionContext.h"

#include <chrono>
#include <ctime>
#include <iostream>
#include <mutex>

#include <fcntl.h>
#include <unistd.h>

namespace {

// The session context's own failures go to this log.
const bool sessionLogInstalled = [] {
    SetSessionLogSink([](const std::string& line) { AppendLogLine(line); });
    return true;
}();

// Lines of all sessions go through one lock and one write each, so none is lost to a
// concurrent open and none is torn.
std::mutex logMutex;

struct LocalNow {
    int date = 0; // yyyymmdd
    int hour = 0, minute = 0, second = 0, millisecond = 0;
};

LocalNow localNow()
{
    using namespace std::chrono;
    const auto now = system_clock::now();
    const std::time_t t = system_clock::to_time_t(now);
    std::tm tm{};
    localtime_r(&t, &tm);
    LocalNow r;
    r.date = (tm.tm_year + 1900) * 10000 + (tm.tm_mon + 1) * 100 + tm.tm_mday;
    r.hour = tm.tm_hour;
    r.minute = tm.tm_min;
    r.second = tm.tm_sec;
    r.millisecond =
        static_cast<int>(duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000);
    return r;
}

// One secLog row; with the two operation codes unless shortForm. Each attempt that finds its
// key taken writes nothing (ON CONFLICT DO NOTHING, so an open transaction of the caller is
// never spoilt by a failed statement) and the next encoded time is tried.
void writeSecLogRow(int userId, int opSecurity, int opFolder, int opDoc, const std::string& remark,
                    bool shortForm)
{
    SessionContext* m = CurrentSessionOrNull();
    if (!m)
        return;
    const std::string cut = CutToChars(remark, 100);
    try {
        if (!m->Conn.isOpen())
            return;
        const LocalNow now = localNow();
        int logTime = SecLogTime(now.hour, now.minute, now.second, now.millisecond);
        const std::string sql =
            shortForm ? "INSERT INTO [secLog] ([Log_date],[Log_time],[User_id],[Op_security],"
                        "[OP_Remarks]) VALUES (?,?,?,?,?) ON CONFLICT DO NOTHING"
                      : "INSERT INTO [secLog] ([Log_date],[Log_time],[User_id],[Op_security],"
                        "[Op_folder],[Op_doc],[OP_Remarks]) VALUES (?,?,?,?,?,?,?) ON CONFLICT DO "
                        "NOTHING";
        for (int attempt = 0; attempt < 1000; ++attempt, ++logTime) {
            platform::db::Params p{platform::db::Variant(now.date), platform::db::Variant(logTime),
                                   platform::db::Variant(userId),
                                   platform::db::Variant(opSecurity)};
            if (!shortForm) {
                p.emplace_back(opFolder);
                p.emplace_back(opDoc);
            }
            p.emplace_back(cut);
            if (m->Conn.execute(sql, p) > 0)
                return;
        }
        AppendLogLine("WriteSecLog: no free Log_time for user " + std::to_string(userId) + ": " +
                      cut);
    } catch (const std::exception& e) {
        m->Conn.ErrorMessage = e.what();
        AppendLogLine(std::string("WriteSecLog:") + e.what() + ":" + cut);
    }
}

} // namespace

std::string AppLogFileName()
{
    if (SessionContext* m = CurrentSessionOrNull())
        return m->DataFolder + "Velmora.LOG";
    return {};
}

void AppendLogLineTo(const std::string& dataFolder, const std::string& text)
{
    if (dataFolder.empty())
        return;
    const std::string file = dataFolder + "Velmora.LOG";
    const std::string line = text + "\r\n";
    std::lock_guard lock(logMutex);
    const int fd = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0640);
    if (fd < 0)
        return;
    std::size_t done = 0;
    while (done < line.size()) {
        const ssize_t n = ::write(fd, line.data() + done, line.size() - done);
        if (n <= 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    ::close(fd);
}

std::string FailureText(const std::string& where, const std::exception& e)
{
    AppendLogLine(where + ":" + platform::db::logText(e));
    return platform::db::userText(e, IsArabicSession());
}

void AppendLogLine(const std::string& text)
{
    try {
        if (SessionContext* m = CurrentSessionOrNull())
            AppendLogLineTo(m->DataFolder, text);
    } catch (const std::exception& e) {
        // The log file is the last resort of every failure path, so it never raises; a line it
        // cannot take goes to standard error rather than nowhere.
        std::cerr << text << " (log file: " << e.what() << ")" << std::endl;
    }
}

int SecLogTime(int hour, int minute, int second, int millisecond)
{
    return hour * 1000000 + minute * 10000 + second * 100 + millisecond;
}

std::string CutToChars(const std::string& text, std::size_t maxChars)
{
    std::size_t chars = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80)
            continue; // a continuation byte belongs to the character before
        if (chars == maxChars)
            return text.substr(0, i);
        ++chars;
    }
    return text;
}

void WriteSecLog(Tx11AdoConnection*, int userId, int opSecurity, int opFolder, int opDoc,
                 const std::string& remark)
{
    writeSecLogRow(userId, opSecurity, opFolder, opDoc, remark, false);
}

void WriteLoginSecLog(Tx11AdoConnection*, int userId, int opSecurity, const std::string& remark)
{
    writeSecLogRow(userId, opSecurity, 0, 0, remark, false);
}

void WriteTableSecLog(Tx11AdoConnection*, int userId, int opSecurity, const std::string& remark,
                      const std::string&, const std::string&, const std::string&)
{
    writeSecLogRow(userId, opSecurity, 0, 0, remark, true);
}
