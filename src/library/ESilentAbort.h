#pragma once
// The silent abort: ends the current event handler without any message. It is the web
// platform's own abort, so the event dispatcher swallows it; every other exception becomes
// an error box.
#include "platform/web/Dialogs.h"

using ESilentAbort = platform::web::SilentAbort;

// Ends the current operation silently.
[[noreturn]] inline void SilentAbort()
{
    throw ESilentAbort();
}
