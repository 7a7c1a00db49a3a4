#pragma once
#include "platform/web/Control.h"

namespace platform::web {

class ProgressBar : public Control {
public:
    ProgressBar(Control* parent, std::string name);
    void setRange(int min, int max);
    void setPosition(int pos); // clamped to the range
    int position() const { return position_; }
    int min() const { return min_; }
    int max() const { return max_; }
    void describe(boost::json::object& props) const override;

private:
    int min_ = 0, max_ = 100, position_ = 0;
};

} // namespace platform::web
