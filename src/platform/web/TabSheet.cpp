#include "platform/web/TabSheet.h"

#include "platform/web/PageControl.h"

namespace platform::web {

TabSheet::TabSheet(PageControl* parent, std::string name, Text caption)
    : Control(parent, std::move(name), "page")
{
    setCaption(caption);
}

PageControl* TabSheet::pageControl() const
{
    return dynamic_cast<PageControl*>(parent());
}

int TabSheet::pageIndex() const
{
    auto all = pageControl()->pages();
    for (std::size_t i = 0; i < all.size(); ++i)
        if (all[i] == this)
            return static_cast<int>(i);
    return -1;
}

} // namespace platform::web
