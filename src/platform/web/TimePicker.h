#pragma once
#include "platform/web/Control.h"

namespace platform::web {

// A time-of-day field; the time is hour*100 + minute, unset when empty.
class TimePicker : public Control {
public:
    TimePicker(Control* parent, std::string name);

    bool isEmpty() const { return time_ < 0; }
    int time() const { return time_ < 0 ? 0 : time_; }
    void setTime(int hhmm); // std::invalid_argument outside 00:00..23:59
    void clear();

    NotifyEvent onChange;

    void describe(boost::json::object& props) const override;
    void handleEvent(std::string_view type, const boost::json::object& args) override;
    void applyClientValue(const boost::json::value& v) override;

protected:
    void listenedEvents(std::vector<std::string_view>& out) const override;

private:
    int time_ = -1;
};

} // namespace platform::web
