#pragma once
// A container whose children are aligned (top, bottom, left, right, client) or placed.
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

} // namespace platform::web

// The other containers come with it.
#include "platform/web/GroupBox.h"
#include "platform/web/ScrollBox.h"
