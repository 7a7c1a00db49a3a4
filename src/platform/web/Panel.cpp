#include "platform/web/Panel.h"

#include <boost/json.hpp>

namespace platform::web {

Panel::Panel(Control* parent, std::string name) : Panel(parent, std::move(name), "panel") {}

Panel::Panel(Control* parent, std::string name, std::string_view kind)
    : Control(parent, std::move(name), kind)
{
}

void Panel::setBorder(bool b)
{
    if (b != border_) {
        border_ = b;
        changed();
    }
}

void Panel::describe(boost::json::object& p) const
{
    Control::describe(p);
    if (border_)
        p["border"] = true;
}

} // namespace platform::web
