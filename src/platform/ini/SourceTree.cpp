#include "platform/ini/SourceTree.h"

// QM_SOURCE_DIR is defined for this file alone, so that every other compile result stays the
// same whichever folder the tree was cloned into (and the compile cache is shared).
namespace platform {

std::filesystem::path sourceTreePath()
{
    return std::filesystem::path(QM_SOURCE_DIR);
}

} // namespace platform
