/*
 * Exercises the Transaction guard on each database the fixture provides: commit keeps the rows,
 * while leaving scope or unwinding an exception without a commit rolls back, and misuse throws
 * UsageError. It also pins how errors are classed: a duplicate key as UniqueViolation, a timed-out
 * wait for another writer as SerializationFailure, and a killed PostgreSQL backend as
 * ConnectionError, with the connection closed until it is reopened. Every test starts from the
 * table T made in SetUp.
 */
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
        // This second transaction is never committed, so its destructor rolls back and only row 1
        // remains.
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
    // A second Transaction on a connection that already has one throws rather than nesting.
    EXPECT_THROW(Transaction nested{conn()}, UsageError); // nested
    tx.commit();
    // Once committed or rolled back, the guard accepts neither commit nor rollback again.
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
    // On both databases, whether the commit throws or succeeds, the connection leaves its
    // transaction.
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

TEST_P(TransactionTest, WaitingTooLongForAWriterIsASerializationFailure)
{
    ConnectionParams p = database().params();
    // A 50 ms busy wait makes SQLite give up quickly; PostgreSQL gets the same bound through
    // lock_timeout below.
    p.busyTimeout = std::chrono::milliseconds(50);
    Connection impatient(p);
    impatient.open();
    if (isPostgres())
        impatient.execute("SET lock_timeout = '50ms'");
    Transaction holder(conn(), TransactionMode::Immediate);
    conn().execute("INSERT INTO T VALUES (1)");
    // On PostgreSQL a plain INSERT would not block another session's INSERT of a different key, so
    // the holder takes an EXCLUSIVE table lock to make the other insert wait.
    if (isPostgres())
        conn().execute("LOCK TABLE T IN EXCLUSIVE MODE");
    // A wait past the timeout surfaces as SerializationFailure, and the inner Transaction rolls
    // back as the exception leaves its block.
    EXPECT_THROW(
        {
            Transaction tx(impatient, TransactionMode::Immediate);
            impatient.execute("INSERT INTO T VALUES (2)");
            if (isPostgres())
                impatient.execute("LOCK TABLE T IN EXCLUSIVE MODE");
        },
        SerializationFailure);
    holder.commit();
}

TEST_P(TransactionTest, LostServerConnectionIsAConnectionError)
{
    if (!isPostgres())
        return; // an open SQLite file cannot go away underneath
    const Variant pid = conn().scalar("SELECT pg_backend_pid()");
    auto admin = connectAgain();
    admin->query("SELECT pg_terminate_backend(?)", {pid});
    // The first statement after the kill finds the connection gone, reports ConnectionError and
    // leaves the object closed; later statements keep reporting ConnectionError until open()
    // reconnects.
    EXPECT_THROW(conn().query("SELECT 1"), ConnectionError);
    EXPECT_FALSE(conn().isOpen());
    EXPECT_THROW(conn().query("SELECT 1"), ConnectionError);
    conn().open();
    EXPECT_EQ(conn().scalar("SELECT 1").toInt(), 1);
}

QM_DB_TEST_SUITE(TransactionTest);

} // namespace
