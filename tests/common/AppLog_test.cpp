// The application log file and the user log table secLog, on both engines with the real schema.
#include "common/AppLog.h"

#include "common/SessionHarness.h"
#include "platform/db/QueryResult.h"
#include "platform/db/Transaction.h"
#include "schema/SchemaInstaller.h"
#include "support/DbFixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

using sessiontest::SessionHarness;

TEST(AppLog, LinesAreTheTextAndCrLfInTheDataFolder)
{
    SessionHarness h;
    h.run([] {
        AppendLogLine("first line");
        AppendLogLine("سطر عربي; with ';' and 'quotes'");
        AppendLogLine("");
    });
    // The data folder is the files folder under the harness's home, with a trailing slash.
    EXPECT_EQ(h.module->DataFolder, (h.home.path() / "files").string() + "/");
    // Each line is written as its text followed by CR LF; an empty line still adds CR LF.
    EXPECT_EQ(h.logFileText(), "first line\r\nسطر عربي; with ';' and 'quotes'\r\n\r\n");
}

TEST(AppLog, AMissingDataFolderOrNoSessionLosesTheLineQuietly)
{
    // The path file points the data folder at a folder that does not exist.
    SessionHarness h("127.0.0.1", [](const std::filesystem::path& home) {
        std::filesystem::create_directories(home / "files");
        std::ofstream(home / "files" / "DatabasePath.ini")
            << "[path]\ncurrent=.\\no\\such\\folder\n";
    });
    bool after = false;
    h.run([&] {
        AppendLogLine("lost");
        after = true;
    });
    EXPECT_TRUE(after);
    // The writer does not create the missing folder; the line is lost and the call returns
    // normally.
    EXPECT_FALSE(std::filesystem::exists(h.module->DataFolder));
    // Called outside any session it returns without throwing.
    EXPECT_NO_THROW(AppendLogLine("no session"));
}

TEST(AppLog, SecLogTimeAddsTheMillisecondsToTheSeconds)
{
    // The expectations fit hours times 1000000 plus minutes times 10000 plus seconds times 100
    // plus the last part, with no carry: 13,5,9,100 gives 13050900 + 100 = 13051000, the same as
    // 13,5,10,0; and 23,59,59,999 gives 23590000 + 5900 + 999 = 23596899.
    EXPECT_EQ(SecLogTime(13, 5, 9, 100), SecLogTime(13, 5, 10, 0));
    EXPECT_EQ(SecLogTime(13, 5, 9, 7), 13050907);
    EXPECT_EQ(SecLogTime(23, 59, 59, 999), 23596899);
}

TEST(AppLog, CutToCharsKeepsWholeCharacters)
{
    EXPECT_EQ(CutToChars("abc", 5), "abc");
    EXPECT_EQ(CutToChars("abcdef", 3), "abc");
    // The count is in characters, not bytes: two Arabic letters are kept whole.
    EXPECT_EQ(CutToChars("عربي", 2), "عر");
    EXPECT_EQ(CutToChars("", 0), "");
}

class SecLog : public testenv::DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        // The real schema is installed before the harness connects, so the writers meet the real
        // secLog table.
        schema::SchemaInstaller::create(conn());
        h = std::make_unique<SessionHarness>();
        h->connect(database().params());
    }

    platform::db::QueryResult rows()
    {
        // Ordered by Log_time; rows written in the same millisecond may share it, so tests compare
        // by user or by remark, not by position.
        return conn().query("SELECT Log_date, Log_time, User_id, Op_security, Op_folder, Op_doc, "
                            "OP_Remarks FROM secLog ORDER BY Log_time");
    }

    std::unique_ptr<SessionHarness> h;
};

