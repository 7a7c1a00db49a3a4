#include "platform/web/ToolBar.h"

namespace platform::web {

ToolBar::ToolBar(Control* parent, std::string name) : Control(parent, std::move(name), "toolbar")
{
    setAlign(Align::Top);
}

} // namespace platform::web
