#include "database/TDBUpgrade.h"

#include "platform/db/Connection.h"
#include "platform/web/ProgressBar.h"
#include "platform/web/Session.h"

#include <stdexcept>

using platform::web::Session;

TDBUpgrade::TDBUpgrade(Session& session) : Form(session, "DBUpgrade"), Fx("Fx", "DBUpgrade")
{
    setCaption("DBUpgrade", "DBUpgrade");
    Prog = new platform::web::ProgressBar(this, "Prog");
    Prog->setAlign(platform::web::Align::Client);
    Fx.ISintraweb = true;
    Fx.IsArabic = session.arabic();
    Fx.LoadItems({
        {1, "تم تحديث البرنامج الى الاصدار :", "Program upgrade completed to Version:"},
        {2, "فشل فى التحديث.", "Upgrade Fail."},
    });
}

SchemaUpgrader::Outcome TDBUpgrade::RunUpgrade()
{
    if (!DBConn)
        throw std::logic_error("TDBUpgrade: no connection");
    SchemaUpgrader upgrader(*DBConn);
    const auto from = upgrader.storedVersion();
    const auto parsed = from ? SchemaUpgrader::parseVersion(*from) : std::nullopt;
    const auto target = SchemaUpgrader::parseVersion(SchemaUpgrader::CurrentVersion);
    if (parsed && parsed->size() == 3 && target)
        Prog->setRange((*parsed)[2], (*target)[2]);
    upgrader.onStep = [this](const std::string& version) {
        if (const auto v = SchemaUpgrader::parseVersion(version); v && v->size() == 3)
            Prog->setPosition((*v)[2]);
    };
    const bool arabic = session().arabic();
    try {
        const auto outcome = upgrader.run();
        close();
        return outcome;
    } catch (const TUpgradeError& e) {
        close();
        throw TUpgradeError(e.arabic(), e.english(), e.version(), arabic);
    }
}

SchemaUpgrader::Outcome UpgradeDatabase(platform::db::Connection& Conn)
{
    Session& session = Session::current();
    {
        // Most connects find the current version: no form for them.
        SchemaUpgrader probe(Conn);
        if (const auto v = probe.storedVersion(); v && *v == SchemaUpgrader::CurrentVersion) {
            probe.hashEmployeePasswords();
            return {*v, *v, 0};
        }
    }
    auto* form = session.create<TDBUpgrade>();
    form->DBConn = &Conn;
    form->show();
    return form->RunUpgrade();
}
