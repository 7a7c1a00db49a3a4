#include "platform/web/Timer.h"

#include <boost/json.hpp>

namespace platform::web {

Timer::Timer(Control* parent, std::string name, int intervalMs, bool enabled)
    : Control(parent, std::move(name), "timer"), interval_(intervalMs), running_(enabled)
{
    extraOpsChanged();
}

void Timer::setInterval(int ms)
{
    if (ms != interval_) {
        interval_ = ms;
        extraOpsChanged();
    }
}

void Timer::setRunning(bool on)
{
    if (on != running_) {
        running_ = on;
        extraOpsChanged();
    }
}

void Timer::listenedEvents(std::vector<std::string_view>& out) const
{
    Control::listenedEvents(out);
    out.push_back("timer");
}

void Timer::emitExtraOps(boost::json::array& ops)
{
    boost::json::object op;
    op["op"] = "timer";
    op["id"] = id();
    op["interval"] = interval_;
    op["enabled"] = running_ && interval_ > 0;
    ops.push_back(std::move(op));
}

void Timer::handleEvent(std::string_view type, const boost::json::object& args)
{
    if (type == "timer") {
        // A tick that crossed a stop in flight is dropped.
        if (running_)
            onTimer(*this);
    } else
        Control::handleEvent(type, args);
}

} // namespace platform::web
