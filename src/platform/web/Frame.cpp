#include "platform/web/Frame.h"

namespace platform::web {

Frame::Frame(Control* parent, std::string name) : Control(parent, std::move(name), "frame")
{
    makeNameScope();
}

} // namespace platform::web
