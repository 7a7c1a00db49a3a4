#pragma once
// Tab pages: a PageControl holds TabSheets; the active page is an index among the visible
// and invisible sheets in creation order.
#include "platform/web/Control.h"

namespace platform::web {

class TabSheet;

class PageControl : public Control {
public:
    PageControl(Control* parent, std::string name);

    TabSheet* addPage(std::string name, Text caption);
    std::vector<TabSheet*> pages() const;
    int activePageIndex() const { return active_; }
    TabSheet* activePage() const;
    void setActivePageIndex(int i); // does not fire onChange
    void setActivePage(TabSheet* p);

    NotifyEvent onChange;

    void describe(boost::json::object& props) const override;
    void handleEvent(std::string_view type, const boost::json::object& args) override;
    void applyClientValue(const boost::json::value& v) override;

protected:
    void listenedEvents(std::vector<std::string_view>& out) const override;

private:
    int active_ = 0;
};

} // namespace platform::web

#include "platform/web/TabSheet.h"
