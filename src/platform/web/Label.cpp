#include "platform/web/Label.h"

#include <boost/json.hpp>

namespace platform::web {

Label::Label(Control* parent, std::string name, Text caption)
    : Control(parent, std::move(name), "label")
{
    setCaption(caption);
}

void Label::setAlignment(TextAlign a)
{
    if (alignment_ != a) {
        alignment_ = a;
        changed();
    }
}

void Label::setWordWrap(bool w)
{
    if (wordWrap_ != w) {
        wordWrap_ = w;
        changed();
    }
}

void Label::describe(boost::json::object& p) const
{
    Control::describe(p);
    if (!p.contains("caption"))
        p["caption"] = "";
    if (alignment_ != TextAlign::Left)
        p["alignment"] = alignment_ == TextAlign::Center ? "center" : "right";
    if (wordWrap_)
        p["wordWrap"] = true;
}

} // namespace platform::web
