/*
 * Tests key generation. nextTextKey steps a text key by incrementing its trailing digits. nextKey
 * returns a column's maximum plus one, optionally limited by a criteria clause with parameters,
 * and it must run inside an Immediate transaction. The race test checks that two connections
 * taking keys at once never receive the same value.
 */
#include "platform/db/Error.h"
#include "platform/db/Keys.h"
#include "platform/db/Transaction.h"
#include "support/DbFixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>

using namespace platform::db;

namespace {

TEST(Keys, TextKeyStepsWithCarry)
{
    // Only the trailing run of digits changes, carrying leftward. It widens when every digit is 9
    // (99 to 100, A99 to A100) and keeps its width otherwise (007 to 008, A09 to A10), and with no
    // trailing digit "1" is appended.
    const std::pair<const char*, const char*> cases[] = {
        {"", "1"},       {"0", "1"},
        {"7", "8"},      {"9", "10"},
        {"19", "20"},    {"99", "100"},
        {"A", "A1"},     {"A9", "A10"},
        {"A99", "A100"}, {"A09", "A10"},
        {"007", "008"},  {"2024-0099", "2024-0100"},
        {"x1y", "x1y1"}, {"مستند9", "مستند10"},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(nextTextKey(in), out) << in;
}

class KeysTest : public testenv::DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        if (HasFatalFailure())
            return;
        conn().execute("CREATE TABLE K (Id INTEGER, Money_id NUMERIC(19,4), Code VARCHAR(10), "
                       "Grp INTEGER, Flag BOOLEAN, Ratio FLOAT)");
    }
    // Wraps nextKey in an Immediate transaction and commits it, since nextKey refuses to run
    // outside one.
    Variant next(std::string_view column, std::string_view criteria = {}, Params p = {})
    {
        Transaction tx(conn(), TransactionMode::Immediate);
        Variant v = nextKey(conn(), "[K]", column, criteria, p);
        tx.commit();
        return v;
    }
};

TEST_P(KeysTest, MaximumPlusOneByColumnType)
{
    EXPECT_EQ(next("Id"), Variant(1));
    EXPECT_EQ(next("Money_id"), Variant(Currency::fromInt(1)));
    EXPECT_EQ(next("Code"), Variant("1"));
    conn().execute("INSERT INTO K (Id, Money_id, Code, Grp, Ratio) VALUES (41, 7, 'A9', 1, 1.5), "
                   "(3, 2, 'A10', 2, 0)");
    EXPECT_EQ(next("Id"), Variant(42));
    // Within Grp 2 the only Id is 3, so the key is 4.
    EXPECT_EQ(next("id", "Grp = ?", {2}), Variant(4));
    EXPECT_EQ(next("Money_id"), Variant(Currency::fromInt(8)));
    // A float column also steps by one: 1.5 becomes 2.5.
    EXPECT_EQ(next("Ratio"), Variant(2.5));
    // "A9" is the greatest text, but "A10" is taken: the step goes on to "A11".
    EXPECT_EQ(next("Code"), Variant("A11"));
    // Within Grp 1 only A9 exists, so A10 is free.
    EXPECT_EQ(next("Code", "Grp = ?", {1}), Variant("A10"));
}

TEST_P(KeysTest, NumericTextColumnsUseTheNumericMaximum)
{
    conn().execute("INSERT INTO K (Code) VALUES ('9'), ('10'), ('08'), (NULL)");
    // '9', '10' and '08' compare as numbers with maximum 10, so the key is '11'; the NULL is
    // ignored.
    EXPECT_EQ(next("Code"), Variant("11"));
}

TEST_P(KeysTest, MisuseIsRefused)
{
    EXPECT_THROW(nextKey(conn(), "K", "Id"), UsageError); // no transaction
    // Outside PostgreSQL a Deferred transaction is refused as well.
    if (!isPostgres()) {
        Transaction tx(conn(), TransactionMode::Deferred);
        EXPECT_THROW(nextKey(conn(), "K", "Id"), UsageError);
    }
    Transaction tx(conn(), TransactionMode::Immediate);
    // Boolean columns and unknown columns or tables are refused.
    EXPECT_THROW(nextKey(conn(), "K", "Flag"), UsageError);
    EXPECT_THROW(nextKey(conn(), "K", "Nope"), UsageError);
    EXPECT_THROW(nextKey(conn(), "Nope", "Id"), UsageError);
}

TEST_P(KeysTest, TwoSessionsRacingNeverGetTheSameKey)
{
    constexpr int perThread = 200;
    std::atomic<int> failures{0};
    std::string firstError;
    auto worker = [&](Connection& c, int tag) {
        for (int i = 0; i < perThread; ++i) {
            // A SerializationFailure is retried until more than 50 attempts have failed. Any other
            // exception counts as a failure, and the first message is kept.
            for (int attempt = 0;; ++attempt) {
                try {
                    Transaction tx(c, TransactionMode::Immediate);
                    const Variant id = nextKey(c, "K", "Id");
                    c.execute("INSERT INTO K (Id, Grp) VALUES (?, ?)", {id, tag});
                    tx.commit();
                    break;
                } catch (const SerializationFailure&) {
                    if (attempt > 50) {
                        ++failures;
                        break;
                    }
                } catch (const std::exception& e) {
                    if (failures++ == 0)
                        firstError = e.what();
                    break;
                }
            }
        }
    };
    auto a = connectAgain();
    auto b = connectAgain();
    std::thread t1(worker, std::ref(*a), 1);
    std::thread t2(worker, std::ref(*b), 2);
    t1.join();
    t2.join();
    EXPECT_EQ(failures.load(), 0) << firstError;
    const QueryResult r = conn().query("SELECT Id FROM K");
    std::set<std::int64_t> ids;
    for (std::size_t i = 0; i < r.rowCount(); ++i)
        ids.insert(r.value(i, 0).toInt64());
    // With 400 rows, 400 distinct ids and the largest equal to 400, the keys are exactly 1 to 400
    // with no gap or duplicate.
    EXPECT_EQ(r.rowCount(), 2u * perThread);
    EXPECT_EQ(ids.size(), r.rowCount());
    EXPECT_EQ(*ids.rbegin(), 2 * perThread);
}

QM_DB_TEST_SUITE(KeysTest);

} // namespace
