// The notification inbox driven headless on both engines: each page lists only its kind of
// notification for the user, unread and not ignored by default and everything with "Show All";
// marking read or ignoring takes a row off the default view and is refused (and hidden) on the
// correspondence page without the assign right; a manager adds one or all managed users;
// a chosen template notifies its recipients; both languages.
#include "archive/TNotificationViewEdit.h"
#include "archive/workflow/TNotificationEdit.h"
#include "platform/base/Error.h"
#include "common/SessionHarness.h"
#include "library/Tx11AdoConnection.h"
#include "schema/SchemaInstaller.h"
#include "support/DbFixture.h"
#include "support/ScreenTexts.h"

#include <gtest/gtest.h>

namespace {

const std::string F = "NotificationViewEdit.";

class NotificationViewTest : public testenv::DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        if (HasFatalFailure())
            return;
        dbc = std::make_unique<Tx11AdoConnection>(database().params());
        dbc->Open();
        schema::SchemaInstaller::create(*dbc);
        // User 1 manages department 4 (employee 50); users 2 (dept 4) and 3 (dept 7, below it)
        // are his; user 9 is nobody's.
        dbc->execute("insert into department (Dept_id, Parent_id, Name_a) values (4, 0, 'Sales'), "
                     "(7, 4, 'North')");
        dbc->execute("insert into Employees (Emp_id, Dept_ID, IsManager, Manage_Dept_ID, Name_a) "
                     "values (50, 1, 1, 4, 'Boss'), (51, 4, 0, 0, 'Ali'), (52, 7, 0, 0, 'Huda')");
        dbc->execute("insert into secUsers (User_id, Parent_id, User_name, Emp_Id) values "
                     "(1, 10, 'boss', 50), (2, 10, 'ali', 51), (3, 10, 'huda', 52), "
                     "(9, 10, 'zaid', 0)");
        dbc->execute("insert into Notification (Notify_ID, Notify_UserIds, Notify_Subject, "
                     "Notify_Message) values (1, '2,0,3', 'Reply due', 'Please reply'), "
                     "(2, '0', 'Nobody', '')");
        // Correspondence rows (Treatment_id > 0) and document rows (0), by recipient and state.
        inbox(11, 1, 5, 0, 0); // mine, correspondence, unread
        inbox(12, 1, 5, 1, 0); // mine, read
        inbox(13, 1, 5, 0, 1); // mine, ignored
        inbox(14, 1, 0, 0, 0); // mine, document
        inbox(15, 2, 6, 0, 0); // managed user 2
        inbox(16, 3, 6, 0, 0); // managed user 3
        inbox(17, 9, 6, 0, 0); // someone else
        inbox(18, 2, 0, 0, 0); // managed user 2, document
        h.connect(database().params());
        login(false, true);
    }
    void TearDown() override
    {
        dbc.reset();
        DbTest::TearDown();
    }
    void inbox(int id, int to, int treatment, int seen, int ignored)
    {
        dbc->execute("insert into WorkflowInbox (InboxId, Action_Notify_ID, Doc_Id, Treatment_id, "
                     "From_User_ID, To_User_ID, IssueDate, Seen, InboxIgnore) "
                     "values (?, 1, 0, ?, 9, ?, 20260105, ?, ?)",
                     {id, treatment, to, seen, ignored});
    }
    void login(bool arabic, bool canAssign)
    {
        h.run([&] {
            SessionContext& m = CurrentSession();
            m.LoginUserInfo.User_id = 1;
            m.LoginUserInfo.Parent_ID = 10;
            m.LoginUserInfo.secFolder.CanAssign = canAssign;
            m.ScreenRights.clear();
            m.LangRTL = arabic;
            platform::web::Session::current().setArabic(arabic);
        });
    }
    void open()
    {
        h.run([] { ShowNotificationViewEdit(); });
    }
    // The InboxIds a page lists, in order.
    std::vector<std::string> ids(const char* page)
    {
        std::vector<std::string> out;
        h.run([&] {
            auto* f = dynamic_cast<TNotificationViewEdit*>(
                platform::web::Session::current().findForm(TNotificationViewEdit::kFormName));
            ASSERT_NE(f, nullptr);
            for (int id : (std::string(page) == "Treatment" ? f->Page1 : f->Page2).ids)
                out.push_back(std::to_string(id));
        });
        return out;
    }
    int scalar(const std::string& sql) { return dbc->scalar(sql).toInt(); }

    sessiontest::SessionHarness h;
    std::unique_ptr<Tx11AdoConnection> dbc;
};

using V = std::vector<std::string>;

TEST_P(NotificationViewTest, EachPageListsItsKindUnreadByDefaultAndEverythingWithShowAll)
{
    open();
    EXPECT_EQ(ids("Treatment"), V{"11"});
    EXPECT_EQ(ids("General"), V{"14"});
    EXPECT_EQ(h.driver->text(F + "TreatmentSubject"), "Reply due");
    EXPECT_EQ(h.driver->text(F + "TreatmentBody"), "Please reply");
    h.driver->setChecked(F + "TreatmentShowAll", true);
    EXPECT_EQ(ids("Treatment"), (V{"11", "12", "13"}));
    EXPECT_EQ(ids("General"), V{"14"}) << "the other page keeps its view";
    h.driver->setChecked(F + "GeneralShowAll", true);
    EXPECT_EQ(ids("General"), V{"14"});
}

