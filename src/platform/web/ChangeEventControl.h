#pragma once
// A control whose value the user changes in the browser: the page posts "change" with the new
// value (while onChange is set), the control takes it through applyClientValue, then onChange
// fires.
#include "platform/web/Control.h"

namespace platform::web {

class ChangeEventControl : public Control {
public:
    NotifyEvent onChange;

    void handleEvent(std::string_view type, const boost::json::object& args) override;

protected:
    using Control::Control;
    void listenedEvents(std::vector<std::string_view>& out) const override;
};

} // namespace platform::web
