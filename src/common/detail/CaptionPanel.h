#pragma once
// A panel that shows its caption (the renderer draws panels without one): title bars of the
// dialogs and the calendar's date bar.
#include "platform/web/Label.h"
#include "platform/web/Panel.h"

namespace common::detail {

class CaptionPanel : public platform::web::Panel {
public:
    CaptionPanel(platform::web::Control* parent, std::string name, platform::web::Text caption = {})
        : Panel(parent, std::move(name)), label_(new platform::web::Label(this, {}))
    {
        label_->setAlign(platform::web::Align::Client);
        setText(std::move(caption));
    }
    void setText(platform::web::Text t)
    {
        label_->setCaption(t);
        setCaption(t);
    }
    platform::web::Label* label() const { return label_; }

private:
    platform::web::Label* label_;
};

} // namespace common::detail
