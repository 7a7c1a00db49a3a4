#pragma once
// The session connection's class, for files that reach it through CurrentSession().Conn.
#include "library/Tx11AdoConnection.h"