TEST_P(SecLog, WritersStoreTheirColumns)
{
    h->run([] {
        WriteSecLog(nullptr, 7, 0, 1, 0, "New Folder :Reports");
        WriteLoginSecLog(nullptr, 8, 128, "Log in  success of User Name :admin");
        // The last three arguments do not show up in any of the columns checked.
        WriteTableSecLog(nullptr, 9, 64, "Delete Class ID :3", "x", "y", "z");
    });
    auto r = rows();
    ASSERT_EQ(r.rowCount(), 3u);
    // Keyed by user id, because the three rows may share a Log_time and come back in any order.
    std::map<int, std::vector<std::string>> byUser;
    for (std::size_t i = 0; i < r.rowCount(); ++i) {
        // The date is checked only to be after 20000101, so a value in year-month-day digits
        // passes.
        EXPECT_GT(r.value(i, 0).toInt(), 20000101);
        byUser[r.value(i, 2).toInt()] = {r.value(i, 3).toString(), r.value(i, 4).toString(),
                                         r.value(i, 5).toString(), r.value(i, 6).toString()};
    }
    EXPECT_EQ(byUser[7], (std::vector<std::string>{"0", "1", "0", "New Folder :Reports"}));
    EXPECT_EQ(byUser[8],
              (std::vector<std::string>{"128", "0", "0", "Log in  success of User Name :admin"}));
    EXPECT_EQ(byUser[9], (std::vector<std::string>{"64", "0", "0", "Delete Class ID :3"}));
}

TEST_P(SecLog, RemarksWithQuotesSemicolonsArabicAndLongNamesAreKept)
{
    const std::string longName(256, 'n');
    const std::string arabic = "مستند جديد: تقرير 'الربع' الأول";
    h->run([&] {
        WriteSecLog(nullptr, 1, 0, 0, 1, "New Doc :O'Brien; DROP TABLE secLog");
        WriteSecLog(nullptr, 2, 0, 0, 1, "New Doc :" + longName);
        WriteSecLog(nullptr, 3, 0, 0, 1, arabic);
    });
    auto r = conn().query("SELECT User_id, OP_Remarks FROM secLog ORDER BY User_id");
    ASSERT_EQ(r.rowCount(), 3u);
    EXPECT_EQ(r.value(0, 1).toString(), "New Doc :O'Brien; DROP TABLE secLog");
    // Remarks longer than 100 characters keep their first 100; quotes, a semicolon and Arabic text
    // are stored as written.
    EXPECT_EQ(r.value(1, 1).toString(), ("New Doc :" + longName).substr(0, 100));
    EXPECT_EQ(r.value(2, 1).toString(), arabic);
}

TEST_P(SecLog, RowsOfOneUserInTheSameMillisecondAreAllKept)
{
    h->run([] {
        // Fifty rows for one user in a tight loop, most likely within the same millisecond; every
        // one must be stored.
        for (int i = 0; i < 50; ++i)
            WriteSecLog(nullptr, 5, 0, 0, 8, "Copy out  Doc ID:" + std::to_string(i));
    });
    auto r =
        conn().query("SELECT COUNT(*), COUNT(DISTINCT OP_Remarks) FROM secLog WHERE User_id = 5");
    EXPECT_EQ(r.value(0, 0).toInt(), 50);
    EXPECT_EQ(r.value(0, 1).toInt(), 50);
}

TEST_P(SecLog, AWriteInsideTheCallersTransactionDoesNotSpoilIt)
{
    // Fill the same key first so the writer meets a collision inside the transaction.
    h->run([] {
        auto& c = CurrentSession().Conn;
        // The writes run inside the caller's open transaction; the later insert and the commit
        // must still succeed, so a write that meets a clash must not break the transaction.
        platform::db::Transaction tx(c);
        for (int i = 0; i < 20; ++i)
            WriteSecLog(nullptr, 6, 0, 2, 0, "Delete Folder Id :" + std::to_string(i));
        c.execute("INSERT INTO Treat_type (Type_ID, type_Name) VALUES (?, ?)",
                  {platform::db::Variant(99), platform::db::Variant("test")});
        tx.commit();
    });
    EXPECT_EQ(conn().scalar("SELECT COUNT(*) FROM secLog WHERE User_id = 6").toInt(), 20);
    EXPECT_EQ(conn().scalar("SELECT COUNT(*) FROM Treat_type WHERE Type_ID = 99").toInt(), 1);
}

TEST_P(SecLog, NoConnectionWritesNothingAndRaisesNothing)
{
    bool after = false;
    h->run([&] {
        // The session's own connection is closed; the test's connection, used for the count, stays
        // open.
        CurrentSession().Conn.close();
        WriteSecLog(nullptr, 1, 0, 0, 0, "lost");
        after = true;
    });
    EXPECT_TRUE(after);
    EXPECT_EQ(conn().scalar("SELECT COUNT(*) FROM secLog").toInt(), 0);
}

QM_DB_TEST_SUITE(SecLog);
