#include "platform/web/detail/EventDecoder.h"

namespace platform::web::detail {
namespace json = boost::json;

namespace {

// A string field: absent is empty, any other type refuses the event.
bool stringField(const json::object& o, std::string_view key, std::string& out)
{
    auto* v = o.if_contains(key);
    if (!v)
        return true;
    if (!v->is_string())
        return false;
    out = v->get_string();
    return true;
}

bool objectField(json::object& o, std::string_view key, json::object& out)
{
    auto* v = o.if_contains(key);
    if (!v || v->is_null())
        return true;
    if (!v->is_object())
        return false;
    out = std::move(v->get_object());
    return true;
}

} // namespace

std::optional<DecodedEvent> decodeEvent(std::string_view body)
{
    json::value v;
    try {
        // Deep nesting is refused by the parser's own depth limit (32 by default).
        v = json::parse(body);
    } catch (const std::exception&) {
        return std::nullopt;
    }
    if (!v.is_object())
        return std::nullopt;
    auto& o = v.get_object();
    DecodedEvent e;
    auto* seq = o.if_contains("seq");
    if (!seq)
        return std::nullopt;
    if (seq->is_int64())
        e.seq = seq->get_int64();
    else if (seq->is_uint64())
        return std::nullopt; // above INT64_MAX
    else
        return std::nullopt; // float, string, bool, null...
    if (e.seq <= 0)
        return std::nullopt;
    if (!stringField(o, "token", e.token) || !stringField(o, "id", e.id) ||
        !stringField(o, "type", e.type) || !objectField(o, "args", e.args) ||
        !objectField(o, "changed", e.changed))
        return std::nullopt;
    return e;
}

} // namespace platform::web::detail
