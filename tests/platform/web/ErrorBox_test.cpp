// What the dispatcher makes of an exception that leaves an event handler: the box the user
// sees in either language and the log line, for each kind of error.
#include "WebFixture.h"

#include "platform/base/Error.h"
#include "platform/db/Connection.h"
#include "platform/db/Error.h"
#include "platform/web/Button.h"
#include "platform/web/Dialogs.h"

#include <stdexcept>

using namespace webtest;
namespace db = platform::db;

namespace {

class ThrowForm : public Form {
public:
    ThrowForm(Session& s, std::function<void()> action) : Form(s, "ThrowForm")
    {
        btnGo = new Button(this, "btnGo", Text("تنفيذ", "Go"));
        btnGo->onClick = std::move(action);
    }
    Button* btnGo;
};

class ErrorBoxTest : public WebTest {
protected:
    // Clicks a button whose handler runs action, in a session of the given language.
    std::unique_ptr<HeadlessDriver> clickThrowing(std::function<void()> action, bool arabic)
    {
        build = [action, arabic](Session& s) {
            s.setArabic(arabic);
            auto* f = s.create<ThrowForm>(action);
            s.setMainForm(f);
            f->show();
        };
        auto d = open();
        d->click("ThrowForm.btnGo");
        return d;
    }

    std::string logText()
    {
        std::lock_guard lock(logMutex);
        std::string all;
        for (auto& l : log)
            all += l + "\n";
        return all;
    }
};

struct Case {
    const char* name;
    std::function<void()> action;
    std::string english, arabic;     // the box's text
    std::vector<std::string> logged; // in the log line; none: nothing is logged
};

} // namespace

TEST_F(ErrorBoxTest, EachKindOfErrorShowsItsTextAndLogsItsDetails)
{
    const std::string sql = "SELECT Secret_Col FROM Secret_Table WHERE Id = ?";
    const std::vector<Case> cases = {
        {"user error",
         [] { throw platform::UserError("الملف مقفل", "The file is locked"); },
         "The file is locked",
         "الملف مقفل",
         {}},
        {"sql error",
         [&] { throw db::SqlError("no such table: Secret_Table", sql, "SQLITE_ERROR"); },
         "A database error occurred",
         "حدث خطأ في قاعدة البيانات",
         {sql, "SQLITE_ERROR", "no such table: Secret_Table"}},
        {"unique violation",
         [&] { throw db::UniqueViolation("duplicate key value violates \"pk_t\"", sql, "23505"); },
         "This record already exists",
         "هذا السجل موجود بالفعل",
         {sql, "23505"}},
        {"connection lost",
         [&] { throw db::ConnectionError("server closed the connection", sql, "08006"); },
         "The connection to the database was lost",
         "انقطع الاتصال بقاعدة البيانات",
         {"08006", "server closed the connection"}},
        {"serialization failure",
         [&] { throw db::SerializationFailure("could not serialize access", sql, "40001"); },
         "Another user changed the same data at the same time; please try again",
         "عدّل مستخدم آخر البيانات نفسها في الوقت نفسه، حاول مرة أخرى",
         {"40001"}},
        {"conversion",
         [] { throw db::ConversionError("\"abc\" is not an integer"); },
         "A database error occurred",
         "حدث خطأ في قاعدة البيانات",
         {"\"abc\" is not an integer"}},
        {"library error",
         [] { std::vector<int>().at(3); },
         "An unexpected error occurred",
         "حدث خطأ غير متوقع",
         {"std::out_of_range"}},
        {"not an exception",
         [] { throw 42; },
         "An unexpected error occurred",
         "حدث خطأ غير متوقع",
         {"unknown type"}},
    };
    for (const auto& c : cases) {
        for (bool arabic : {false, true}) {
            log.clear();
            auto d = clickThrowing(c.action, arabic);
            const std::string where = std::string(c.name) + (arabic ? " (Arabic)" : " (English)");
            ASSERT_TRUE(d->hasDialog()) << where;
            EXPECT_EQ(d->dialog().kind, "error") << where;
            const std::string& text = d->dialog().text;
            EXPECT_EQ(text, arabic ? c.arabic : c.english) << where;
            for (const char* hidden : {"Secret", "SELECT", "std::", "platform::"})
                EXPECT_EQ(text.find(hidden), std::string::npos) << where << ": " << text;
            const std::string logged = logText();
            if (c.logged.empty())
                EXPECT_TRUE(logged.empty()) << where << ": " << logged;
            for (const auto& part : c.logged)
                EXPECT_NE(logged.find(part), std::string::npos) << where << ": " << logged;
            // The session lives on.
            d->answer(mrOk);
            EXPECT_FALSE(d->hasDialog()) << where;
        }
    }
}

TEST_F(ErrorBoxTest, AFailedStatementIsLoggedWithItsTextAndCodeButNotShown)
{
    testenv::TempDir dir("qmerr");
    db::Connection conn(db::ConnectionParams::sqlite(dir.path() / "t.db"));
    conn.open();
    auto d = clickThrowing(
        [&] { conn.query("SELECT Secret_Col FROM Secret_Table WHERE Id = ?", {7}); }, true);
    ASSERT_TRUE(d->hasDialog());
    EXPECT_EQ(d->dialog().text, "حدث خطأ في قاعدة البيانات");
    const std::string logged = logText();
    EXPECT_NE(logged.find("SELECT Secret_Col FROM Secret_Table WHERE Id = ?"), std::string::npos)
        << logged;
    EXPECT_NE(logged.find("[sql SQL logic error]"), std::string::npos) << logged;
}

TEST_F(ErrorBoxTest, ASilentAbortStaysSilent)
{
    auto d = clickThrowing([] { silentAbort(); }, false);
    EXPECT_FALSE(d->hasDialog());
    EXPECT_TRUE(logText().empty());
}
