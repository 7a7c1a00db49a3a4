#pragma once
// A bar of buttons (usually SpeedButtons), aligned to the top by default.
#include "platform/web/Control.h"

namespace platform::web {

class ToolBar : public Control {
public:
    ToolBar(Control* parent, std::string name);
};

} // namespace platform::web
