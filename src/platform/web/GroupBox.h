#pragma once
// A captioned panel.
#include "platform/web/Panel.h"

namespace platform::web {

class GroupBox : public Panel {
public:
    GroupBox(Control* parent, std::string name, Text caption = {});
};

} // namespace platform::web
