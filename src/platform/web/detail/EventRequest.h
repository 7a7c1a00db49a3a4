#pragma once
// The body of POST /api/event decoded into its fields (docs/ui-protocol.md), apart from the
// session that runs it, so that the decoding can be tested and fuzzed on plain bytes.
#include <boost/json/object.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform::web::detail {

struct EventRequest {
    std::optional<std::string> token; // nullopt when missing or not a string
    std::int64_t seq = 0;             // 0 when missing or not an integer: no order check
    std::string id, type;             // empty when missing or not strings
    boost::json::object args;         // the event's arguments; empty when not an object
    boost::json::object changed;      // {controlId: value}; empty when not an object
};

// nullopt when the body is not a JSON object; fields of the wrong type read as absent.
std::optional<EventRequest> decodeEventRequest(std::string_view body);

} // namespace platform::web::detail
