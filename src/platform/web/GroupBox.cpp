#include "platform/web/GroupBox.h"

namespace platform::web {

GroupBox::GroupBox(Control* parent, std::string name, Text caption)
    : Panel(parent, std::move(name), "group")
{
    setCaption(caption);
}

} // namespace platform::web
