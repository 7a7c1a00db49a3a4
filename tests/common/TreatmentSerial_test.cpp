// Numbers of new correspondence records: the serial texts as a table, the order number within
// its scope on both engines, the editor's field call inside its post, and two connections
// posting at once.
#include "CommonFixture.h"

#include "common/SessionConnection.h"
#include "common/TreatmentSerial.h"
#include "library/TAppSetupDataRec.h"
#include "library/Tx60ADODataSet.h"
#include "platform/db/Error.h"
#include "platform/db/Transaction.h"
#include "schema/SchemaInstaller.h"
#include "support/DbFixture.h"

#include <atomic>
#include <set>
#include <thread>

using namespace commontest;
using platform::db::Currency;
using platform::db::Transaction;
using platform::db::TransactionMode;

namespace {

struct SerialCase {
    const char* what;
    bool arabic;
    bool custom;
    const char *part1, *part2, *part3;
    int digits1, digits2, digits3;
    const char* sep;
    TCurrencyId order;
    TCurrencyId dept;
    int date;
    const char* serial;
};

const SerialCase kSerials[] = {
    {"plain order number", false, false, "Treatment_id", "0", "0", 0, 0, 0, "/", 57, 3, 20190315,
     "57"},
    {"separator before parts 2 and 3 even when empty", true, true, "0", "Treatment_id",
     "Treatment_Date", 0, 4, 0, "-", 7, 3, 20190315, "-0007 -2019-03-15"},
    {"date first, then order, English", false, true, "Treatment_Date", "Treatment_id", "0", 0, 5, 0,
     "/", 42, 3, 20190315, "15-03-2019 /00042 "},
    {"digits 16 pad nothing", false, true, "Treatment_id", "0", "0", 16, 0, 0, "/", 7, 3, 0, "7 "},
    {"digits 20 pad to 4", false, true, "Treatment_id", "0", "0", 20, 0, 0, "/", 7, 3, 0, "0007 "},
    {"date 0 is all zeros", false, true, "Treatment_Date", "0", "0", 0, 0, 0, "/", 7, 3, 0,
     "00-00-0000 "},
    {"department padded, unknown part ignored", false, true, "Dept_id", "Other", "Treatment_id", 3,
     0, 2, ".", 9, 12, 0, "012 .09"},
    {"a longer number stays whole", false, true, "Treatment_id", "0", "0", 2, 0, 0, "/", 12345, 3,
     0, "12345 "},
};

TAppSetupDataRec settingsOf(const SerialCase& c)
{
    TAppSetupDataRec s;
    s.UseCustomSerial = c.custom;
    s.TreatPart1 = c.part1;
    s.TreatPart2 = c.part2;
    s.TreatPart3 = c.part3;
    s.TreatPart1Digits = c.digits1;
    s.TreatPart2Digits = c.digits2;
    s.TreatPart3Digits = c.digits3;
    s.TreatSerialSepartor = c.sep;
    return s;
}

} // namespace

TEST(TreatmentSerial, SerialTextsFollowTheChosenParts)
{
    for (bool arabic : {false, true}) {
        CommonHarness h;
        h.arabic = arabic;
        h.start();
        auto d = h.open();
        h.run(*d, [arabic](TestMainForm&) {
            for (const SerialCase& c : kSerials) {
                if (c.arabic != arabic)
                    continue;
                EXPECT_EQ(ComposeTreatmentSerial(settingsOf(c), c.order, c.dept, c.date), c.serial)
                    << c.what;
            }
        });
    }
}

TEST(TreatmentSerial, ZeroPadCurrPadsWholeAndFractionalValues)
{
    const std::tuple<int, double, const char*> cases[] = {
        {5, 42, "00042"},           {0, 42, "42"}, {-3, 42, "42"}, {6, 12.5, "0012.5"},
        {31, 1, "000000000000001"},
    };
    for (const auto& [digits, value, text] : cases) {
        std::string s;
        ZeroPadCurr(digits, s, Currency::fromDouble(value));
        EXPECT_EQ(s, text) << digits << " " << value;
    }
}

class TreatmentNumbersTest : public testenv::DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        schema::SchemaInstaller::create(conn());
    }

    // A record as the editor would post it, in the numbers' own transaction.
    TTreatmentNumbers post(platform::db::Connection& c, const TAppSetupDataRec& s, int type,
                           TCurrencyId dept)
    {
        return InsertTreatmentWithSerial(
            c, s, type, dept, 20190315, [&](const TTreatmentNumbers& n) {
                c.execute("insert into Doc_TreatmentStore (Treatment_id, Treatment_id_, "
                          "treatment_Serial, Treat_type_Id, Dept_id, Treatment_Date) values "
                          "(?, ?, ?, ?, ?, 20190315)",
                          {Currency::fromInt(n.Treatment_id), Currency::fromInt(n.Treatment_id_),
                           n.treatment_Serial, type, Currency::fromInt(dept)});
            });
    }
};

