/*
 * Gives each test a database of its own. For SQLite it is a file in a scratch folder; for
 * PostgreSQL, a uniquely named database is created through an admin connection on the pgConninfo
 * server and dropped in the destructor. DbTest::SetUp turns any failure to build or connect into a
 * test failure that names the engine.
 */
#include "support/DbFixture.h"

#include "platform/db/Error.h"

#include <stdexcept>

namespace testenv {

using platform::db::Connection;
using platform::db::ConnectionParams;
using platform::db::Engine;

TestDatabase::TestDatabase(Engine engine)
{
    if (engine == Engine::SQLite) {
        dir_.emplace("qmdb");
        params_ = ConnectionParams::sqlite(dir_->path() / "test.db");
        // Returning here leaves pgName_ empty, which is how the destructor knows there is no
        // server database to drop.
        return;
    }
    const std::string conninfo = pgConninfo();
    if (conninfo.empty())
        throw std::runtime_error("QM_TEST_PG is not set: no PostgreSQL server for this test");
    const ConnectionParams server = ConnectionParams::postgresFromConninfo(conninfo);
    pgName_ = uniqueName("qmtest");
    Connection admin(server);
    admin.open();
    admin.execute("CREATE DATABASE " + pgName_ + " ENCODING 'UTF8'");
    params_ = server.withDatabase(pgName_);
}

TestDatabase::~TestDatabase()
{
    if (pgName_.empty())
        return;
    try {
        const std::string conninfo = pgConninfo();
        Connection admin(ConnectionParams::postgresFromConninfo(conninfo));
        admin.open();
        // WITH (FORCE) drops the database even while sessions are still connected to it. Any error
        // is swallowed, because an exception escaping a destructor would terminate the run.
        admin.execute("DROP DATABASE IF EXISTS " + pgName_ + " WITH (FORCE)");
    } catch (const std::exception&) {
        // The server goes away with the test run anyway.
    }
}

std::unique_ptr<Connection> TestDatabase::connect() const
{
    auto c = std::make_unique<Connection>(params_);
    c->open();
    return c;
}

void DbTest::SetUp()
{
    try {
        db_ = std::make_unique<TestDatabase>(GetParam());
        conn_ = db_->connect();
    } catch (const std::exception& e) {
        // FAIL() only returns from SetUp, so conn_ may be left unset.
        FAIL() << "no test database on " << platform::db::engineName(GetParam()) << ": "
               << e.what();
    }
}

void DbTest::TearDown()
{
    // The connection is closed before the database it points at is dropped.
    conn_.reset();
    db_.reset();
}

std::string engineTestName(const ::testing::TestParamInfo<Engine>& info)
{
    return std::string(platform::db::engineName(info.param));
}

} // namespace testenv
