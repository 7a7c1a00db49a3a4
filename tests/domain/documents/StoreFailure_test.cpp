// The boundary of the store services: what an exception leaves in LastErrorText and in the
// application log, for each kind of error, in both languages; and a real statement failing
// inside a service.
#include "DocStoreFixture.h"

#include "domain/documents/DocStoreFiles.h"
#include "platform/base/Error.h"
#include "platform/db/Error.h"

#include <functional>
#include <stdexcept>

using namespace storetest;
namespace db = platform::db;

namespace {

struct Case {
    const char* name;
    std::function<void()> raise;
    std::string english, arabic;     // LastErrorText
    std::vector<std::string> logged; // in the log; none: nothing is logged
};

class StoreFailureDb : public StoreTest {};

} // namespace

TEST(StoreFailure, EachKindOfErrorLeavesItsTextAndLogsItsDetails)
{
    testenv::TempDir dir("qmfail");
    Tx11AdoConnection conn(db::ConnectionParams::sqlite(dir.path() / "x.db"));
    std::string lastError;
    TzSecUserInfo acting;
    FakeRights rights;
    std::vector<std::string> log;
    TStoreContext ctx{conn, lastError, acting, rights, false};
    ctx.AppLog = [&](const std::string& line) { log.push_back(line); };

    const std::string sql = "Update Folders Set Locked=1 Where Folder_id=?";
    const std::vector<Case> cases = {
        {"store refusal",
         [] { throw docstore::StoreError("Refused as it stands"); },
         "Refused as it stands",
         "Refused as it stands",
         {}},
        {"user error",
         [] { throw platform::UserError("الجدول غير موجود", "No such table"); },
         "No such table",
         "الجدول غير موجود",
         {}},
        {"statement",
         [&] { throw db::SqlError("no such column: Locked", sql, "42703"); },
         "A database error occurred",
         "حدث خطأ في قاعدة البيانات",
         {sql, "42703", "no such column: Locked"}},
        {"busy",
         [&] { throw db::SerializationFailure("database is locked", sql, "SQLITE_BUSY"); },
         "Another user changed the same data at the same time; please try again",
         "عدّل مستخدم آخر البيانات نفسها في الوقت نفسه، حاول مرة أخرى",
         {"SQLITE_BUSY"}},
        {"library",
         [] { (void)std::stoi("x"); },
         "An unexpected error occurred",
         "حدث خطأ غير متوقع",
         {"std::invalid_argument", "stoi"}},
        {"not an exception",
         [] { throw 7; },
         "An unexpected error occurred",
         "حدث خطأ غير متوقع",
         {"unknown type"}},
    };
    for (const auto& c : cases) {
        for (bool arabic : {false, true}) {
            ctx.Arabic = arabic;
            lastError.clear();
            log.clear();
            const bool answer = [&] {
                try {
                    c.raise();
                    return true;
                } catch (...) {
                    return ctx.failed(false);
                }
            }();
            const std::string where = std::string(c.name) + (arabic ? " (Arabic)" : "");
            EXPECT_FALSE(answer) << where;
            EXPECT_EQ(lastError, arabic ? c.arabic : c.english) << where;
            EXPECT_EQ(lastError.find("Folders"), std::string::npos) << where;
            ASSERT_EQ(log.size(), c.logged.empty() ? 0u : 1u) << where;
            for (const auto& part : c.logged)
                EXPECT_NE(log[0].find(part), std::string::npos) << where << ": " << log[0];
        }
    }

    // A service that logs every failure names itself, refusals too.
    log.clear();
    try {
        throw docstore::StoreError("Refused");
    } catch (...) {
        ctx.noteFailure("DocCheckIn");
    }
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0], "DocCheckIn:Refused");
}

TEST_P(StoreFailureDb, AFailedStatementInAServiceIsLoggedButNotShown)
{
    std::vector<std::string> log;
    s->ctx->AppLog = [&](const std::string& line) { log.push_back(line); };
    conn().execute("Drop Table Folders");
    for (bool arabic : {false, true}) {
        s->ctx->Arabic = arabic;
        log.clear();
        EXPECT_FALSE(s->folders().LockFolder(1, 1));
        EXPECT_EQ(s->lastError, arabic ? "حدث خطأ في قاعدة البيانات" : "A database error occurred");
        ASSERT_FALSE(log.empty());
        EXPECT_NE(log.back().find("Folders"), std::string::npos) << log.back();
    }
}

QM_DB_TEST_SUITE(StoreFailureDb);
