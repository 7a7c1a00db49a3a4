#pragma once
// A QR code symbol (libqrencode), drawn as vectors. Its text is `text` (with expressions) or,
// when bound, the field `dataField` of `dataset` in the current row. Like the screen object it
// stands in for, the object takes the symbol's size: (modules + 2 * margin) * pixelSize pixels
// square, from its left/top corner. An empty text draws nothing and keeps the object's size.
#include "platform/report/ReportComponent.h"

namespace platform::report {

class RowSource;

enum class QrErrorCorrection { Low = 0, Medium = 1, Quartile = 2, High = 3 };

class QrCodeView : public ComponentOf<QrCodeView> {
public:
    static constexpr const char* kDefaultDescription = "QR code";

    QrCodeView() : ComponentOf(ComponentKind::QrCode) { setDescription(kDefaultDescription); }

    const std::string& text() const { return text_; }
    void setText(std::string v) { text_ = std::move(v); }
    const std::string& dataset() const { return dataset_; }
    void setDataset(std::string v) { dataset_ = std::move(v); }
    const std::string& dataField() const { return dataField_; }
    void setDataField(std::string v) { dataField_ = std::move(v); }

    int margin() const { return margin_; } // in modules
    void setMargin(int v) { margin_ = v; }
    int pixelSize() const { return pixelSize_; } // pixels per module
    void setPixelSize(int v) { pixelSize_ = v; }
    QrErrorCorrection level() const { return level_; }
    void setLevel(QrErrorCorrection v) { level_ = v; }
    Color color() const { return color_; }
    void setColor(Color c) { color_ = c; }

    // Sets the text from the current row: the fields named in the description (separated by
    // "|"), as texts, joined by the hint; empty parts add no separator. When the description
    // names a field the row does not have, the text is left as it is and false is returned.
    bool fillFromFields(const RowSource& row);

private:
    std::string text_, dataset_, dataField_;
    int margin_ = 4, pixelSize_ = 3;
    QrErrorCorrection level_ = QrErrorCorrection::Low;
    Color color_ = Color::black();
};

} // namespace platform::report
