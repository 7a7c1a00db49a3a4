#include "platform/web/server/Multipart.h"

#include <algorithm>
#include <cctype>

namespace platform::web::server {
namespace {

bool iequalsPrefix(std::string_view s, std::string_view prefix)
{
    return s.size() >= prefix.size() &&
           std::equal(prefix.begin(), prefix.end(), s.begin(), [](char a, char b) {
               return std::tolower((unsigned char)a) == std::tolower((unsigned char)b);
           });
}

// The value of param="..." (or param=token) inside a header value.
std::optional<std::string> headerParam(std::string_view h, std::string_view param)
{
    std::size_t pos = 0;
    while (pos < h.size()) {
        auto semi = h.find(';', pos);
        auto part = h.substr(pos, semi == std::string_view::npos ? h.npos : semi - pos);
        while (!part.empty() && part.front() == ' ')
            part.remove_prefix(1);
        if (iequalsPrefix(part, param) && part.size() > param.size() && part[param.size()] == '=') {
            auto v = part.substr(param.size() + 1);
            if (!v.empty() && v.front() == '"') {
                // Quoted: runs to the closing quote of the whole value (names may hold ';').
                auto start = h.find('"', pos) + 1;
                std::string out;
                for (std::size_t i = start; i < h.size(); ++i) {
                    if (h[i] == '\\' && i + 1 < h.size()) {
                        out.push_back(h[++i]);
                        continue;
                    }
                    if (h[i] == '"')
                        return out;
                    out.push_back(h[i]);
                }
                return std::nullopt;
            }
            while (!v.empty() && v.back() == ' ')
                v.remove_suffix(1);
            return std::string(v);
        }
        if (semi == std::string_view::npos)
            break;
        pos = semi + 1;
    }
    return std::nullopt;
}

} // namespace

std::string multipartBoundary(std::string_view contentType)
{
    if (!iequalsPrefix(contentType, "multipart/form-data"))
        return {};
    auto b = headerParam(contentType, "boundary");
    if (!b || b->empty() || b->size() > 200)
        return {};
    return *b;
}

std::optional<std::vector<UploadPart>> parseMultipart(std::string_view body,
                                                      std::string_view boundary)
{
    if (boundary.empty())
        return std::nullopt;
    const std::string delim = "--" + std::string(boundary);
    std::vector<UploadPart> out;
    auto pos = body.find(delim);
    if (pos == std::string_view::npos)
        return std::nullopt;
    pos += delim.size();
    while (true) {
        if (body.substr(pos, 2) == "--")
            return out; // closing delimiter
        if (body.substr(pos, 2) != "\r\n")
            return std::nullopt;
        pos += 2;
        auto headEnd = body.find("\r\n\r\n", pos);
        if (headEnd == std::string_view::npos)
            return std::nullopt;
        std::string_view head = body.substr(pos, headEnd - pos);
        std::optional<std::string> filename;
        std::size_t lp = 0;
        while (lp <= head.size()) {
            auto le = head.find("\r\n", lp);
            auto line = head.substr(lp, le == std::string_view::npos ? head.npos : le - lp);
            if (iequalsPrefix(line, "content-disposition:")) {
                auto value = line.substr(20);
                filename = headerParam(value, "filename");
            }
            if (le == std::string_view::npos)
                break;
            lp = le + 2;
        }
        auto dataStart = headEnd + 4;
        auto next = body.find("\r\n" + delim, dataStart);
        if (next == std::string_view::npos)
            return std::nullopt;
        if (filename)
            out.push_back(
                UploadPart{*filename, std::string(body.substr(dataStart, next - dataStart))});
        pos = next + 2 + delim.size();
    }
}

} // namespace platform::web::server
