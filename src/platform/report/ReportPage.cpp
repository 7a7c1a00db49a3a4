#include "platform/report/ReportPage.h"

namespace platform::report {

void ReportPage::updateBandWidths()
{
    setWidth(printableWidth());
    setHeight(printableHeight());
    for (auto& band : objects()) {
        band->setLeft(0);
        band->setWidth(printableWidth());
    }
}

} // namespace platform::report
