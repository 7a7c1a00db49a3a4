#include "common/detail/SessionAccess.h"

#include "platform/web/Session.h"
#include "session/SessionContext.h"

namespace common::detail {

namespace {
SessionContext* moduleOf(platform::web::Session& s)
{
    return dynamic_cast<SessionContext*>(s.module());
}
} // namespace

bool hasSessionModule(platform::web::Session& s)
{
    return moduleOf(s) != nullptr;
}

bool sessionRTL(platform::web::Session& s)
{
    auto* m = moduleOf(s);
    return m ? m->LangRTL : s.arabic();
}

int loggedInUserId(platform::web::Session& s)
{
    auto* m = moduleOf(s);
    return m ? m->LoginUserInfo.User_id : 0;
}

} // namespace common::detail
