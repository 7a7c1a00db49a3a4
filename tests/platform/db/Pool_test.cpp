#include "platform/db/Pool.h"

#include "platform/db/Dataset.h"
#include "platform/db/Error.h"
#include "platform/db/Keys.h"
#include "platform/db/Transaction.h"
#include "support/DbFixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <set>
#include <thread>

using namespace platform::db;
using namespace std::chrono_literals;

namespace {

// A session's connection: pooled, with its own text for a borrow that waited too long.
class Session : public Connection {
public:
    Session(const ConnectionParams& params, const PoolOptions& options) : Connection(params)
    {
        usePool(options);
    }

protected:
    std::string poolTimeoutMessage() const override { return "busy, in the session's words"; }
};

class PoolTest : public testenv::DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        if (!HasFatalFailure())
            conn().execute("CREATE TABLE T (id INTEGER PRIMARY KEY, owner INTEGER)");
    }
    // A session on the test database; every session of one test shares the first one's pool.
    std::unique_ptr<Session> session(std::size_t size, std::chrono::milliseconds wait = 30s)
    {
        auto s = std::make_unique<Session>(database().params(), PoolOptions{size, wait});
        s->open();
        return s;
    }
    // Counted on the fixture's own connection, outside every pool.
    int committedRows(const std::string& where = "1=1")
    {
        return conn().scalar("SELECT COUNT(*) FROM T WHERE " + where).toInt();
    }
    std::int64_t backendPid(Connection& c) { return c.scalar("SELECT pg_backend_pid()").toInt64(); }
    // Ends a server connection as a restart would, and waits until it is gone.
    void terminate(std::int64_t pid)
    {
        conn().execute("SELECT pg_terminate_backend(?)", {pid});
        for (int i = 0; i < 500; ++i) {
            if (conn().scalar("SELECT COUNT(*) FROM pg_stat_activity WHERE pid = ?", {pid})
                    .toInt() == 0)
                return;
            std::this_thread::sleep_for(10ms);
        }
        FAIL() << "server connection " << pid << " did not end";
    }
};

