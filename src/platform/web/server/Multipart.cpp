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

MultipartReader::MultipartReader(std::string_view boundary, Sink& sink)
    : delimiter_("--" + std::string(boundary)), needle_("\r\n--" + std::string(boundary)),
      sink_(sink)
{
    if (boundary.empty())
        state_ = State::Malformed;
}

bool MultipartReader::feed(std::string_view bytes)
{
    if (state_ == State::Malformed || state_ == State::Refused)
        return false;
    if (state_ == State::Done)
        return true; // the epilogue is ignored
    buf_.append(bytes);
    while (step()) {
    }
    return state_ != State::Malformed && state_ != State::Refused;
}

bool MultipartReader::finish()
{
    if (state_ != State::Done) { // a truncated body: the part in progress is incomplete
        if (state_ != State::Refused)
            state_ = State::Malformed;
        return false;
    }
    return true;
}

// One transition; false when it needs more bytes or the reader stopped.
bool MultipartReader::step()
{
    switch (state_) {
    case State::Preamble: {
        auto at = buf_.find(delimiter_);
        if (at == std::string::npos) {
            if (buf_.size() >= delimiter_.size())
                buf_.erase(0, buf_.size() - (delimiter_.size() - 1));
            return false;
        }
        buf_.erase(0, at + delimiter_.size());
        state_ = State::AfterDelimiter;
        return true;
    }
    case State::AfterDelimiter:
        if (buf_.size() < 2)
            return false;
        if (buf_.compare(0, 2, "--") == 0) {
            state_ = State::Done;
            buf_.clear();
            return false;
        }
        if (buf_.compare(0, 2, "\r\n") != 0) {
            state_ = State::Malformed;
            return false;
        }
        buf_.erase(0, 2);
        state_ = State::Headers;
        return true;
    case State::Headers: {
        auto end = buf_.find("\r\n\r\n");
        if (end == std::string::npos) {
            if (buf_.size() > kMaxHeaders)
                state_ = State::Malformed;
            return false;
        }
        if (!startPart(std::string_view(buf_).substr(0, end)))
            return false;
        buf_.erase(0, end + 4);
        state_ = State::Body;
        return true;
    }
    case State::Body: {
        auto at = buf_.find(needle_);
        const std::size_t upto =
            at != std::string::npos
                ? at
                : (buf_.size() >= needle_.size() ? buf_.size() - (needle_.size() - 1) : 0);
        if (upto > 0 && inFile_ && !sink_.data(buf_.data(), upto)) {
            state_ = State::Refused;
            return false;
        }
        if (at == std::string::npos) {
            buf_.erase(0, upto);
            return false;
        }
        buf_.erase(0, at + needle_.size());
        if (inFile_) {
            inFile_ = false;
            if (!sink_.end()) {
                state_ = State::Refused;
                return false;
            }
        }
        state_ = State::AfterDelimiter;
        return true;
    }
    default:
        return false;
    }
}

bool MultipartReader::startPart(std::string_view head)
{
    std::optional<std::string> filename;
    std::size_t lp = 0;
    while (lp <= head.size()) {
        auto le = head.find("\r\n", lp);
        auto line = head.substr(lp, le == std::string_view::npos ? head.npos : le - lp);
        if (iequalsPrefix(line, "content-disposition:"))
            filename = headerParam(line.substr(20), "filename");
        if (le == std::string_view::npos)
            break;
        lp = le + 2;
    }
    inFile_ = filename.has_value();
    if (inFile_ && !sink_.begin(*filename)) {
        state_ = State::Refused;
        return false;
    }
    return true;
}

std::optional<std::vector<UploadPart>> parseMultipart(std::string_view body,
                                                      std::string_view boundary)
{
    struct Collect : MultipartReader::Sink {
        std::vector<UploadPart> parts;
        bool begin(const std::string& name) override
        {
            parts.push_back(UploadPart{name, {}});
            return true;
        }
        bool data(const char* p, std::size_t n) override
        {
            parts.back().data.append(p, n);
            return true;
        }
        bool end() override { return true; }
    } sink;
    MultipartReader reader(boundary, sink);
    if (!reader.feed(body) || !reader.finish())
        return std::nullopt;
    return std::move(sink.parts);
}

} // namespace platform::web::server
