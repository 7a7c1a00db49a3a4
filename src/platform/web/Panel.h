#pragma once
// Containers: a panel (children aligned), a group box (a captioned panel) and a scroll box
// (children placed absolutely, scrolling when they overflow).
#include "platform/web/Control.h"

namespace platform::web {

class Panel : public Control {
public:
    Panel(Control* parent, std::string name);
    void setBorder(bool b);
    void describe(boost::json::object& props) const override;

protected:
    Panel(Control* parent, std::string name, std::string_view kind);

private:
    bool border_ = false;
};

class GroupBox : public Panel {
public:
    GroupBox(Control* parent, std::string name, Text caption = {});
};

class ScrollBox : public Panel {
public:
    ScrollBox(Control* parent, std::string name);
};

} // namespace platform::web
