#pragma once
// A browser timer: the page posts one `timer` event per tick while it is enabled.
#include "platform/web/Control.h"

namespace platform::web {

class Timer : public Control {
public:
    Timer(Control* parent, std::string name, int intervalMs = 1000, bool enabled = true);

    int interval() const { return interval_; }
    void setInterval(int ms);
    bool running() const { return running_; }
    void setRunning(bool on);
    void start() { setRunning(true); }
    void stop() { setRunning(false); }

    NotifyEvent onTimer;

    void handleEvent(std::string_view type, const boost::json::object& args) override;
    void emitExtraOps(boost::json::array& ops) override;

protected:
    void listenedEvents(std::vector<std::string_view>& out) const override;

private:
    int interval_;
    bool running_;
};

} // namespace platform::web
