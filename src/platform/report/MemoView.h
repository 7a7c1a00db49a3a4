#pragma once
// A text object. Its text mixes fixed text with expressions in square brackets:
// "Total: [SUM(db.\"Days\")]", "[RepTitle]", "Page [Page#] of [TotalPages#]".
#include "platform/report/ReportComponent.h"

namespace platform::report {

enum class HAlign { Left, Right, Center, Justify };
enum class VAlign { Top, Center, Bottom };

struct Font {
    std::string family = "DejaVu Sans";
    double size = 10; // points
    bool bold = false, italic = false, underline = false;
    Color color = Color::black();
};

// The lines drawn around an object.
struct Frame {
    bool left = false, right = false, top = false, bottom = false;
    Color color = Color::black();
    double width = 1; // pixels
};

class MemoView : public ComponentOf<MemoView> {
public:
    MemoView() : ComponentOf(ComponentKind::Memo) {}

    const std::string& text() const { return text_; }
    void setText(std::string v) { text_ = std::move(v); }

    Font& font() { return font_; }
    const Font& font() const { return font_; }
    Frame& frame() { return frame_; }
    const Frame& frame() const { return frame_; }
    Color fill() const { return fill_; }
    void setFill(Color c) { fill_ = c; }

    // With the right-to-left flag set, left and right alignment are mirrored: "left" is the
    // start of a right-to-left line, that is its right edge.
    HAlign hAlign() const { return hAlign_; }
    void setHAlign(HAlign v) { hAlign_ = v; }
    VAlign vAlign() const { return vAlign_; }
    void setVAlign(VAlign v) { vAlign_ = v; }

    // Space between the frame and the text, left/right and top/bottom, in pixels.
    double gapX() const { return gapX_; }
    void setGapX(double v) { gapX_ = v; }
    double gapY() const { return gapY_; }
    void setGapY(double v) { gapY_ = v; }

    // Right-to-left reading: mirrors the alignment (see hAlign) and lays out right to left the
    // lines that hold no letter (numbers, dates). A line with letters always reads in the
    // direction of its first letter: an Arabic line right to left, a Latin one left to right.
    bool rightToLeft() const { return rightToLeft_; }
    void setRightToLeft(bool v) { rightToLeft_ = v; }

    bool wordWrap() const { return wordWrap_; }
    void setWordWrap(bool v) { wordWrap_ = v; }

    // printf-style format for number values of expressions ("%.2f"); empty prints numbers in
    // their shortest form.
    const std::string& format() const { return format_; }
    void setFormat(std::string v) { format_ = std::move(v); }

private:
    std::string text_;
    Font font_;
    Frame frame_;
    Color fill_ = Color::transparent();
    HAlign hAlign_ = HAlign::Left;
    VAlign vAlign_ = VAlign::Top;
    double gapX_ = 2, gapY_ = 1;
    bool rightToLeft_ = false;
    bool wordWrap_ = true;
    std::string format_;
};

} // namespace platform::report
