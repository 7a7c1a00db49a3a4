// The correspondence record's rules on both engines: validation, the follow-up date and late
// days, and its numbers (taken inside the saving transaction, never reused after a delete,
// never shared by two connections saving at once).
#include "domain/correspondence/CorrRecord.h"
#include "domain/correspondence/CorrLookups.h"
#include "library/TAppSetupDataRec.h"
#include "platform/db/Transaction.h"
#include "security/SchemaTest.h"

#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <set>
#include <thread>

namespace {

namespace db = platform::db;

TEST(CorrRecordRules, ValidationTable)
{
    struct Case {
        std::string name;
        int flow, state;
        TCurrencyId dept;
        const char* expected; // English message, nullptr: valid
    };
    const std::vector<Case> cases{
        {"Letter", 0, 0, 5, nullptr},
        {"Letter", 3, 7, 5, nullptr},
        {"", 0, 0, 5, "Treatment Name invalid "},
        {"   ", 0, 0, 5, "Treatment Name invalid "},
        {"0", 0, 0, 5, "Treatment Name invalid "},
        {" 0 ", 0, 0, 5, "Treatment Name invalid "},
        {"00", 0, 0, 5, nullptr}, // only the text "0" is refused
        {"Letter", 3, 0, 5, "Treatment State invalid "},
        {"Letter", 0, 7, 5, nullptr}, // no workflow needs no state
        {"Letter", 0, 0, 0, "Department invalid "},
        {"", 3, 0, 0, "Treatment Name invalid "}, // the first rule broken is the one shown
    };
    for (const Case& c : cases) {
        corr::TCorrRecord r = corr::NewCorrRecord(1, c.dept, 1, 1, 20240101, 900);
        r.Treatment_Name = c.name;
        r.Flow_ID = c.flow;
        r.State_ID = c.state;
        const auto bad = corr::ValidateCorrRecord(r);
        SCOPED_TRACE("'" + c.name + "' flow " + std::to_string(c.flow));
        if (!c.expected) {
            EXPECT_FALSE(bad.has_value());
            continue;
        }
        ASSERT_TRUE(bad.has_value());
        EXPECT_EQ(bad->en, c.expected);
        EXPECT_FALSE(bad->ar.empty());
    }
}

TEST(CorrRecordRules, FollowUpDatesAndLateDays)
{
    EXPECT_EQ(corr::MustReplyDate(20190315, 10), 20190325);
    EXPECT_EQ(corr::MustReplyDate(20191225, 10), 20200104) << "across the year";
    EXPECT_EQ(corr::MustReplyDate(20240220, 10), 20240301) << "leap February";
    EXPECT_EQ(corr::MustReplyDate(20190315, 0), std::nullopt);
    EXPECT_EQ(corr::MustReplyDate(0, 10), std::nullopt);
    EXPECT_EQ(corr::MustReplyDate(20191345, 10), std::nullopt) << "no such day";

    EXPECT_EQ(corr::LateDays(20240110, 0, 20240115), 5) << "no reply: counted to today";
    EXPECT_EQ(corr::LateDays(20240110, 20240112, 20240115), 2) << "to the reply";
    EXPECT_EQ(corr::LateDays(20231225, 0, 20240105), 11);
    EXPECT_EQ(corr::LateDays(20240115, 0, 20240115), std::nullopt) << "due today: not late";
    EXPECT_EQ(corr::LateDays(20240120, 0, 20240115), std::nullopt);
    EXPECT_EQ(corr::LateDays(0, 0, 20240115), std::nullopt);
}

class CorrNumberingTest : public SchemaTest {
protected:
    TCurrencyId save(db::Connection& c, const std::string& name)
    {
        corr::TCorrRecord r = corr::NewCorrRecord(1, 5, 9, 1, 20240101, 900);
        r.Treatment_Name = name;
        db::Transaction tx(c, db::TransactionMode::Immediate);
        corr::WriteCorrRecord(c, settings, r);
        tx.commit();
        return r.Treatment_id;
    }
    TAppSetupDataRec settings;
};

TEST_P(CorrNumberingTest, IdsClimbPastEveryIdEverUsed)
{
    EXPECT_EQ(save(*dbc, "a"), 1);
    EXPECT_EQ(save(*dbc, "b"), 2);
    EXPECT_EQ(save(*dbc, "c"), 3);
    dbc->execute("Delete From Doc_TreatmentStore Where Treatment_id = 3");
    EXPECT_EQ(save(*dbc, "d"), 4) << "the deleted top id is not handed out again";
    // Records made by other means (an import, an older version) seed the counter.
    dbc->execute("Insert Into Doc_TreatmentStore (Treatment_id, Treatment_Name) Values (40, 'x')");
    EXPECT_EQ(save(*dbc, "e"), 41);

    auto r = corr::LoadCorrRecord(*dbc, 41);
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(r->Treatment_Name, "e");
    EXPECT_EQ(r->Dept_id, 5);
    EXPECT_EQ(r->Emp_id, 9);
    EXPECT_EQ(r->Treat_type_Id, 2);
    EXPECT_FALSE(r->treatment_Serial.empty());
    EXPECT_FALSE(corr::LoadCorrRecord(*dbc, 3).has_value());
}

TEST_P(CorrNumberingTest, NumbersOutsideAWriteTransactionAreRefused)
{
    corr::TCorrRecord r = corr::NewCorrRecord(1, 5, 9, 1, 20240101, 900);
    r.Treatment_Name = "a";
    EXPECT_ANY_THROW(corr::WriteCorrRecord(*dbc, settings, r));
    EXPECT_EQ(dbc->scalar("Select Count(*) From Doc_TreatmentStore").toInt64(), 0);
}

TEST_P(CorrNumberingTest, TwoConnectionsSavingAtOnceNeverShareAnId)
{
    constexpr int kPerThread = 20;
    std::atomic<int> failures{0};
    std::atomic<bool> go{false};
    auto worker = [&](const std::string& who) {
        Tx11AdoConnection c(database().params());
        c.Open();
        while (!go)
            std::this_thread::yield();
        for (int i = 0; i < kPerThread; ++i)
            try {
                save(c, who + std::to_string(i));
            } catch (const std::exception&) {
                ++failures;
            }
    };
    std::thread t1(worker, "a"), t2(worker, "b");
    go = true;
    t1.join();
    t2.join();
    EXPECT_EQ(failures, 0);
    const auto r = dbc->query("Select Treatment_id, Treatment_id_ From Doc_TreatmentStore");
    ASSERT_EQ(r.rowCount(), 2u * kPerThread);
    std::set<std::string> ids, orders;
    for (std::size_t i = 0; i < r.rowCount(); ++i) {
        ids.insert(r.value(i, 0).toCurrency().toString());
        orders.insert(r.value(i, 1).toCurrency().toString());
    }
    EXPECT_EQ(ids.size(), r.rowCount());
    EXPECT_EQ(orders.size(), r.rowCount());
}

QM_DB_TEST_SUITE(CorrNumberingTest);

} // namespace
