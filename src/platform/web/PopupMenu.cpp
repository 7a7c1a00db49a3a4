#include "platform/web/PopupMenu.h"

#include "platform/web/Session.h"

#include <boost/json.hpp>

#include <functional>

namespace platform::web {
MenuItem::MenuItem(PopupMenu* menu, std::string name, Text caption, std::string id)
    : menu_(menu), name_(std::move(name)), id_(std::move(id)), caption_(std::move(caption))
{
}

MenuItem* MenuItem::add(std::string name, Text caption)
{
    items_.push_back(std::unique_ptr<MenuItem>(
        new MenuItem(menu_, std::move(name), std::move(caption), menu_->nextItemId())));
    menu_->itemChanged();
    return items_.back().get();
}

void MenuItem::setCaption(Text t)
{
    caption_ = std::move(t);
    menu_->itemChanged();
}

void MenuItem::setEnabled(bool e)
{
    enabled_ = e;
    menu_->itemChanged();
}

void MenuItem::setVisible(bool v)
{
    visible_ = v;
    menu_->itemChanged();
}

PopupMenu::PopupMenu(Control* parent, std::string name) : Control(parent, std::move(name), "menu")
{
}

PopupMenu::~PopupMenu() = default;

MenuItem* PopupMenu::add(std::string name, Text caption)
{
    items_.push_back(std::unique_ptr<MenuItem>(
        new MenuItem(this, std::move(name), std::move(caption), nextItemId())));
    changed();
    return items_.back().get();
}

MenuItem* PopupMenu::findItem(std::string_view name) const
{
    std::vector<const std::vector<std::unique_ptr<MenuItem>>*> stack{&items_};
    while (!stack.empty()) {
        auto* v = stack.back();
        stack.pop_back();
        for (auto& it : *v) {
            if (it->name_ == name || it->id_ == name)
                return it.get();
            stack.push_back(&it->items_);
        }
    }
    return nullptr;
}

void PopupMenu::describe(boost::json::object& p) const
{
    Control::describe(p);
    const bool ar = session().arabic();
    std::function<boost::json::array(const std::vector<std::unique_ptr<MenuItem>>&)> items =
        [&](const std::vector<std::unique_ptr<MenuItem>>& v) {
            boost::json::array a;
            for (auto& it : v) {
                boost::json::object o;
                o["id"] = it->id_;
                o["name"] = it->name_;
                o["caption"] = it->caption_.pick(ar);
                o["enabled"] = it->enabled_;
                o["visible"] = it->visible_;
                if (!it->items_.empty())
                    o["items"] = items(it->items_);
                a.push_back(std::move(o));
            }
            return a;
        };
    p["items"] = items(items_);
    p["events"] = boost::json::array{"menu"};
}

void PopupMenu::handleEvent(std::string_view type, const boost::json::object& args)
{
    if (type == "menu") {
        auto* v = args.if_contains("item");
        if (!v || !v->is_string())
            return;
        MenuItem* it = findItem(v->get_string());
        if (it && it->enabled_ && it->visible_)
            it->onClick(*this, *it);
    } else
        Control::handleEvent(type, args);
}

} // namespace platform::web
