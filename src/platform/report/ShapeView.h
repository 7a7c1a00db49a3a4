#pragma once
// A rectangle, outlined and/or filled.
#include "platform/report/ReportComponent.h"

namespace platform::report {

class ShapeView : public ComponentOf<ShapeView> {
public:
    ShapeView() : ComponentOf(ComponentKind::Shape) {}

    Color color() const { return color_; } // outline; none draws no outline
    void setColor(Color c) { color_ = c; }
    Color fill() const { return fill_; }
    void setFill(Color c) { fill_ = c; }
    double lineWidth() const { return lineWidth_; }
    void setLineWidth(double v) { lineWidth_ = v; }

private:
    Color color_ = Color::black();
    Color fill_ = Color::transparent();
    double lineWidth_ = 1;
};

} // namespace platform::report
