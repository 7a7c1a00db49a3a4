#pragma once
// A popup (context) menu attached to controls with Control::setPopupMenu; its items may nest.
#include "platform/web/Control.h"

#include <memory>
#include <vector>

namespace platform::web {

class PopupMenu;

class MenuItem {
public:
    MenuItem* add(std::string name, Text caption);
    const std::string& name() const { return name_; }
    void setCaption(Text t);
    void setEnabled(bool e);
    void setVisible(bool v);
    bool enabled() const { return enabled_; }
    bool visible() const { return visible_; }
    const std::vector<std::unique_ptr<MenuItem>>& items() const { return items_; }

    Event<MenuItem&> onClick;

private:
    friend class PopupMenu;
    MenuItem(PopupMenu* menu, std::string name, Text caption, std::string id);
    PopupMenu* menu_;
    std::string name_, id_;
    Text caption_;
    bool enabled_ = true, visible_ = true;
    std::vector<std::unique_ptr<MenuItem>> items_;
};

class PopupMenu : public Control {
public:
    PopupMenu(Control* parent, std::string name);
    ~PopupMenu() override;
    MenuItem* add(std::string name, Text caption);
    MenuItem* findItem(std::string_view name) const;
    const std::vector<std::unique_ptr<MenuItem>>& items() const { return items_; }

    void describe(boost::json::object& props) const override;
    void handleEvent(std::string_view type, const boost::json::object& args) override;

private:
    friend class MenuItem;
    std::string nextItemId() { return "m" + std::to_string(++nextItem_); }
    void itemChanged() { changed(); }
    std::vector<std::unique_ptr<MenuItem>> items_;
    int nextItem_ = 0;
};

} // namespace platform::web
