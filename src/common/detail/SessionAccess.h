#pragma once
// What decoration and the dialogs read from the session module, kept in one place.
namespace platform::web {
class Session;
}

namespace common::detail {

// The session has its application module (decoration does nothing before it exists).
bool hasSessionModule(platform::web::Session& s);
// The session's language flag LangRTL: true = Arabic, right to left.
bool sessionRTL(platform::web::Session& s);
// The logged-in user's id; 0 when nobody is logged in (or there is no module).
int loggedInUserId(platform::web::Session& s);

} // namespace common::detail
