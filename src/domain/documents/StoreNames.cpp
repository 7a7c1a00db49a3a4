// Storage names of versions and folders.
#include "domain/documents/DocStoreServices.h"

#include "common/AppLog.h"
#include "common/AppSettings.h"
#include "common/TextUtils.h"
#include "library/DocCompression.h"
#include "library/TDGCompressor.h"
#include "library/Tx11AdoConnection.h"
#include "platform/db/Currency.h"
#include "platform/db/Dialect.h"
#include "platform/db/Error.h"
#include "platform/db/Keys.h"
#include "platform/db/QueryResult.h"
#include "platform/db/Transaction.h"
#include "domain/documents/DocStoreFiles.h"
#include "domain/documents/FolderServices.h"
#include "session/SessionContext.h"

#if __has_include("security/TFolderDocSecurity.h")
#include "security/TFolderDocSecurity.h"
#define QM_HAVE_FOLDER_DOC_SECURITY 1
#endif

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <ctime>
#include <exception>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <random>
#include <set>
#include <system_error>

namespace fs = std::filesystem;
using platform::db::Currency;
using platform::db::Transaction;
using platform::db::TransactionMode;
using platform::db::Variant;
using namespace docstore;

// --- Names -------------------------------------------------------------------------------------

namespace {

std::array<unsigned char, 16> newGuidBytes()
{
    // From the kernel each time: a generator state copied into forked processes would repeat
    // names across them.
    std::array<unsigned char, 16> b{};
    std::size_t got = 0;
    while (got < b.size()) {
        ssize_t n = ::getrandom(b.data() + got, b.size() - got, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            throw std::system_error(errno, std::generic_category(), "getrandom");
        got += static_cast<std::size_t>(n);
    }
    b[7] = static_cast<unsigned char>((b[7] & 0x0F) | 0x40); // version 4 (Data3's high byte)
    b[8] = static_cast<unsigned char>((b[8] & 0x3F) | 0x80); // variant
    return b;
}

bool isHex(char c)
{
    return std::isxdigit(static_cast<unsigned char>(c)) != 0;
}

} // namespace

std::string NewStorageFileName()
{
    static const char* digits = "0123456789ABCDEF";
    auto b = newGuidBytes();
    std::string s;
    s.reserve(32);
    for (unsigned char x : b) {
        s += digits[x >> 4];
        s += digits[x & 15];
    }
    return s;
}

bool IsStoredFileName(const std::string& name)
{
    return name.size() == 32 && std::all_of(name.begin(), name.end(), isHex);
}

bool IsFolderMapName(const std::string& map)
{
    if (map.size() != 38 || map.front() != '{' || map.back() != '}')
        return false;
    for (std::size_t i = 1; i < 37; ++i) {
        bool dash = i == 9 || i == 14 || i == 19 || i == 24;
        if (dash ? map[i] != '-' : !isHex(map[i]))
            return false;
    }
    return true;
}

std::string NewFolderMapName()
{
    // The record order of the bytes: Data1, Data2 and Data3 least significant byte first.
    std::string h = NewStorageFileName();
    auto rev = [&](std::size_t pos, std::size_t bytes) {
        std::string r;
        for (std::size_t i = bytes; i-- > 0;)
            r += h.substr(pos + 2 * i, 2);
        return r;
    };
    return "{" + rev(0, 4) + "-" + rev(8, 2) + "-" + rev(12, 2) + "-" + h.substr(16, 4) + "-" +
           h.substr(20, 12) + "}";
}

bool CheckUploadName(const std::string& sent, bool arabic, std::string& name, std::string& ext,
                     std::string& error)
{
    name.clear();
    ext.clear();
    auto refuse = [&](const char* ar, const char* en) {
        error = arabic ? ar : en;
        return false;
    };
    const auto cut = sent.find_last_of("/\\");
    const std::string last = cut == std::string::npos ? sent : sent.substr(cut + 1);
    for (std::size_t i = 0; i < last.size(); ++i) {
        const auto c = static_cast<unsigned char>(last[i]);
        const bool c1 = c == 0xC2 && i + 1 < last.size() &&
                        static_cast<unsigned char>(last[i + 1]) >= 0x80 &&
                        static_cast<unsigned char>(last[i + 1]) <= 0x9F;
        if (c < 0x20 || c == 0x7F || c1)
            return refuse("اسم الملف يحتوي على رموز تحكم غير مسموح بها.",
                          "The file name holds control characters, which are not allowed.");
    }
    if (utf8Length(last) > 256)
        return refuse("اسم الملف أطول من 256 حرفاً.", "The file name is longer than 256 characters.");
    const auto dot = last.rfind('.');
    const std::string stem = dot == std::string::npos ? last : last.substr(0, dot);
    const std::string e = dot == std::string::npos ? std::string() : last.substr(dot + 1);
    const bool extOk = !e.empty() && e.size() <= 16 &&
                       std::all_of(e.begin(), e.end(), [](char c) {
                           return std::isalnum(static_cast<unsigned char>(c)) != 0;
                       });
    if (!extOk)
        return refuse("امتداد الملف يجب أن يكون من 1 إلى 16 حرفاً أو رقماً.",
                      "The file's extension must be 1 to 16 letters or digits.");
    if (stem.find_first_not_of(" .") == std::string::npos)
        return refuse("اسم الملف فارغ.", "The file name is empty.");
    name = last;
    ext = e;
    error.clear();
    return true;
}
