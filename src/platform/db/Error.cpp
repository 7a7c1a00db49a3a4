/*
 * Passes the message to the root error and keeps the kind, statement and engine code.
 */
#include "platform/db/Error.h"

namespace platform::db {

Error::Error(ErrorKind kind, const std::string& message, std::string sql, std::string code)
    : platform::Error(message), kind_(kind), sql_(std::move(sql)), code_(std::move(code))
{
}

} // namespace platform::db
