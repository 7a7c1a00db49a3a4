#pragma once
// The session connection's class. The library defines Tx11AdoConnection over the platform
// connection; until that header is part of the tree a minimal stand-in of the same name
// serves, offering only the platform connection and the kept error text.
#if __has_include("library/Tx11AdoConnection.h")
#include "library/Tx11AdoConnection.h"
#else
#include "platform/db/Connection.h"

#include <string>

class Tx11AdoConnection : public platform::db::Connection {
public:
    Tx11AdoConnection() = default;
    std::string ErrorMessage;
};
#endif
