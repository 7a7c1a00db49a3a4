#pragma once
// A panel whose children sit at absolute positions and scroll when they overflow.
#include "platform/web/Panel.h"

namespace platform::web {

class ScrollBox : public Panel {
public:
    ScrollBox(Control* parent, std::string name);
    // Both scroll positions back to the start edge (the right one in a right-to-left box).
    // Only the browser knows where the user scrolled to, so each call is sent as a new request.
    void scrollToStart();
    int scrollHomeCount() const { return scrollHome_; }
    void describe(boost::json::object& props) const override;

private:
    int scrollHome_ = 0;
};

} // namespace platform::web
