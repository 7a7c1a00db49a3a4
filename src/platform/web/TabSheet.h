#pragma once
// One page of a PageControl.
#include "platform/web/Control.h"

namespace platform::web {

class PageControl;

class TabSheet : public Control {
public:
    TabSheet(PageControl* parent, std::string name, Text caption = {});
    PageControl* pageControl() const;
    int pageIndex() const;
};

} // namespace platform::web
