#pragma once
// A bar chart of sums by category: for every row of `dataset`, `value` is added to the bar of
// `category` (both expressions without brackets, e.g. db."Completed_UserName" and
// db."Actual_Days"). Bars keep the order in which their categories first appear.
#include "platform/report/ReportComponent.h"

#include <utility>

namespace platform::report {

class ChartView : public ComponentOf<ChartView> {
public:
    ChartView() : ComponentOf(ComponentKind::Chart) {}

    const std::string& dataset() const { return dataset_; }
    void setDataset(std::string v) { dataset_ = std::move(v); }
    const std::string& category() const { return category_; }
    void setCategory(std::string v) { category_ = std::move(v); }
    const std::string& value() const { return value_; }
    void setValue(std::string v) { value_ = std::move(v); }

    Color barColor() const { return barColor_; }
    void setBarColor(Color c) { barColor_ = c; }
    double fontSize() const { return fontSize_; } // points, for the labels
    void setFontSize(double v) { fontSize_ = v; }

    // The bars, filled while the report is prepared.
    using Series = std::vector<std::pair<std::string, double>>;
    const Series& series() const { return series_; }
    void setSeries(Series s) { series_ = std::move(s); }

private:
    std::string dataset_, category_, value_;
    Color barColor_ = Color::rgb(0x3B, 0x6E, 0xA8);
    double fontSize_ = 8;
    Series series_;
};

} // namespace platform::report
