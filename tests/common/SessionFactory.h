#pragma once
// How the test harnesses make a session's context. The lower layers' programs get a bare
// context; the shell's test program replaces it, at its start, with the shell's session module
// (tests/shell/ShellSessions.cpp), so the same harnesses drive the whole facade there.
#include "session/SessionContext.h"

namespace sessiontest {

// Constant-initialised, so a replacement made by another file's static initialiser holds.
inline SessionContext& (*makeSessionContext)(platform::web::Session&) = &CreateSessionContext;

} // namespace sessiontest
