#include "platform/web/SpeedButton.h"

namespace platform::web {

SpeedButton::SpeedButton(Control* parent, std::string name, Text caption)
    : Button(parent, std::move(name), std::move(caption), true)
{
}

} // namespace platform::web
