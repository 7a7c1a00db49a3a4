/*
 * Routes the browser's "change" event. Any posted value is applied through applyClientValue before
 * onChange runs, and "change" is listed only while onChange is set; every other event falls back
 * to Control.
 */
#include "platform/web/ChangeEventControl.h"

#include <boost/json.hpp>

namespace platform::web {

void ChangeEventControl::listenedEvents(std::vector<std::string_view>& out) const
{
    Control::listenedEvents(out);
    if (onChange)
        out.push_back("change");
}

void ChangeEventControl::handleEvent(std::string_view type, const boost::json::object& args)
{
    if (type == "change") {
        if (auto* v = args.if_contains("value"))
            applyClientValue(*v);
        onChange(*this);
    } else
        Control::handleEvent(type, args);
}

} // namespace platform::web
