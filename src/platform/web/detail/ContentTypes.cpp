#include "platform/web/detail/ContentTypes.h"

#include <algorithm>
#include <cctype>

namespace platform::web::detail {
namespace {

std::string extensionOf(std::string_view name)
{
    auto dot = name.find_last_of('.');
    if (dot == std::string_view::npos || name.find_first_of("/\\", dot) != std::string_view::npos)
        return {};
    std::string e(name.substr(dot + 1));
    std::transform(e.begin(), e.end(), e.begin(), [](unsigned char c) { return std::tolower(c); });
    return e;
}

struct Entry {
    const char* ext;
    const char* type;
    bool inlineOk;
};

// Files made for a session: only PDF, pictures and plain text are shown in the page; anything
// else (active content among it) is only ever a download.
constexpr Entry kCache[] = {
    {"pdf", "application/pdf", true},
    {"png", "image/png", true},
    {"jpg", "image/jpeg", true},
    {"jpeg", "image/jpeg", true},
    {"gif", "image/gif", true},
    {"bmp", "image/bmp", true},
    {"webp", "image/webp", true},
    {"tif", "image/tiff", true},
    {"tiff", "image/tiff", true},
    {"txt", "text/plain; charset=utf-8", true},
    {"csv", "text/csv; charset=utf-8", false},
    {"json", "application/json", false},
    {"mp3", "audio/mpeg", false},
    {"mp4", "video/mp4", false},
    {"zip", "application/zip", false},
    {"doc", "application/msword", false},
    {"docx", "application/vnd.openxmlformats-officedocument.wordprocessingml.document", false},
    {"xls", "application/vnd.ms-excel", false},
    {"xlsx", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet", false},
    {"ppt", "application/vnd.ms-powerpoint", false},
    {"pptx", "application/vnd.openxmlformats-officedocument.presentationml.presentation", false},
    {"xml", "application/xml", false},
};

constexpr Entry kStatic[] = {
    {"html", "text/html; charset=utf-8", true},
    {"js", "text/javascript; charset=utf-8", true},
    {"mjs", "text/javascript; charset=utf-8", true},
    {"css", "text/css; charset=utf-8", true},
    {"json", "application/json", true},
    {"png", "image/png", true},
    {"jpg", "image/jpeg", true},
    {"jpeg", "image/jpeg", true},
    {"gif", "image/gif", true},
    {"svg", "image/svg+xml", true},
    {"ico", "image/x-icon", true},
    {"woff", "font/woff", true},
    {"woff2", "font/woff2", true},
    {"ttf", "font/ttf", true},
    {"bmp", "image/bmp", true},
    {"txt", "text/plain; charset=utf-8", true},
};

} // namespace

FileType cacheFileType(std::string_view fileName)
{
    auto e = extensionOf(fileName);
    for (auto& x : kCache)
        if (e == x.ext)
            return {x.type, x.inlineOk};
    return {"application/octet-stream", false};
}

bool staticFileType(std::string_view fileName, std::string& contentType)
{
    auto e = extensionOf(fileName);
    for (auto& x : kStatic)
        if (e == x.ext) {
            contentType = x.type;
            return true;
        }
    return false;
}

std::string contentDisposition(bool attachment, std::string_view name)
{
    std::string ascii, encoded;
    static const char* hex = "0123456789ABCDEF";
    for (unsigned char c : name) {
        if (c >= 0x20 && c < 0x7f && c != '"' && c != '\\')
            ascii.push_back(static_cast<char>(c));
        else
            ascii.push_back('_');
        if (std::isalnum(c) || c == '.' || c == '-' || c == '_')
            encoded.push_back(static_cast<char>(c));
        else {
            encoded.push_back('%');
            encoded.push_back(hex[c >> 4]);
            encoded.push_back(hex[c & 15]);
        }
    }
    return std::string(attachment ? "attachment" : "inline") + "; filename=\"" + ascii +
           "\"; filename*=UTF-8''" + encoded;
}

} // namespace platform::web::detail
