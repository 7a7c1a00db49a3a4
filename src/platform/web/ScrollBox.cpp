#include "platform/web/ScrollBox.h"

namespace platform::web {

ScrollBox::ScrollBox(Control* parent, std::string name) : Panel(parent, std::move(name), "scroll")
{
}

} // namespace platform::web
