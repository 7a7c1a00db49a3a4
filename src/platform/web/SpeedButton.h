#pragma once
#include "platform/web/Button.h"

namespace platform::web {

// A flat tool-bar style button with a glyph.
class SpeedButton : public Button {
public:
    SpeedButton(Control* parent, std::string name, Text caption = {});
};

} // namespace platform::web
