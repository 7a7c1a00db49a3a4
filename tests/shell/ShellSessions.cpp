// The shell's test program drives the harnesses' sessions with the shell's session module.
#include "common/SessionFactory.h"
#include "shell/TUniMainModule.h"

namespace {

const bool shellSessions = [] {
    sessiontest::makeSessionContext = [](platform::web::Session& s) -> SessionContext& {
        return CreateSessionModule(s);
    };
    return true;
}();

} // namespace
