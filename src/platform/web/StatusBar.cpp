#include "platform/web/StatusBar.h"

#include <boost/json.hpp>

namespace platform::web {

StatusBar::StatusBar(Control* parent, std::string name) : Control(parent, std::move(name), "status")
{
    setAlign(Align::Bottom);
}

int StatusBar::addPanel(int width, std::string text)
{
    panels_.push_back({std::move(text), width});
    changed();
    return static_cast<int>(panels_.size()) - 1;
}

void StatusBar::setPanelText(int i, std::string text)
{
    auto& p = panels_.at(i);
    if (p.text != text) {
        p.text = std::move(text);
        changed();
    }
}

void StatusBar::describe(boost::json::object& p) const
{
    Control::describe(p);
    boost::json::array a;
    for (auto& x : panels_) {
        boost::json::object o;
        o["text"] = x.text;
        o["width"] = x.width;
        a.push_back(std::move(o));
    }
    p["panels"] = std::move(a);
}

} // namespace platform::web
