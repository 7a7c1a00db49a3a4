#include "platform/web/ScrollBox.h"

#include <boost/json.hpp>

namespace platform::web {

ScrollBox::ScrollBox(Control* parent, std::string name) : Panel(parent, std::move(name), "scroll")
{
}

void ScrollBox::scrollToStart()
{
    ++scrollHome_;
    changed();
}

void ScrollBox::describe(boost::json::object& p) const
{
    Panel::describe(p);
    if (scrollHome_ > 0)
        p["scrollHome"] = scrollHome_;
}

} // namespace platform::web