TEST_P(NotificationViewTest, MarkReadAndIgnoreTakeTheRowOffTheDefaultViewOnly)
{
    inbox(19, 1, 5, 0, 0);
    open();
    ASSERT_EQ(ids("Treatment"), (V{"11", "19"}));
    h.driver->selectRow(F + "TreatmentG", 1);
    h.driver->click(F + "TreatmentMarkRead");
    EXPECT_FALSE(h.driver->hasDialog());
    EXPECT_EQ(ids("Treatment"), V{"11"});
    EXPECT_EQ(scalar("select Seen from WorkflowInbox where InboxId = 19"), 1);
    EXPECT_GT(scalar("select SeenDate from WorkflowInbox where InboxId = 19"), 20260000);
    EXPECT_EQ(scalar("select Seen from WorkflowInbox where InboxId = 11"), 0) << "only the row";

    h.driver->click(F + "GeneralIgnore");
    EXPECT_EQ(ids("General"), V{});
    EXPECT_EQ(scalar("select InboxIgnore from WorkflowInbox where InboxId = 14"), 1);
    h.driver->click(F + "GeneralIgnore"); // an empty page: nothing happens
    EXPECT_FALSE(h.driver->hasDialog());

    h.driver->setChecked(F + "TreatmentShowAll", true);
    EXPECT_EQ(ids("Treatment"), (V{"11", "12", "13", "19"})) << "read rows stay with Show All";
    const auto rows = h.driver->gridRows(F + "TreatmentG", 3, 1);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][9], "Yes") << "Read";
}

TEST_P(NotificationViewTest, WithoutTheAssignRightTheCorrespondencePageCannotBeMarked)
{
    login(false, false);
    open();
    EXPECT_FALSE(h.driver->visible(F + "TreatmentMarkRead"));
    EXPECT_FALSE(h.driver->visible(F + "TreatmentIgnore"));
    EXPECT_TRUE(h.driver->visible(F + "GeneralMarkRead"));
    // A forged click is refused and changes nothing.
    h.run([] {
        auto* f = dynamic_cast<TNotificationViewEdit*>(
            platform::web::Session::current().findForm(TNotificationViewEdit::kFormName));
        EXPECT_THROW(f->Mark(f->Page1, true), platform::UserError);
    });
    EXPECT_EQ(scalar("select Seen from WorkflowInbox where InboxId = 11"), 0);
}

TEST_P(NotificationViewTest, AManagerAddsOneOrAllOfHisUsersToTheCorrespondencePage)
{
    open();
    EXPECT_FALSE(h.driver->enabled(F + "cmbUnderMyCntr"));
    const auto items = h.driver->items(F + "cmbUnderMyCntr");
    ASSERT_EQ(items.size(), 3u) << "all, then users 2 and 3";
    EXPECT_EQ(items.front(), "-1: All employees under my manage");
    h.driver->setChecked(F + "ChUnderMyCntr", true);
    EXPECT_TRUE(h.driver->enabled(F + "cmbUnderMyCntr"));
    EXPECT_EQ(ids("Treatment"), (V{"11", "15", "16"})) << "the first entry: all of them";
    EXPECT_EQ(ids("General"), V{"14"}) << "only the correspondence page reloads";
    h.driver->select(F + "cmbUnderMyCntr", 2);
    EXPECT_EQ(ids("Treatment"), (V{"11", "16"}));
    h.driver->setChecked(F + "ChUnderMyCntr", false);
    EXPECT_EQ(ids("Treatment"), V{"11"});
}

TEST_P(NotificationViewTest, SendNotifyWritesARowForEachRecipientOfTheChosenTemplate)
{
    open();
    const int before = scalar("select count(*) from WorkflowInbox");
    h.driver->click(F + "x11BitBtn1");
    ASSERT_TRUE(h.driver->exists("NotificationEdit.btnOk"));
    // Choose template 1 in the editor and accept it.
    h.run([] {
        auto* e = dynamic_cast<TNotificationEdit*>(
            platform::web::Session::current().findForm("NotificationEdit"));
        e->Load(1);
    });
    h.driver->click("NotificationEdit.btnOk");
    EXPECT_EQ(h.takeDialogs(), std::vector<std::string>{});
    EXPECT_EQ(scalar("select count(*) from WorkflowInbox"), before + 2) << "users 2 and 3";
    EXPECT_EQ(scalar("select count(*) from WorkflowInbox where Action_Notify_ID = 1 and "
                     "From_User_ID = 1 and To_User_ID in (2, 3)"),
              2);
}

TEST_P(NotificationViewTest, NothingOpensWithoutTheRightAndTheTextsFollowTheLanguage)
{
    h.run([] {
        TzSecUsersFormPreviliges r;
        r.ScreenKey = TNotificationViewEdit::kScreenKey;
        CurrentSession().ScreenRights = {r};
    });
    open();
    EXPECT_EQ(h.takeDialogs(),
              (std::vector<std::string>{"You do not have permission to do this task"}));
    EXPECT_FALSE(h.driver->exists(F + "Pages"));
    for (bool arabic : {false, true}) {
        login(arabic, true);
        open();
        h.run([&] {
            auto* f = platform::web::Session::current().findForm(TNotificationViewEdit::kFormName);
            ASSERT_NE(f, nullptr);
            EXPECT_EQ(testenv::textsInTheWrongLanguage(*f, arabic), std::vector<std::string>{});
            f->close();
        });
    }
}

QM_DB_TEST_SUITE(NotificationViewTest);

} // namespace
