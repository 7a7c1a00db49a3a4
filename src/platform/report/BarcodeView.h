#pragma once
// A one-dimensional barcode drawn as vectors (Zint). The bars fill the object's width, quiet
// zones included; the human-readable text goes under the bars when showText is on.
#include "platform/report/ReportComponent.h"

namespace platform::report {

class BarcodeView : public ComponentOf<BarcodeView> {
public:
    BarcodeView() : ComponentOf(ComponentKind::Barcode) {}

    // "code128" (default), "code39", "code93", "ean8", "ean13", "upca", "itf" (interleaved 2 of
    // 5), "codabar".
    const std::string& barType() const { return barType_; }
    void setBarType(std::string v) { barType_ = std::move(v); }
    static bool knownBarType(const std::string& type);

    // The text to encode, with expressions: "[DocSerial]".
    const std::string& text() const { return text_; }
    void setText(std::string v) { text_ = std::move(v); }

    bool showText() const { return showText_; }
    void setShowText(bool v) { showText_ = v; }
    Color color() const { return color_; }
    void setColor(Color c) { color_ = c; }

private:
    std::string barType_ = "code128";
    std::string text_;
    bool showText_ = true;
    Color color_ = Color::black();
};

} // namespace platform::report
