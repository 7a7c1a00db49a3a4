#pragma once
// The upgrade form: shown while the schema upgrade chain brings the session's database to the
// program's version, freed as soon as the check is done. The chain itself is SchemaUpgrader.
#include "library/Tx60MsgHolder.h"
#include "platform/web/Form.h"
#include "database/SchemaUpgrader.h"

namespace platform::db {
class Connection;
}
namespace platform::web {
class ProgressBar;
}

class TDBUpgrade : public platform::web::Form {
public:
    explicit TDBUpgrade(platform::web::Session& session);

    platform::web::ProgressBar* Prog = nullptr;
    // 1 "Program upgrade completed to Version:", 2 "Upgrade Fail."
    Tx60MsgHolder Fx;
    platform::db::Connection* DBConn = nullptr;

    // Runs the chain on DBConn and closes the form. A refusal or a failed step closes the form
    // and throws TUpgradeError with what() in the session's language.
    SchemaUpgrader::Outcome RunUpgrade();
};

// Checks the connection's schema version and upgrades it when it is older than the program's.
// Must run inside a session's event. The form is shown only while steps run.
SchemaUpgrader::Outcome UpgradeDatabase(platform::db::Connection& Conn);