TEST_P(TreatmentNumbersTest, OrderNumberIsTheScopesGreatestKeyPlusOne)
{
    TAppSetupDataRec plain;
    auto a = post(conn(), plain, 1, 4);
    auto b = post(conn(), plain, 3, 12);
    EXPECT_EQ(a.Treatment_id, 1);
    EXPECT_EQ(b.Treatment_id, 2);
    EXPECT_EQ(b.Treatment_id_, 2) << "no scope: the order number is the key";
    EXPECT_EQ(b.treatment_Serial, "2");

    TAppSetupDataRec scoped;
    scoped.Each_treatment_type_has_a_separate_arrangement = true;
    scoped.Each_dept_has_separate_Order = true;
    auto first = post(conn(), scoped, 3, 7); // a new scope
    EXPECT_EQ(first.Treatment_id, 3);
    EXPECT_EQ(first.Treatment_id_, 1);
    post(conn(), plain, 1, 4); // key 4 elsewhere
    auto next = post(conn(), scoped, 3, 12);
    EXPECT_EQ(next.Treatment_id, 5);
    EXPECT_EQ(next.Treatment_id_, 3) << "greatest key of type 3 in department 12 is 2";
    auto again = post(conn(), scoped, 3, 7);
    EXPECT_EQ(again.Treatment_id_, 4) << "rising, not consecutive";

    TAppSetupDataRec byType;
    byType.Each_treatment_type_has_a_separate_arrangement = true;
    EXPECT_EQ(post(conn(), byType, 1, 99).Treatment_id_, 5);
}

TEST_P(TreatmentNumbersTest, NumbersOutsideAWriteTransactionAreRefused)
{
    TAppSetupDataRec plain;
    EXPECT_THROW(TakeTreatmentNumbers(conn(), plain, 1, 4, 0), platform::db::UsageError);
}

TEST_P(TreatmentNumbersTest, EditorFieldsAreFilledInsideThePost)
{
    conn().execute("insert into Doc_TreatmentStore (Treatment_id, Treat_type_Id, Dept_id) values "
                   "(10, 2, 1)");
    CommonHarness h;
    h.start();
    auto d = h.open();
    h.run(*d, [this](TestMainForm&) {
        SessionContext& m = CurrentSession();
        m.Conn.setParams(database().params());
        m.Conn.open();
        m.AppSettings.Each_treatment_type_has_a_separate_arrangement = true;
        m.AppSettings.UseCustomSerial = true;
        m.AppSettings.TreatPart1 = "Treatment_id";
        m.AppSettings.TreatPart1Digits = 3;
        m.AppSettings.TreatPart2 = "0";
        m.AppSettings.TreatPart3 = "0";
        Tx60ADODataSet ds(&m.Conn);
        ds.setCommandText("select * from Doc_TreatmentStore");
        ds.open();
        Transaction tx(m.Conn, TransactionMode::Immediate);
        ds.append();
        ds.fieldByName("Treatment_id").setAsCurrency(Currency::fromInt(11));
        ds.fieldByName("Treat_type_Id").setAsInteger(2);
        NewTreatmentSerial(ds.fieldByName("Treatment_id_"), ds.fieldByName("treatment_Serial"), 2,
                           1, 20190315);
        ds.post();
        tx.commit();
    });
    const auto r = conn().query(
        "select Treatment_id_, treatment_Serial from Doc_TreatmentStore where Treatment_id = 11");
    ASSERT_EQ(r.rowCount(), 1u);
    EXPECT_EQ(r.value(0, 0).toCurrency().toString(), "11");
    EXPECT_EQ(r.value(0, 1).toString(), "011 ");
}

TEST_P(TreatmentNumbersTest, TwoConnectionsPostingAtOnceNeverShareANumber)
{
    TAppSetupDataRec byType;
    byType.Each_treatment_type_has_a_separate_arrangement = true;
    byType.UseCustomSerial = true;
    byType.TreatPart1 = "Treatment_id";
    byType.TreatPart1Digits = 4;
    byType.TreatPart2 = "0";
    byType.TreatPart3 = "0";
    constexpr int kPerThread = 25;
    std::atomic<int> failures{0};
    std::atomic<bool> go{false};
    auto worker = [&] {
        auto c = connectAgain();
        while (!go)
            std::this_thread::yield();
        for (int i = 0; i < kPerThread; ++i)
            try {
                post(*c, byType, 1 + i % 2, 4);
            } catch (const std::exception&) {
                ++failures;
            }
    };
    std::thread t1(worker), t2(worker);
    go = true;
    t1.join();
    t2.join();
    EXPECT_EQ(failures, 0);

    const auto r = conn().query("select Treatment_id, Treat_type_Id, Treatment_id_, "
                                "treatment_Serial from Doc_TreatmentStore");
    ASSERT_EQ(r.rowCount(), 2u * kPerThread);
    std::set<std::string> keys, orders, serials;
    for (std::size_t i = 0; i < r.rowCount(); ++i) {
        const std::string type = r.value(i, 1).toString();
        keys.insert(r.value(i, 0).toCurrency().toString());
        orders.insert(type + "/" + r.value(i, 2).toCurrency().toString());
        serials.insert(type + "/" + r.value(i, 3).toString());
    }
    EXPECT_EQ(keys.size(), r.rowCount());
    EXPECT_EQ(orders.size(), r.rowCount());
    EXPECT_EQ(serials.size(), r.rowCount());
}

QM_DB_TEST_SUITE(TreatmentNumbersTest);
