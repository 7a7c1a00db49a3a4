#include "platform/web/detail/EventRequest.h"

#include <boost/json/parse.hpp>

namespace platform::web::detail {
namespace json = boost::json;

std::optional<EventRequest> decodeEventRequest(std::string_view body)
{
    json::error_code ec;
    json::value v = json::parse(body, ec);
    if (ec || !v.is_object())
        return std::nullopt;
    json::object& in = v.as_object();
    EventRequest e;
    if (auto* t = in.if_contains("token"); t && t->is_string())
        e.token = std::string(t->get_string());
    if (auto* s = in.if_contains("seq"); s && s->is_int64())
        e.seq = s->get_int64();
    if (auto* i = in.if_contains("id"); i && i->is_string())
        e.id = i->get_string();
    if (auto* t = in.if_contains("type"); t && t->is_string())
        e.type = t->get_string();
    if (auto* a = in.if_contains("args"); a && a->is_object())
        e.args = std::move(a->get_object());
    if (auto* c = in.if_contains("changed"); c && c->is_object())
        e.changed = std::move(c->get_object());
    return e;
}

} // namespace platform::web::detail