TEST_P(PoolTest, TwoHundredSessionsShareFourConnections)
{
    constexpr int kSessions = 200, kRounds = 3;
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    std::vector<std::unique_ptr<Session>> sessions;
    for (int i = 0; i < kSessions; ++i)
        sessions.push_back(session(4, 120s));
    for (int i = 0; i < kSessions; ++i)
        threads.emplace_back([&, i] {
            Session& s = *sessions[i];
            try {
                for (int round = 0; round < kRounds; ++round) {
                    Transaction tx(s, TransactionMode::Immediate);
                    const Variant key = nextKey(s, "T", "id");
                    s.execute("INSERT INTO T (id, owner) VALUES (?, ?)", {key, i});
                    // Its own write is visible inside its transaction.
                    if (s.scalar("SELECT owner FROM T WHERE id = ?", {key}).toInt() != i)
                        ++failures;
                    tx.commit();
                    if (s.holdsConnection())
                        ++failures;
                }
                if (s.scalar("SELECT COUNT(*) FROM T WHERE owner = ?", {i}).toInt() != kRounds)
                    ++failures;
            } catch (const std::exception& e) {
                ADD_FAILURE() << "session " << i << ": " << e.what();
                ++failures;
            }
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(committedRows(), kSessions * kRounds);
    EXPECT_EQ(conn().scalar("SELECT MAX(id) FROM T").toInt(), kSessions * kRounds); // no gaps
    const Pool::Stats st = sessions[0]->pool()->stats();
    EXPECT_LE(st.peak, 4u);
    EXPECT_EQ(st.timeouts, 0u);
    EXPECT_EQ(st.dropped, 0u);
    if (!isPostgres()) { // every pooled file connection keeps the durable settings
        EXPECT_EQ(sessions[0]->scalar("PRAGMA journal_mode").toString(), "wal");
        EXPECT_EQ(sessions[0]->scalar("PRAGMA synchronous").toInt(), 2); // FULL
    }
}

TEST_P(PoolTest, ATransactionKeepsItsConnectionAndIdleSessionsHoldNone)
{
    auto a = session(2), b = session(2);
    EXPECT_FALSE(a->holdsConnection());
    {
        Dataset ds(a.get()); // rows are fetched at open: no cursor keeps a connection
        ds.setCommandText("SELECT * FROM T");
        ds.open();
        EXPECT_FALSE(a->holdsConnection());
    }
    Transaction tx(*a);
    a->execute("INSERT INTO T VALUES (1, 1)");
    EXPECT_TRUE(a->holdsConnection());
    const std::int64_t pid = isPostgres() ? backendPid(*a) : 0;
    for (int i = 0; i < 5; ++i) { // the other session's statements run beside it
        EXPECT_EQ(b->scalar("SELECT COUNT(*) FROM T").toInt(), 0);
        EXPECT_EQ(a->scalar("SELECT COUNT(*) FROM T").toInt(), 1);
    }
    if (isPostgres())
        EXPECT_EQ(backendPid(*a), pid);
    EXPECT_EQ(committedRows(), 0);
    tx.commit();
    EXPECT_FALSE(a->holdsConnection());
    EXPECT_EQ(b->scalar("SELECT COUNT(*) FROM T").toInt(), 1);
}

TEST_P(PoolTest, ABorrowThatWaitsTooLongFailsClearlyAndRunsNothing)
{
    auto a = session(1, 150ms), b = session(1, 150ms);
    {
        Transaction tx(*a);
        a->execute("INSERT INTO T VALUES (1, 1)");
        try {
            b->execute("INSERT INTO T VALUES (2, 2)");
            ADD_FAILURE() << "the borrow did not time out";
        } catch (const PoolTimeout& e) {
            EXPECT_EQ(e.kind(), ErrorKind::Busy);
            EXPECT_STREQ(e.what(), "busy, in the session's words");
            EXPECT_EQ(b->lastError(), "busy, in the session's words");
        }
        EXPECT_FALSE(b->holdsConnection());
        tx.commit();
    }
    // A borrow that finds the connection back in time waits for it and runs.
    Transaction tx(*a);
    std::thread late([&] {
        std::this_thread::sleep_for(30ms);
        tx.commit();
    });
    EXPECT_NO_THROW(b->execute("INSERT INTO T VALUES (3, 2)"));
    late.join();
    EXPECT_EQ(committedRows(), 2);
    const Pool::Stats st = a->pool()->stats();
    EXPECT_EQ(st.timeouts, 1u);
    EXPECT_EQ(st.waits, 2u);
}

TEST_P(PoolTest, AnAbandonedTransactionNeverReachesTheNextBorrower)
{
    // Each case leaves session a's transaction unfinished in its own way; the only pooled
    // connection must then serve session b outside any transaction, with a's row gone.
    const std::vector<std::pair<const char*, std::function<void(Session&)>>> cases = {
        {"exception inside a Transaction",
         [](Session& a) {
             try {
                 Transaction tx(a);
                 a.execute("INSERT INTO T VALUES (1, 1)");
                 throw std::runtime_error("screen failed");
             } catch (const std::runtime_error&) {
             }
         }},
        {"failed statement, then an exception",
         [](Session& a) {
             try {
                 Transaction tx(a);
                 a.execute("INSERT INTO T VALUES (1, 1)");
                 try {
                     a.execute("INSERT INTO NoSuchTable VALUES (1)");
                 } catch (const Error&) {
                 }
                 throw std::runtime_error("screen failed");
             } catch (const std::runtime_error&) {
             }
         }},
        {"BEGIN by hand, then close",
         [](Session& a) {
             a.execute("BEGIN");
             a.execute("INSERT INTO T VALUES (1, 1)");
             a.close();
         }},
    };
    for (const auto& [name, abandon] : cases) {
        SCOPED_TRACE(name);
        conn().execute("DELETE FROM T");
        auto a = session(1, 2s), b = session(1, 2s);
        const std::int64_t pid = isPostgres() ? backendPid(*a) : 0;
        abandon(*a);
        EXPECT_FALSE(a->holdsConnection());
        EXPECT_FALSE(b->inTransaction());
        b->execute("INSERT INTO T VALUES (2, 2)");
        EXPECT_FALSE(b->holdsConnection()); // committed on its own, so given back
        EXPECT_EQ(committedRows("id = 1"), 0);
        EXPECT_EQ(committedRows("id = 2"), 1);
        if (isPostgres())
            EXPECT_EQ(backendPid(*b), pid); // the same server connection, cleaned, not replaced
        EXPECT_EQ(b->pool()->stats().dropped, 0u);
    }
}

TEST_P(PoolTest, KilledServerConnectionsAreReplaced)
{
    if (!isPostgres())
        GTEST_SKIP() << "an SQLite file has no server connection to lose";
    auto a = session(2), b = session(2);
    // Two connections in the pool, both idle.
    std::int64_t pidA = 0, pidB = 0;
    {
        Transaction ta(*a), tb(*b);
        pidA = backendPid(*a);
        pidB = backendPid(*b);
        ta.commit();
        tb.commit();
    }
    ASSERT_NE(pidA, pidB);
    terminate(pidA);
    terminate(pidB);
    const std::set<std::int64_t> old{pidA, pidB};
    EXPECT_FALSE(old.contains(backendPid(*a)));
    EXPECT_FALSE(old.contains(backendPid(*b)));
    EXPECT_EQ(a->pool()->stats().dropped, 2u);

    // Lost inside a transaction: the rest of it fails instead of running outside it.
    {
        Transaction tx(*a);
        a->execute("INSERT INTO T VALUES (1, 1)");
        terminate(backendPid(*a));
        EXPECT_THROW(a->execute("INSERT INTO T VALUES (2, 1)"), ConnectionError);
        EXPECT_TRUE(a->inTransaction());
        EXPECT_THROW(a->execute("INSERT INTO T VALUES (3, 1)"), ConnectionError);
        EXPECT_THROW(tx.commit(), Error);
    }
    EXPECT_FALSE(a->inTransaction());
    EXPECT_TRUE(a->isOpen());
    a->execute("INSERT INTO T VALUES (4, 1)");
    EXPECT_EQ(committedRows(), 1);
    EXPECT_LE(a->pool()->stats().open, 2u);
}

TEST_P(PoolTest, PooledOpenFailsAsADirectOneWould)
{
    ConnectionParams missing = database().params().withDatabase(
        isPostgres() ? testenv::uniqueName("nodb") : testenv::uniqueName("nodb") + ".db");
    Session s(missing, PoolOptions{2, 1s});
    EXPECT_THROW(s.open(), ConnectionError);
    EXPECT_FALSE(s.isOpen());
    EXPECT_FALSE(s.lastError().empty());
    EXPECT_THROW(s.execute("SELECT 1"), UsageError);
    if (!isPostgres()) // a pool never makes an empty file in place of a missing database
        EXPECT_FALSE(std::filesystem::exists(missing.file));
}

// SQLite keeps no statistics by itself: a pooled connection, once due, analyzes the tables it
// has used, between borrowers; until then, and on PostgreSQL, nothing is written.
TEST_P(PoolTest, AnIdleConnectionBringsThePlannersStatisticsUpToDate)
{
    conn().execute("CREATE INDEX T_owner ON T (owner)");
    {
        Transaction tx(conn());
        for (int i = 1; i <= 500; ++i)
            conn().execute("INSERT INTO T VALUES (?, ?)", {i, i % 7});
        tx.commit();
    }
    auto analyzed = [&] {
        if (isPostgres())
            return false;
        return conn().scalar("SELECT COUNT(*) FROM sqlite_master WHERE name = 'sqlite_stat1'")
                       .toInt() > 0 &&
               conn().scalar("SELECT COUNT(*) FROM sqlite_stat1 WHERE tbl = 'T'").toInt() > 0;
    };
    for (const bool due : {false, true}) {
        SCOPED_TRACE(due ? "due" : "not yet due");
        PoolOptions options{2, 30s};
        options.statisticsFirst = due ? 300ms : 1h;
        Session s(database().params(), options);
        s.open();
        {
            // Not inside a transaction: the connection stays with it until the end.
            Transaction tx(s);
            EXPECT_EQ(s.scalar("SELECT COUNT(*) FROM T WHERE owner = ?", {3}).toInt(), 72);
            std::this_thread::sleep_for(400ms);
            EXPECT_EQ(s.scalar("SELECT COUNT(*) FROM T WHERE owner = ?", {4}).toInt(), 71);
            EXPECT_FALSE(analyzed());
            tx.commit();
        }
        EXPECT_EQ(analyzed(), due && !isPostgres());
        // The connection goes on serving after it.
        s.execute("INSERT INTO T VALUES (501, 3)");
        EXPECT_EQ(s.scalar("SELECT COUNT(*) FROM T WHERE owner = ?", {3}).toInt(), 73);
        s.execute("DELETE FROM T WHERE id = 501");
    }
}

QM_DB_TEST_SUITE(PoolTest);

} // namespace
