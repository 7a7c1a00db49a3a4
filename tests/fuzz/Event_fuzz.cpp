// The decoder of /api/event bodies on any bytes. Beside "no crash": a decoded event written
// back as JSON decodes to the same event. Boost.JSON 1.81 reads decimals to within an ulp or
// so (it has no precise mode), so numbers compare with that tolerance; a number beyond the
// double range reads as an infinity, which it writes as "Infinity" and cannot read back (no
// control takes a number from the page, so such a value never reaches an answer).
#include "FuzzCheck.h"

#include "platform/web/detail/EventRequest.h"

#include <boost/json/serialize.hpp>
#include <boost/json/value.hpp>

#include <algorithm>
#include <cmath>
#include <limits>

using platform::web::detail::decodeEventRequest;
using platform::web::detail::EventRequest;

namespace {

bool same(const boost::json::value& a, const boost::json::value& b);

bool same(const boost::json::object& a, const boost::json::object& b)
{
    if (a.size() != b.size())
        return false;
    for (const auto& kv : a) {
        auto* v = b.if_contains(kv.key());
        if (!v || !same(kv.value(), *v))
            return false;
    }
    return true;
}

bool same(const boost::json::value& a, const boost::json::value& b)
{
    if (a.is_double() && b.is_double()) {
        const double x = a.get_double(), y = b.get_double();
        return x == y || std::fabs(x - y) <= 4 * std::numeric_limits<double>::epsilon() *
                                                  std::max(std::fabs(x), std::fabs(y));
    }
    if (a.is_array() && b.is_array()) {
        const auto &p = a.get_array(), &q = b.get_array();
        if (p.size() != q.size())
            return false;
        for (std::size_t i = 0; i < p.size(); ++i)
            if (!same(p[i], q[i]))
                return false;
        return true;
    }
    if (a.is_object() && b.is_object())
        return same(a.get_object(), b.get_object());
    return a == b;
}

bool finite(const boost::json::value& v)
{
    if (v.is_double())
        return std::isfinite(v.get_double());
    if (v.is_array())
        return std::all_of(v.get_array().begin(), v.get_array().end(),
                           [](const boost::json::value& e) { return finite(e); });
    if (v.is_object())
        return std::all_of(v.get_object().begin(), v.get_object().end(),
                           [](const auto& kv) { return finite(kv.value()); });
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size)
{
    const std::string_view body(reinterpret_cast<const char*>(data), size);
    const auto e = decodeEventRequest(body);
    if (!e || !finite(e->args) || !finite(e->changed))
        return 0;
    boost::json::object o;
    if (e->token)
        o["token"] = *e->token;
    if (e->seq != 0)
        o["seq"] = e->seq;
    o["id"] = e->id;
    o["type"] = e->type;
    o["args"] = e->args;
    o["changed"] = e->changed;
    const auto again = decodeEventRequest(boost::json::serialize(o));
    FUZZ_CHECK(again.has_value());
    FUZZ_CHECK(again->token == e->token);
    FUZZ_CHECK(again->seq == e->seq);
    FUZZ_CHECK(again->id == e->id && again->type == e->type);
    FUZZ_CHECK(same(again->args, e->args));
    FUZZ_CHECK(same(again->changed, e->changed));
    return 0;
}
