#pragma once
// A push button. A button with a modal result closes its modal form with that result when
// clicked (after its onClick).
#include "platform/web/Control.h"

namespace platform::web {

class Button : public Control {
public:
    Button(Control* parent, std::string name, Text caption = {});
    ~Button() override;

    // Glyph: an image URL under /web/ or a name the renderer knows.
    void setGlyph(std::string glyph);
    // Default: Enter on the form presses it; cancel: Escape does.
    void setDefault(bool d);
    void setCancel(bool c);
    void setFlat(bool f);
    void setModalResult(int r) { modalResult_ = r; }
    int modalResult() const { return modalResult_; }

    // What a click does: onClick, then the modal result.
    void click();

    void describe(boost::json::object& props) const override;
    void handleEvent(std::string_view type, const boost::json::object& args) override;

protected:
    Button(Control* parent, std::string name, Text caption, bool flat);
    void listenedEvents(std::vector<std::string_view>& out) const override;

private:
    std::string glyph_;
    bool default_ = false, cancel_ = false, flat_ = false;
    int modalResult_ = 0;
};

} // namespace platform::web

// Tool-bar buttons come with it.
#include "platform/web/SpeedButton.h"
