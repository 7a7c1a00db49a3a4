/*
 * Converts band types to and from their template element names through one table indexed by the
 * enum value.
 */
#include "platform/report/Band.h"

#include <iterator>

namespace platform::report {

namespace {
// Must list the names in BandType's declaration order, since an enum value is used directly as the
// index.
const char* const kNames[] = {"reportTitle", "pageHeader", "header",  "groupHeader", "masterData",
                              "groupFooter", "footer",     "summary", "pageFooter"};
}

const char* bandTypeName(BandType type)
{
    return kNames[static_cast<int>(type)];
}

// Matching is case-sensitive; an unknown name leaves `out` unchanged.
bool bandTypeFromName(const std::string& name, BandType& out)
{
    for (std::size_t i = 0; i < std::size(kNames); ++i)
        if (name == kNames[i]) {
            out = static_cast<BandType>(i);
            return true;
        }
    return false;
}

} // namespace platform::report
