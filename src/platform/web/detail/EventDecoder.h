#pragma once
// Decoding of a POST /api/event body: {token, seq, id, type, args, changed}. A plain function on
// the bytes, so it can be fuzzed without a session.
#include <boost/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform::web::detail {

struct DecodedEvent {
    std::string token;
    std::int64_t seq = 0; // from 1 to INT64_MAX
    std::string id, type;
    boost::json::object args;
    boost::json::object changed;
};

// The event, or nothing when the body is not a JSON object, its seq is not a positive integer
// (absent, zero, negative, a float, a string, or above INT64_MAX), or a field has the wrong
// type (token, id and type strings; args and changed objects when present).
std::optional<DecodedEvent> decodeEvent(std::string_view body);

} // namespace platform::web::detail
