#include "security/TdocSecurity.h"

#include "common/Permissions.h"
#include "library/LibUtils.h"
#include "platform/web/Application.h"
#include "platform/web/Session.h"
#include "platform/web/testing/HeadlessDriver.h"
#include "security/RightsFixture.h"
#include "security/TFolderDocSecurity.h"
#include "session/SessionContext.h"
#include "support/TestEnv.h"

#include <sodium.h>

#include <string>

namespace {

using rightstest::Masks;
using rightstest::RightsTest;

constexpr int G = 10;
constexpr int U = 11;
constexpr int U2 = 12;
constexpr int F = 5;
constexpr int D = 50;

std::string hashed(const std::string& password)
{
    EXPECT_GE(sodium_init(), 0);
    char out[crypto_pwhash_STRBYTES];
    EXPECT_EQ(crypto_pwhash_str(out, password.data(), password.size(), crypto_pwhash_OPSLIMIT_MIN,
                                crypto_pwhash_MEMLIMIT_MIN),
              0);
    return out;
}

class DocSecurity : public RightsTest {
protected:
    void SetUp() override
    {
        RightsTest::SetUp();
        if (HasFatalFailure())
            return;
        addAccount(G, 0, "Clerks", 5, {7, 9, 11}, hashed("groupPass"));
        addAccount(U, G, "huda", 1, {31, 255, 255}, hashed("S3cret!"));
        addAccount(U2, G, "O'Brien", 2, {1, 1, 1}, LetterPairEncode("old"));
    }
    // db is made in SetUp, after the members; the constructor keeps no connection (every
    // call takes one), so it gets one that is never opened.
    Tx11AdoConnection unopened;
    TdocSecurity sec{unopened};
};

TEST_P(DocSecurity, ForwardsAndTakesTheMessage)
{
    EXPECT_TRUE(sec.UserCanViewFolder(*db, 999, F, D, 7)); // whatever the rights
    EXPECT_TRUE(sec.IntilizeUserFolderPerm(*db, U, F));
    EXPECT_EQ(row(U, F, 0)->doc, 255);
    EXPECT_TRUE(sec.InitializeUserDocPerm(*db, U, F, D));
    EXPECT_EQ(sec.GetFolderDOCPermisions(*db, U, F, D, 0).substr(0, 8), "11|huda|");
    int f = 0, fo = 0, d = 0, t = 0;
    sec.GetUserMainPerm(*db, U, f, fo, d, t);
    EXPECT_EQ(fo, 31);

    // A failure below shows in the facade's message.
    addRow(G, F, 0, 0, {1, 1, 1});
    EXPECT_FALSE(sec.UpadateNewUserFolderDocPerm(*db, U)); // U already has that folder row
    EXPECT_FALSE(sec.ErrorMsg.empty());
    EXPECT_EQ(sec.ErrorMsg, sec.FoldDocSec->ErrorMsg);
    EXPECT_EQ(sec.ErrorMessage(), sec.ErrorMsg);

    EXPECT_TRUE(sec.CopyUserPermitions(*db, U, U2));
    EXPECT_TRUE(sec.UpdateUserFolderDocPerm(*db, U, F, 0, 0));
    EXPECT_TRUE(sec.DelUserDocPermAfetrDeleteDoc(*db, U, F, D, 0));
    EXPECT_TRUE(sec.DelUserFolderPermAfetrDeleteFolder(*db, U, F));
    EXPECT_TRUE(sec.EmptyDeletedUserFolderDocPerm(*db, U));
    EXPECT_EQ(count("SecFolderDoc"), 0);
}

TEST_P(DocSecurity, OverrideChildrenWithTheGroupsMasks)
{
    addRow(U, F, 0, 0, {31, 255, 255});
    addRow(U2, F, D, 0, {1, 1, 1});
    addRow(G, F, 0, 0, {2, 2, 2});
    addAccount(20, 0, "Other group", 0, {0, 0, 0});
    addAccount(21, 20, "someone", 3, {3, 3, 3});

    // All masks 0: the group's stored masks, its correspondence mask included.
    EXPECT_TRUE(sec.OverrideChildrenPremissions(*db, G, 0, 0, 0, 0));
    int features = 0;
    for (int member : {U, U2}) {
        const Masks m = mainMasks(member, &features);
        EXPECT_EQ(features, 5);
        EXPECT_EQ(m.folder, 7);
        EXPECT_EQ(m.doc, 9);
        EXPECT_EQ(m.treat, 11);
    }
    EXPECT_EQ(row(U, F, 0)->treat, 11);
    EXPECT_EQ(row(U2, F, D)->doc, 9);
    EXPECT_EQ(row(G, F, 0)->folder, 2); // the group's own row stays
    EXPECT_EQ(mainMasks(21, &features).folder, 3);
    EXPECT_EQ(mainMasks(G, &features).folder, 7);

    // Given masks are written as they are, even with zeros.
    EXPECT_TRUE(sec.OverrideChildrenPremissions(*db, G, 1, 0, 0, 0));
    const Masks m = mainMasks(U, &features);
    EXPECT_EQ(features, 1);
    EXPECT_EQ(m.folder + m.doc + m.treat, 0);
    EXPECT_EQ(row(U, F, 0)->folder, 7); // rows take the group's main masks
}

TEST_P(DocSecurity, OverrideChildrenFailsWholeOrNotAtAll)
{
    db->execute("Drop Table SecFolderDoc");
    // The members' masks would change first; the rights rows cannot follow: nothing changes.
    EXPECT_FALSE(sec.OverrideChildrenPremissions(*db, G, 1, 1, 1, 1));
    EXPECT_FALSE(sec.ErrorMsg.empty());
    int features = 0;
    EXPECT_EQ(mainMasks(U, &features).folder, 31);
    EXPECT_EQ(features, 1);
    EXPECT_FALSE(db->inTransaction());

    Tx11AdoConnection closed(database().params());
    sec.ErrorMsg.clear();
    EXPECT_FALSE(sec.OverrideChildrenPremissions(closed, G, 1, 1, 1, 1));
    EXPECT_FALSE(sec.ErrorMsg.empty());
}

TEST_P(DocSecurity, AccountRightsTextRoundTrip)
{
    const std::string text = sec.GetAccountInfo(*db, "huda");
    TzSecUserInfo info;
    StrToDocAccount(text, info);
    EXPECT_EQ(info.User_id, U);
    EXPECT_EQ(info.Parent_ID, G);
    EXPECT_TRUE(info.secUser.CanAddGroup);
    EXPECT_TRUE(info.secTreat.CanLock);
    EXPECT_EQ(sec.GetUserInfo(*db, U), text);
    EXPECT_EQ(sec.GetAccountInfo(*db, "nobody"), "");
    EXPECT_EQ(sec.GetAccountInfo(*db, "huda' or '1'='1"), ""); // bound, never SQL

    const std::string before = snapshot();
    EXPECT_TRUE(sec.UpdateAccountInfo(*db, U, text));
    EXPECT_EQ(snapshot(), before);

    // A name with a quote travels as a value.
    const std::string obrien = sec.GetAccountInfo(*db, "O'Brien");
    ASSERT_FALSE(obrien.empty());
    StrToDocAccount(obrien, info);
    info.User_name = "O'Brien-Smith";
    info.secDoc.CanDel = true;
    std::string changed;
    DocAccountToStr(info, changed);
    EXPECT_TRUE(sec.UpdateAccountInfo(*db, U2, changed));
    int features = 0;
    EXPECT_EQ(mainMasks(U2, &features).doc, 1 | 4);
    EXPECT_EQ(features, 2);
    EXPECT_EQ(count("secUsers", "User_name = 'O''Brien-Smith'"), 1);
    EXPECT_EQ(count("secUsers", "User_pass IS NOT NULL And User_id = 12"), 1); // untouched

    // A missing account is inserted.
    info.User_id = 30;
    info.User_name = "new one";
    DocAccountToStr(info, changed);
    EXPECT_TRUE(sec.UpdateAccountInfo(*db, 30, changed));
    EXPECT_EQ(count("secUsers", "User_id = 30"), 1);

    // A name another account has: refused by the database, False with its message.
    info.User_name = "huda";
    DocAccountToStr(info, changed);
    sec.ErrorMsg.clear();
    EXPECT_FALSE(sec.UpdateAccountInfo(*db, 30, changed));
    EXPECT_FALSE(sec.ErrorMsg.empty());
}

TEST_P(DocSecurity, Accounts)
{
    struct Case {
        const char* name;
        const char* password;
        bool valid;
    };
    const Case cases[] = {
        {"huda", "S3cret!", true},    {"huda", "s3cret!", false},     // case counts
        {"huda", "S3cret", false},    {"Clerks", "groupPass", false}, // a group never logs in
        {"O'Brien", "old", true}, // an older letter-pair password
        {"O'Brien", "OLD", false},    {"nobody", "x", false},
        {"huda", "S3cret!;", false}, // texts with the login's refused tokens
        {"huda--", "S3cret!", false}, {"legend", "S3cret!", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(sec.IsAccountValid(*db, c.name, c.password), c.valid)
            << c.name << " / " << c.password;
    EXPECT_TRUE(sec.Login_User(*db, "huda", "S3cret!"));
    EXPECT_FALSE(sec.Login_User(*db, "huda", "wrong"));

    EXPECT_TRUE(sec.IsUserNameValid(*db, U, "huda")); // its own name
    EXPECT_FALSE(sec.IsUserNameValid(*db, U2, "huda"));
    EXPECT_TRUE(sec.IsUserNameValid(*db, U2, "x' or '1'='1"));

    EXPECT_FALSE(sec.CanDeleteUser(*db, G, true)); // has members
    addAccount(20, 0, "Empty group", 0, {0, 0, 0});
    EXPECT_TRUE(sec.CanDeleteUser(*db, 20, true));
    EXPECT_TRUE(sec.CanDeleteUser(*db, U2, false));
    db->execute("Insert Into Doc_Store (Doc_id, Folder_id, User_id) Values (1, 1, ?)", {U2});
    EXPECT_FALSE(sec.CanDeleteUser(*db, U2, false)); // owns a document
    db->execute("Delete From secUsers Where User_id = ?", {U2});
    EXPECT_FALSE(sec.CanDeleteUser(*db, U, false)); // the last user

    db->execute("Insert Into secLog (Log_date, Log_time, User_id) Values (20260105, 1, 11), "
                "(20260110, 1, 12), (20260120, 1, 11)");
    EXPECT_TRUE(sec.CLearUserLog(*db, U, 20260101, 20260110));
    EXPECT_EQ(count("secLog"), 1);
}

TEST_P(DocSecurity, LoginWritesTheUserLogRow)
{
    // The user log is written on the session's connection: run the login inside a session.
    testenv::TempDir home("qmlogin");
    platform::web::ApplicationOptions o;
    o.home = home.path();
    platform::web::Application app(o);
    bool ran = false;
    app.setSessionFactory([&](platform::web::Session& s) {
        SessionContext& m = CreateSessionContext(s);
        m.Conn.setParams(database().params());
        m.Conn.Open();
        EXPECT_TRUE(sec.Login_User(m.Conn, "huda", "S3cret!"));
        EXPECT_FALSE(sec.Login_User(m.Conn, "huda", "nope"));
        ran = true;
    });
    platform::web::testing::HeadlessDriver driver(app);
    driver.open();
    app.endAll();
    ASSERT_TRUE(ran);
    EXPECT_EQ(count("secLog", "User_id = 11 And Op_security = 128 And Op_folder = 0 And Op_doc = "
                              "0 And OP_Remarks = 'Log in  success of User Name :huda'"),
              1);
    EXPECT_EQ(count("secLog", "User_id = 0 And OP_Remarks = 'Log in Failed of User Name :huda'"),
              1);
}

TEST_P(DocSecurity, FailedChecksNeverAnswerYes)
{
    db->execute("Drop Table secUsers");
    sec.ErrorMsg.clear();
    EXPECT_FALSE(sec.IsUserNameValid(*db, U, "fresh"));
    EXPECT_FALSE(sec.ErrorMsg.empty());
    EXPECT_FALSE(sec.CanDeleteUser(*db, G, true));
    EXPECT_FALSE(sec.CanDeleteUser(*db, U, false));
    EXPECT_FALSE(sec.IsAccountValid(*db, "huda", "S3cret!"));
    EXPECT_FALSE(sec.UpdateAccountInfo(*db, U, "11|huda|10"));
    db->execute("Drop Table secLog");
    EXPECT_FALSE(sec.CLearUserLog(*db, U, 0, 99999999));
}

QM_DB_TEST_SUITE(DocSecurity);

} // namespace
