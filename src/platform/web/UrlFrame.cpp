#include "platform/web/UrlFrame.h"

#include <boost/json.hpp>

namespace platform::web {

UrlFrame::UrlFrame(Control* parent, std::string name) : Control(parent, std::move(name), "urlframe")
{
}

void UrlFrame::setUrl(std::string url)
{
    if (url != url_) {
        url_ = std::move(url);
        changed();
    }
}

void UrlFrame::describe(boost::json::object& p) const
{
    Control::describe(p);
    p["url"] = url_;
}

} // namespace platform::web
