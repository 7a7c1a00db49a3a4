/*
 * Declares a two-state check box: checked and read-only state, an onChange notification for
 * toggles from the browser, and overrides that describe it, apply the browser's value and list the
 * "change" event.
 */
#pragma once
#include "platform/web/Control.h"

namespace platform::web {

class CheckBox : public Control {
public:
    CheckBox(Control* parent, std::string name, Text caption = {});
    bool checked() const { return checked_; }
    void setChecked(bool c); // does not fire onChange
    void setReadOnly(bool r);

    NotifyEvent onChange;

    void describe(boost::json::object& props) const override;
    void handleEvent(std::string_view type, const boost::json::object& args) override;
    void applyClientValue(const boost::json::value& v) override;

protected:
    void listenedEvents(std::vector<std::string_view>& out) const override;

private:
    bool checked_ = false, readOnly_ = false;
};

} // namespace platform::web
