// The multipart/form-data reader. Two inputs are made of the fuzz bytes:
// - any body and boundary: no crash; each part's data is bytes of the body that do not hold
//   the delimiter; the body fed in pieces (one byte at a time, and pieces of varied sizes)
//   gives the same parts, in well-formed begin/data/end order, as the body fed whole;
// - a body written from parts taken from the input, as a browser sends it: it parses back to
//   the same file names and data.
#include "FuzzCheck.h"

#include "platform/web/server/Multipart.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

using platform::web::UploadPart;
using platform::web::server::MultipartReader;
using platform::web::server::multipartBoundary;
using platform::web::server::parseMultipart;

namespace {

std::string quotedName(const std::string& s)
{
    std::string out = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + "\"";
}

// Collects what the reader hands on and checks its order.
struct Collect : MultipartReader::Sink {
    std::vector<UploadPart> parts;
    bool open = false;
    bool begin(const std::string& name) override
    {
        FUZZ_CHECK(!open);
        open = true;
        parts.push_back(UploadPart{name, {}});
        return true;
    }
    bool data(const char* p, std::size_t n) override
    {
        FUZZ_CHECK(open && n > 0);
        parts.back().data.append(p, n);
        return true;
    }
    bool end() override
    {
        FUZZ_CHECK(open);
        open = false;
        return true;
    }
};

// The body fed in pieces of the sizes next() gives.
template <class Next>
std::optional<std::vector<UploadPart>> inPieces(std::string_view body, const std::string& boundary,
                                                Next next)
{
    Collect sink;
    MultipartReader reader(boundary, sink);
    bool ok = true;
    for (std::size_t at = 0; ok && at < body.size();) {
        const std::size_t n = std::min(next(), body.size() - at);
        ok = reader.feed(body.substr(at, n));
        at += n;
    }
    if (!ok || !reader.finish())
        return std::nullopt;
    FUZZ_CHECK(!sink.open);
    return std::move(sink.parts);
}

bool sameParts(const std::optional<std::vector<UploadPart>>& a,
               const std::optional<std::vector<UploadPart>>& b)
{
    if (a.has_value() != b.has_value())
        return false;
    if (!a)
        return true;
    if (a->size() != b->size())
        return false;
    for (std::size_t i = 0; i < a->size(); ++i)
        if ((*a)[i].fileName != (*b)[i].fileName || (*a)[i].data != (*b)[i].data)
            return false;
    return true;
}

void anyBody(std::string_view body, const std::string& boundary)
{
    const auto parts = parseMultipart(body, boundary);
    FUZZ_CHECK(sameParts(parts, inPieces(body, boundary, [] { return std::size_t{1}; })));
    std::uint32_t seed = static_cast<std::uint32_t>(body.size()) * 2654435761u + 1;
    FUZZ_CHECK(sameParts(parts, inPieces(body, boundary, [&] {
        seed = seed * 1103515245u + 12345u;
        return std::size_t{1} + (seed >> 16) % 97;
    })));
    if (!parts)
        return;
    const std::string delim = "\r\n--" + boundary;
    for (const UploadPart& p : *parts) {
        FUZZ_CHECK(p.data.size() <= body.size());
        FUZZ_CHECK(body.find(p.data) != std::string_view::npos);
        FUZZ_CHECK(p.data.find(delim) == std::string::npos);
    }
}

void roundTrip(FuzzedDataProvider& in)
{
    std::string boundary = in.ConsumeRandomLengthString(70);
    // A browser picks a boundary of token characters that occurs in no part.
    for (char& c : boundary)
        if (c == '\r' || c == '\n' || c == '"' || c == ';' || c == ' ')
            c = 'x';
    if (boundary.empty())
        boundary = "b";
    const std::string contentType = "multipart/form-data; boundary=" + boundary;
    FUZZ_CHECK(multipartBoundary(contentType) == (boundary.size() <= 200 ? boundary : ""));
    if (boundary.size() > 200)
        return;

    std::vector<UploadPart> parts;
    std::string body;
    const std::string delim = "--" + boundary;
    while (in.remaining_bytes() > 0 && parts.size() < 8) {
        UploadPart p;
        p.fileName = in.ConsumeRandomLengthString(40);
        p.data = in.ConsumeRandomLengthString(400);
        for (char& c : p.fileName)
            if (c == '\r' || c == '\n')
                c = '_';
        if ((p.data + "\r\n").find(delim) != std::string::npos)
            return;
        const bool isFile = in.ConsumeBool();
        body += delim + "\r\nContent-Disposition: form-data; name=\"file\"";
        if (isFile)
            body += "; filename=" + quotedName(p.fileName);
        body += "\r\nContent-Type: application/octet-stream\r\n\r\n" + p.data + "\r\n";
        if (isFile)
            parts.push_back(std::move(p));
    }
    body += delim + "--\r\n";

    const auto got = parseMultipart(body, boundary);
    FUZZ_CHECK(got.has_value());
    FUZZ_CHECK(got->size() == parts.size());
    for (std::size_t i = 0; i < parts.size(); ++i) {
        FUZZ_CHECK((*got)[i].fileName == parts[i].fileName);
        FUZZ_CHECK((*got)[i].data == parts[i].data);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size)
{
    {
        FuzzedDataProvider in(data, size);
        const std::string contentType = in.ConsumeRandomLengthString(120);
        const std::string boundary = multipartBoundary(contentType);
        FUZZ_CHECK(boundary.size() <= 200);
        const std::string body = in.ConsumeRemainingBytesAsString();
        anyBody(body, boundary.empty() ? std::string("b") : boundary);
    }
    FuzzedDataProvider in(data, size);
    roundTrip(in);
    return 0;
}
