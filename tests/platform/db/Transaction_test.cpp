#include "platform/db/Error.h"
#include "platform/db/Transaction.h"
#include "support/DbFixture.h"

#include <gtest/gtest.h>

using namespace platform::db;

namespace {

class TransactionTest : public testenv::DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        if (!HasFatalFailure())
            conn().execute("CREATE TABLE T (id INTEGER PRIMARY KEY)");
    }
    int count() { return conn().scalar("SELECT COUNT(*) FROM T").toInt(); }
};

TEST_P(TransactionTest, CommitKeepsAndScopeExitRollsBack)
{
    {
        Transaction tx(conn());
        conn().execute("INSERT INTO T VALUES (1)");
        tx.commit();
        EXPECT_FALSE(tx.isActive());
    }
    {
        Transaction tx(conn(), TransactionMode::Immediate);
        conn().execute("INSERT INTO T VALUES (2)");
    }
    EXPECT_EQ(count(), 1);
    EXPECT_FALSE(conn().inTransaction());
}

TEST_P(TransactionTest, ExceptionUnwindsToRollback)
{
    try {
        Transaction tx(conn());
        conn().execute("INSERT INTO T VALUES (1)");
        conn().execute("INSERT INTO T VALUES (1)"); // duplicate
        tx.commit();
    } catch (const UniqueViolation&) {
    }
    EXPECT_EQ(count(), 0);
    EXPECT_FALSE(conn().inTransaction());
}

TEST_P(TransactionTest, MisuseIsAUsageError)
{
    Transaction tx(conn());
    EXPECT_THROW(Transaction nested{conn()}, UsageError); // nested
    tx.commit();
    EXPECT_THROW(tx.commit(), UsageError);
    EXPECT_THROW(tx.rollback(), UsageError);
    Transaction tx2(conn());
    tx2.rollback();
    EXPECT_THROW(tx2.commit(), UsageError);
}

TEST_P(TransactionTest, CommitAfterAFailedStatementIsNotReportedAsSuccess)
{
    Transaction tx(conn());
    conn().execute("INSERT INTO T VALUES (1)");
    EXPECT_THROW(conn().execute("INSERT INTO T VALUES (1)"), UniqueViolation);
    if (isPostgres()) {
        // The server spoiled the whole transaction; a commit would silently roll back.
        EXPECT_THROW(tx.commit(), SqlError);
        EXPECT_EQ(count(), 0);
    } else {
        tx.commit(); // SQLite undoes only the failed statement
        EXPECT_EQ(count(), 1);
    }
    EXPECT_FALSE(conn().inTransaction());
}

TEST_P(TransactionTest, ImmediateTransactionsOfTwoSessionsSerialise)
{
    auto other = connectAgain();
    Transaction tx(conn(), TransactionMode::Immediate);
    conn().execute("INSERT INTO T VALUES (1)");
    // The second session does not see uncommitted rows.
    EXPECT_EQ(other->scalar("SELECT COUNT(*) FROM T").toInt(), 0);
    tx.commit();
    EXPECT_EQ(other->scalar("SELECT COUNT(*) FROM T").toInt(), 1);
}

QM_DB_TEST_SUITE(TransactionTest);

} // namespace
