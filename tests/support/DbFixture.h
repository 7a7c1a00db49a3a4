#pragma once
// A fresh, empty database per test on each engine: a new SQLite file in a scratch folder, or a
// new uniquely named PostgreSQL database made on the QM_TEST_PG server and dropped afterwards.
// Without QM_TEST_PG the PostgreSQL instances fail; they never skip.
#include "platform/db/Connection.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

namespace testenv {

// One throwaway database; usable outside GoogleTest fixtures (benchmarks, other layers).
class TestDatabase {
public:
    // Throws std::runtime_error when the engine is PostgreSQL and QM_TEST_PG is unset.
    explicit TestDatabase(platform::db::Engine engine);
    ~TestDatabase();
    TestDatabase(const TestDatabase&) = delete;
    TestDatabase& operator=(const TestDatabase&) = delete;

    platform::db::Engine engine() const { return params_.engine; }
    const platform::db::ConnectionParams& params() const { return params_; }
    // A new open connection to the database.
    std::unique_ptr<platform::db::Connection> connect() const;

private:
    platform::db::ConnectionParams params_;
    std::optional<TempDir> dir_;
    std::string pgName_;
};

// Value-parameterised on the engine: TEST_P(MySuite, Case) { conn().execute(...); }
// then QM_DB_TEST_SUITE(MySuite); names end in /SQLite and /PostgreSQL.
class DbTest : public ::testing::TestWithParam<platform::db::Engine> {
protected:
    void SetUp() override;
    void TearDown() override;

    platform::db::Engine engine() const { return GetParam(); }
    bool isPostgres() const { return GetParam() == platform::db::Engine::PostgreSQL; }
    platform::db::Connection& conn() { return *conn_; }
    const TestDatabase& database() const { return *db_; }
    // Another open connection to the same database (a second session).
    std::unique_ptr<platform::db::Connection> connectAgain() const { return db_->connect(); }

private:
    std::unique_ptr<TestDatabase> db_;
    std::unique_ptr<platform::db::Connection> conn_;
};

std::string engineTestName(const ::testing::TestParamInfo<platform::db::Engine>& info);

} // namespace testenv

#define QM_DB_TEST_SUITE(Suite)                                                                    \
    INSTANTIATE_TEST_SUITE_P(                                                                      \
        Db, Suite,                                                                                 \
        ::testing::Values(::platform::db::Engine::SQLite, ::platform::db::Engine::PostgreSQL),     \
        ::testenv::engineTestName)
