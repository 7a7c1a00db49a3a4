#include "common/FileNames.h"

#include "library/LibUtils.h"
#include "platform/web/Session.h"
#include "session/SessionContext.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cmath>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>

#include <fcntl.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

std::string pad(int v, int width)
{
    std::string s = std::to_string(v);
    if (static_cast<int>(s.size()) < width)
        s.insert(0, static_cast<std::size_t>(width) - s.size(), '0');
    return s;
}

std::string dataFolder()
{
    SessionContext* m = CurrentSessionOrNull();
    return m ? m->DataFolder : std::string();
}

std::string sessionTempFolder()
{
    const std::string df = dataFolder();
    if (df.empty())
        throw std::logic_error("no session data folder");
    const std::string folder = df + "Temp/";
    fs::create_directories(folder);
    return folder;
}

struct LocalTime {
    int year, month, day, hour, minute, second, millisecond;
};

LocalTime localNow()
{
    using namespace std::chrono;
    const auto now = system_clock::now();
    const std::time_t t = system_clock::to_time_t(now);
    std::tm tm{};
    localtime_r(&t, &tm);
    return {tm.tm_year + 1900,
            tm.tm_mon + 1,
            tm.tm_mday,
            tm.tm_hour,
            tm.tm_min,
            tm.tm_sec,
            static_cast<int>(duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000)};
}

std::string withThousands(long long v)
{
    std::string digits = std::to_string(v < 0 ? -v : v);
    std::string r;
    const int n = static_cast<int>(digits.size());
    for (int i = 0; i < n; ++i) {
        if (i > 0 && (n - i) % 3 == 0)
            r += ',';
        r += digits[static_cast<std::size_t>(i)];
    }
    return v < 0 ? "-" + r : r;
}

} // namespace

// --- File names ---------------------------------------------------------------------------------

void NewTempFileName(const std::string& ext, bool withPath, std::string& name)
{
    const std::string folder = sessionTempFolder();
    name = withPath ? folder + NewGuidDigits() + ext : NewGuidDigits();
}

void NewGUIDFileName(const std::string& ext, std::string& s)
{
    s += NewGuidDigits() + ext;
}

void NumberedTempFileName(const std::string& ext, const std::string& folder, bool withPath,
                          std::string& name)
{
    std::string f = folder;
    if (f.empty()) // the folder uploads land in
        f = platform::web::Session::current().tempFolder().string();
    std::replace(f.begin(), f.end(), '\\', '/');
    if (f.back() != '/')
        f += '/';
    fs::create_directories(f);
    for (unsigned n = 0;; ++n) {
        const std::string stem = "Temp" + std::to_string(n);
        const std::string reserve = f + stem + ".Temp";
        // Created exclusively: the name belongs to this caller even when another session
        // looks for a free number at the same moment.
        const int fd = ::open(reserve.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0640);
        if (fd >= 0) {
            ::close(fd);
            name = withPath ? f + stem + ext : stem + ext;
            return;
        }
        if (errno != EEXIST)
            throw std::system_error(errno, std::generic_category(), reserve);
    }
}

void ClearTempFolder()
{
    try {
        const std::string folder = sessionTempFolder();
        std::error_code ec;
        for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
            std::error_code fileEc;
            if (it->is_regular_file(fileEc) || it->is_symlink(fileEc))
                fs::remove(it->path(), fileEc);
        }
    } catch (const std::logic_error&) {
        // Without a session there is no temporary folder to clear.
    }
}

void CacheFilePath(const std::string& name, const std::string& ext, std::string& path)
{
    path = CurrentSession().CacheFolder() + name;
    if (!ext.empty())
        path += "." + ext;
}

std::string FileToMemoryStream(const std::string& fileName)
{
    std::ifstream in(fileName, std::ios::binary);
    if (!in)
        throw std::system_error(errno ? errno : ENOENT, std::generic_category(), fileName);
    std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad())
        throw std::system_error(EIO, std::generic_category(), fileName);
    return data;
}

void FormatDocFileName(const std::string& fileName, const std::string& userIdText,
                       std::string& name)
{
    SessionContext* m = CurrentSessionOrNull();
    if (!m || !m->AppSettings.Enable_File_Name_Format) {
        name = fileName;
        return;
    }
    const TAppSetupDataRec& a = m->AppSettings;
    const std::string& sep = a.NameSeparator;
    std::string n = Trim(a.NamePrefix).empty() ? std::string() : a.NamePrefix;
    if (a.Orignal_File_Name)
        n = (n.empty() ? n : n + sep) + fileName;
    if (a.Add_Date) {
        std::string d;
        FileNameDatePart(d);
        n += sep + d;
    }
    if (a.Add_Time) {
        std::string t;
        FileNameTimePart(t);
        n += sep + t;
    }
    if (a.User_id)
        n += sep + userIdText;
    if (!a.NamePostfix.empty())
        n += sep + a.NamePostfix;
    name = n;
}

void FileNameDatePart(std::string& s)
{
    s.clear();
    SessionContext* m = CurrentSessionOrNull();
    if (!m)
        return;
    const LocalTime now = localNow();
    std::string format = m->AppSettings.DateFormat;
    while (!IsBlank(format)) {
        const std::string token = CutToken(format, "_");
        std::string part;
        if (token == "dd")
            part = pad(now.day, 2);
        else if (token == "mm")
            part = pad(now.month, 2);
        else if (token == "yyyy")
            part = pad(now.year, 4);
        else
            continue;
        if (!s.empty())
            s += m->AppSettings.DateSeparator;
        s += part;
    }
}

void FileNameTimePart(std::string& s)
{
    s.clear();
    SessionContext* m = CurrentSessionOrNull();
    if (!m)
        return;
    const LocalTime now = localNow();
    std::string format = m->AppSettings.TimeFormat;
    int tokens = 0;
    while (!IsBlank(format) && tokens < 4) {
        CutToken(format, "_");
        ++tokens;
    }
    const int parts[] = {now.hour, now.minute, now.second, now.millisecond};
    for (int i = 0; i < tokens; ++i)
        s += (i == 0 ? "" : "_") + pad(parts[i], 2);
}

// --- Sizes --------------------------------------------------------------------------------------

std::string FileSizeText(double size)
{
    if (size > 1048576.0)
        return withThousands(static_cast<long long>(std::nearbyint(size / 1048576.0))) + " MB";
    if (size > 1024.0)
        return withThousands(static_cast<long long>(std::nearbyint(size / 1024.0))) + " KB";
    return size != 0 ? "1 KB" : "0 KB";
}

double SizeTextToKB(const std::string& s)
{
    auto number = [](std::string_view t) -> double {
        const std::string n = Trim(std::string(t));
        if (n.empty())
            return 0;
        double v = 0;
        const auto [p, ec] = std::from_chars(n.data(), n.data() + n.size(), v);
        if (ec != std::errc() || p != n.data() + n.size())
            return 0;
        return v;
    };
    if (s.size() >= 2 && s.compare(s.size() - 2, 2, "KB") == 0)
        return number(std::string_view(s).substr(0, s.size() - 2));
    if (s.size() >= 2 && s.compare(s.size() - 2, 2, "MB") == 0)
        return number(std::string_view(s).substr(0, s.size() - 2)) * 1024;
    return 0;
}
