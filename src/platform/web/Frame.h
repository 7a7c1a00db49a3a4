#pragma once
#include "platform/web/Control.h"

namespace platform::web {

// A frame: a reusable group of controls with its own name scope, hosted in a form, a tab
// page or a panel.
class Frame : public Control {
public:
    Frame(Control* parent, std::string name);
};

} // namespace platform::web
