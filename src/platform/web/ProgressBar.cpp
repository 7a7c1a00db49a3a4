#include "platform/web/ProgressBar.h"

#include <boost/json.hpp>

#include <algorithm>

namespace platform::web {

ProgressBar::ProgressBar(Control* parent, std::string name)
    : Control(parent, std::move(name), "progress")
{
}

void ProgressBar::setRange(int min, int max)
{
    if (max < min)
        std::swap(min, max);
    min_ = min;
    max_ = max;
    position_ = std::clamp(position_, min_, max_);
    changed();
}

void ProgressBar::setPosition(int pos)
{
    pos = std::clamp(pos, min_, max_);
    if (pos != position_) {
        position_ = pos;
        changed();
    }
}

void ProgressBar::describe(boost::json::object& p) const
{
    Control::describe(p);
    p["min"] = min_;
    p["max"] = max_;
    p["position"] = position_;
}

} // namespace platform::web
