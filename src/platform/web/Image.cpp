#include "platform/web/Image.h"

#include <boost/json.hpp>

namespace platform::web {

Image::Image(Control* parent, std::string name) : Control(parent, std::move(name), "image") {}

void Image::setUrl(std::string url)
{
    if (url != url_) {
        url_ = std::move(url);
        changed();
    }
}

void Image::setStretch(bool s)
{
    if (s != stretch_) {
        stretch_ = s;
        changed();
    }
}

void Image::describe(boost::json::object& p) const
{
    Control::describe(p);
    p["url"] = url_;
    if (stretch_)
        p["stretch"] = true;
}

} // namespace platform::web
