/*
 * Reports whether a bar type name maps to a nonzero symbology number.
 */
#include "platform/report/BarcodeView.h"

#include "platform/report/detail/Symbols.h"

namespace platform::report {

bool BarcodeView::knownBarType(const std::string& type)
{
    return detail::zintSymbology(type) != 0;
}

} // namespace platform::report
