#pragma once
// How an exception is told to a user and written to the log, the same at every boundary that
// ends its travel (the web event dispatcher, the services that answer False with a last-error
// text). A user sees a UserError's own message; a data-layer error a text for its kind; any
// other exception a general text. Statements, engine messages and C++ names go to the log only.
#include <exception>
#include <string>

namespace platform::db {

// The text for the user, in Arabic or English.
std::string userText(const std::exception& e, bool arabic);
// The text for the user of an exception that is no std::exception.
std::string unknownErrorText(bool arabic);

// One log line's worth: the exception's class and message; for a data-layer error also its
// engine code and the statement that failed.
std::string logText(const std::exception& e);

// True for an error whose message is meant for users as it stands (a UserError).
bool isUserError(const std::exception& e);

} // namespace platform::db
