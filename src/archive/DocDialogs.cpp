#include "archive/DocDialogs.h"

namespace archive {

DocDialogs& Dialogs()
{
    static DocDialogs table;
    return table;
}

} // namespace archive
