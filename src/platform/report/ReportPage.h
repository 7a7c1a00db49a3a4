#pragma once
// A page of a template. The first page of every report is its data page (dataset and variable
// declarations, no bands); the pages after it are printed in order, each with its own paper size
// and margins. A printed page's bands are as wide as the space between its margins.
#include "platform/report/ReportComponent.h"

namespace platform::report {

class ReportPage : public ComponentOf<ReportPage> {
public:
    explicit ReportPage(bool dataPage = false)
        : ComponentOf(dataPage ? ComponentKind::DataPage : ComponentKind::Page)
    {
        updateBandWidths();
    }

    bool isDataPage() const { return kind() == ComponentKind::DataPage; }

    // Paper and margins in millimetres; A4 with 10 mm margins by default.
    double paperWidth() const { return paperWidth_; }
    double paperHeight() const { return paperHeight_; }
    void setPaperSize(double widthMm, double heightMm)
    {
        paperWidth_ = widthMm;
        paperHeight_ = heightMm;
        updateBandWidths();
    }
    double marginLeft() const { return margins_[0]; }
    double marginTop() const { return margins_[1]; }
    double marginRight() const { return margins_[2]; }
    double marginBottom() const { return margins_[3]; }
    void setMargins(double left, double top, double right, double bottom)
    {
        margins_[0] = left;
        margins_[1] = top;
        margins_[2] = right;
        margins_[3] = bottom;
        updateBandWidths();
    }

    // Space between the margins, in template pixels.
    double printableWidth() const { return (paperWidth_ - margins_[0] - margins_[2]) * kPxPerMm; }
    double printableHeight() const { return (paperHeight_ - margins_[1] - margins_[3]) * kPxPerMm; }

    // Gives the page and each of its bands the printable width (called after changes of paper
    // or margins, and after bands are added).
    void updateBandWidths();

private:
    double paperWidth_ = 210, paperHeight_ = 297;
    double margins_[4] = {10, 10, 10, 10};
};

} // namespace platform::report
