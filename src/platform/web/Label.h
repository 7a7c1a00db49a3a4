#pragma once
#include "platform/web/Control.h"

namespace platform::web {

enum class TextAlign { Left, Center, Right };

class Label : public Control {
public:
    Label(Control* parent, std::string name, Text caption = {});
    void setAlignment(TextAlign a);
    void setWordWrap(bool w);
    void describe(boost::json::object& props) const override;

private:
    TextAlign alignment_ = TextAlign::Left;
    bool wordWrap_ = false;
};

} // namespace platform::web
