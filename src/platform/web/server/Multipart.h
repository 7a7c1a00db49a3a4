#pragma once
// multipart/form-data bodies of uploads: the file parts, their names as sent, their bytes.
// MultipartReader takes the body piece by piece as it arrives and hands each file's bytes on
// at once, holding back no more than a delimiter's length (and one part's headers), so an
// upload never sits whole in memory.
#include "platform/web/Application.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::web::server {

// The boundary of a multipart Content-Type header value; empty when it has none.
std::string multipartBoundary(std::string_view contentType);

class MultipartReader {
public:
    // Receives the file parts (parts with a filename parameter; other fields are skipped).
    // A method that returns false stops the reader (refused()).
    class Sink {
    public:
        virtual ~Sink() = default;
        virtual bool begin(const std::string& fileName) = 0;
        virtual bool data(const char* bytes, std::size_t n) = 0;
        virtual bool end() = 0;
    };

    MultipartReader(std::string_view boundary, Sink& sink);

    // The next bytes of the body; false once the body is malformed or the sink refused.
    bool feed(std::string_view bytes);
    // The body ended: true when it was complete (closing delimiter seen) and nothing failed.
    bool finish();
    bool malformed() const { return state_ == State::Malformed; }
    bool refused() const { return state_ == State::Refused; }

private:
    enum class State { Preamble, AfterDelimiter, Headers, Body, Done, Malformed, Refused };
    bool step();
    bool startPart(std::string_view headers);

    static constexpr std::size_t kMaxHeaders = 16 * 1024;
    std::string delimiter_; // "--" boundary
    std::string needle_;    // "\r\n--" boundary: the end of a part's data
    Sink& sink_;
    std::string buf_;
    State state_ = State::Preamble;
    bool inFile_ = false;
};

// The whole body at once (tests, fuzzing): the file parts with their bytes; std::nullopt for a
// malformed body.
std::optional<std::vector<UploadPart>> parseMultipart(std::string_view body,
                                                      std::string_view boundary);

} // namespace platform::web::server
