#include "platform/web/PageControl.h"

#include <boost/json.hpp>

namespace platform::web {

PageControl::PageControl(Control* parent, std::string name)
    : Control(parent, std::move(name), "pages")
{
}

TabSheet* PageControl::addPage(std::string name, Text caption)
{
    return new TabSheet(this, std::move(name), std::move(caption));
}

std::vector<TabSheet*> PageControl::pages() const
{
    std::vector<TabSheet*> out;
    for (Control* c : children())
        if (auto* t = dynamic_cast<TabSheet*>(c))
            out.push_back(t);
    return out;
}

TabSheet* PageControl::activePage() const
{
    auto p = pages();
    return active_ >= 0 && active_ < static_cast<int>(p.size()) ? p[active_] : nullptr;
}

void PageControl::setActivePageIndex(int i)
{
    if (i != active_) {
        active_ = i;
        changed();
    }
}

void PageControl::setActivePage(TabSheet* p)
{
    auto all = pages();
    for (std::size_t i = 0; i < all.size(); ++i)
        if (all[i] == p)
            setActivePageIndex(static_cast<int>(i));
}

void PageControl::describe(boost::json::object& p) const
{
    Control::describe(p);
    p["activePage"] = active_;
}

void PageControl::listenedEvents(std::vector<std::string_view>& out) const
{
    Control::listenedEvents(out);
    if (onChange)
        out.push_back("tab");
}

void PageControl::applyClientValue(const boost::json::value& v)
{
    if (!v.is_int64())
        return;
    noteClientValue("activePage", v);
    int i = static_cast<int>(v.get_int64());
    if (i < 0 || i >= static_cast<int>(pages().size())) {
        changed();
        return;
    }
    active_ = i;
}

void PageControl::handleEvent(std::string_view type, const boost::json::object& args)
{
    if (type == "tab") {
        if (auto* v = args.if_contains("index"))
            applyClientValue(*v);
        onChange(*this);
    } else
        Control::handleEvent(type, args);
}

} // namespace platform::web
