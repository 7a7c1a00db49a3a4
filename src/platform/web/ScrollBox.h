#pragma once
// A panel whose children sit at absolute positions and scroll when they overflow.
#include "platform/web/Panel.h"

namespace platform::web {

class ScrollBox : public Panel {
public:
    ScrollBox(Control* parent, std::string name);
};

} // namespace platform::web
