#pragma once
// Content types the server sends, from an allow-list by file extension. Anything active in a
// browser (HTML, SVG, scripts) or unknown goes out as an attachment only.
#include <string>
#include <string_view>

namespace platform::web::detail {

struct FileType {
    std::string contentType;
    bool inlineAllowed; // false: Content-Disposition attachment, octet-stream
};

// For generated files (/cache/).
FileType cacheFileType(std::string_view fileName);
// For the renderer's own static files (web/): the renderer's scripts and pages are served as
// what they are; anything off the list is refused.
bool staticFileType(std::string_view fileName, std::string& contentType);
// A Content-Disposition value with the name in RFC 5987 form (UTF-8 safe).
std::string contentDisposition(bool attachment, std::string_view fileName);

} // namespace platform::web::detail
