#pragma once
#include "platform/web/ChangeEventControl.h"

namespace platform::web {

// A time-of-day field; the time is hour*100 + minute, unset when empty.
class TimePicker : public ChangeEventControl {
public:
    TimePicker(Control* parent, std::string name);

    bool isEmpty() const { return time_ < 0; }
    int time() const { return time_ < 0 ? 0 : time_; }
    void setTime(int hhmm); // std::invalid_argument outside 00:00..23:59
    void clear();

    void describe(boost::json::object& props) const override;
    void applyClientValue(const boost::json::value& v) override;

private:
    int time_ = -1;
};

} // namespace platform::web
