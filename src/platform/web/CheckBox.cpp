/*
 * Implements a check box whose checked state is sent in its description and updated from "change"
 * events. Updates from the browser are refused while the box is read-only or disabled.
 */
#include "platform/web/CheckBox.h"

#include <boost/json.hpp>

namespace platform::web {

CheckBox::CheckBox(Control* parent, std::string name, Text caption)
    : Control(parent, std::move(name), "check")
{
    setCaption(caption);
}

void CheckBox::setChecked(bool c)
{
    if (c != checked_) {
        checked_ = c;
        changed();
    }
}

void CheckBox::setReadOnly(bool r)
{
    if (r != readOnly_) {
        readOnly_ = r;
        changed();
    }
}

void CheckBox::describe(boost::json::object& p) const
{
    Control::describe(p);
    p["checked"] = checked_;
    if (readOnly_)
        p["readOnly"] = true;
}

void CheckBox::listenedEvents(std::vector<std::string_view>& out) const
{
    Control::listenedEvents(out);
    if (onChange)
        out.push_back("change");
}

void CheckBox::applyClientValue(const boost::json::value& v)
{
    // A non-boolean value is ignored entirely: nothing is recorded and nothing is resent.
    if (!v.is_bool())
        return;
    noteClientValue("checked", v);
    // The browser has already flipped its box. Recording the flipped value above and then calling
    // changed() makes the session see a difference and send the unchanged server value back.
    if (readOnly_ || !enabled()) {
        changed();
        return;
    }
    checked_ = v.get_bool();
}

void CheckBox::handleEvent(std::string_view type, const boost::json::object& args)
{
    if (type == "change") {
        if (auto* v = args.if_contains("value"))
            applyClientValue(*v);
        // A read-only box never fires onChange; a disabled one still fires it, with checked_ left
        // unchanged.
        if (!readOnly_)
            onChange(*this);
    } else
        Control::handleEvent(type, args);
}

} // namespace platform::web
