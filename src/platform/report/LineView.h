#pragma once
// A straight line from (left, top) to (left + width, top + height): a zero height draws a
// horizontal line, a zero width a vertical one.
#include "platform/report/ReportComponent.h"

namespace platform::report {

class LineView : public ComponentOf<LineView> {
public:
    LineView() : ComponentOf(ComponentKind::Line) {}

    Color color() const { return color_; }
    void setColor(Color c) { color_ = c; }
    double lineWidth() const { return lineWidth_; }
    void setLineWidth(double v) { lineWidth_ = v; }

private:
    Color color_ = Color::black();
    double lineWidth_ = 1;
};

} // namespace platform::report
