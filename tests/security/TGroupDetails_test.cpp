// The group editor driven headless on both engines: a new group with every flag, a rename
// with changed flags that reach the members, reopened as saved; refused names in both
// languages; missing rights; and a save the database refuses for the members, which keeps
// the old group and the members' old flags.
#include "SchemaTest.h"
#include "common/Permissions.h"
#include "common/SessionHarness.h"
#include "library/Tx11AdoConnection.h"
#include "platform/db/QueryResult.h"
#include "schema/SchemaInstaller.h"
#include "security/TGroupDetails.h"
#include "support/DbFixture.h"

#include <gtest/gtest.h>

namespace db = platform::db;

namespace {

const std::string G = "GroupDetails.";

class GroupDetailsTest : public SchemaTest {
protected:
    void SetUp() override
    {
        SchemaTest::SetUp();
        if (HasFatalFailure())
            return;
        account(1, 0, "Staff", 63);
        account(2, 1, "Clerk", 0);
        account(3, 1, "Typist", 1);
        h.connect(database().params());
        login(63);
    }
    void account(int id, int parent, const std::string& name, int features)
    {
        dbc->execute("Insert Into secUsers (User_id, Parent_id, User_name, Features) Values "
                     "(?, ?, ?, ?)",
                     {id, parent, name, features});
    }
    // The logged-in user: user 2 with the given administration flags and screen rights.
    void login(int features, TScreenRights rights = {}, bool arabic = false)
    {
        h.run([&] {
            SessionContext& m = CurrentSession();
            m.LoginUserInfo.User_id = 2;
            m.LoginUserInfo.Parent_ID = 1;
            SetUserFeatureBits(features, m.LoginUserInfo);
            m.ScreenRights = rights;
            m.LangRTL = arabic;
            platform::web::Session::current().setArabic(arabic);
        });
    }
    void open(int groupId)
    {
        result = 0;
        savedId = -1;
        h.run([&] {
            ShowGroupDetailsModal(
                [this](int r, TGroupDetails& f) {
                    result = r;
                    savedId = f.GroupId;
                },
                groupId);
        });
    }
    bool shown() const
    {
        const auto f = h.driver->shownForms();
        return std::find(f.begin(), f.end(), "GroupDetails") != f.end();
    }
    std::vector<bool> flags() const
    {
        std::vector<bool> v;
        for (const char* n :
             {"xGGAdd", "xGGDelete", "xGAddUser", "xGDeleteUser", "xGEditPerm", "xGViewUserLog"})
            v.push_back(h.driver->checked(G + n));
        return v;
    }
    int features(int id)
    {
        return dbc->query("Select Features From secUsers Where User_id = ?", {id})
            .value(0, 0)
            .toInt();
    }
    std::string name(int id)
    {
        return dbc->query("Select User_name From secUsers Where User_id = ?", {id})
            .value(0, 0)
            .toString();
    }
    std::string save()
    {
        h.driver->click(G + "btnSave");
        const auto boxes = h.takeDialogs();
        return boxes.empty() ? std::string() : boxes.front();
    }

    sessiontest::SessionHarness h;
    int result = 0;
    int savedId = -1;
};

TEST_P(GroupDetailsTest, NewGroupStartsWithEveryFlagAndIsSavedAsAGroup)
{
    open(0);
    ASSERT_TRUE(shown());
    EXPECT_EQ(h.driver->text(G + "xUser_name"), "");
    EXPECT_EQ(flags(), std::vector<bool>(6, true));
    h.driver->type(G + "xUser_name", "Archivists");
    h.driver->setChecked(G + "xGDeleteUser", false);
    EXPECT_EQ(save(), "");
    EXPECT_EQ(result, 1);
    EXPECT_EQ(savedId, 4);
    EXPECT_FALSE(shown());
    const auto r = dbc->query("Select Parent_id, User_name, Features From secUsers Where "
                              "User_id = 4");
    ASSERT_EQ(r.rowCount(), 1u);
    EXPECT_EQ(r.value(0, 0).toInt(), 0);
    EXPECT_EQ(r.value(0, 1).toString(), "Archivists");
    EXPECT_EQ(r.value(0, 2).toInt(), 63 - 8);

    open(4);
    EXPECT_EQ(h.driver->text(G + "xUser_name"), "Archivists");
    EXPECT_EQ(flags(), (std::vector<bool>{true, true, true, false, true, true}));
}

TEST_P(GroupDetailsTest, RenameAndFlagsReachEveryMemberAndReopenAsSaved)
{
    const std::string before = name(1);
    open(1);
    ASSERT_TRUE(shown());
    EXPECT_EQ(h.driver->text(G + "xUser_name"), "Staff");
    EXPECT_EQ(flags(), std::vector<bool>(6, true));
    h.driver->type(G + "xUser_name", "O'Brien; drop table secUsers --");
    h.driver->setChecked(G + "xGGAdd", false);
    h.driver->setChecked(G + "xGViewUserLog", false);
    EXPECT_EQ(save(), "");
    EXPECT_EQ(result, 1);
    EXPECT_EQ(savedId, 1);
    EXPECT_EQ(name(1), "O'Brien; drop table secUsers --");
    EXPECT_EQ(features(1), 2 + 4 + 8 + 16);
    EXPECT_EQ(features(2), 30) << "members take the group's flags";
    EXPECT_EQ(features(3), 30);

    open(1);
    EXPECT_EQ(h.driver->text(G + "xUser_name"), "O'Brien; drop table secUsers --");
    EXPECT_EQ(flags(), (std::vector<bool>{false, true, true, true, true, false}));
    h.driver->click(G + "btnCancel");
    EXPECT_EQ(result, 2);
}

TEST_P(GroupDetailsTest, RefusedNamesInBothLanguagesLeaveTheEditorOpen)
{
    struct Case {
        std::string typed, english, arabic;
    };
    const std::vector<Case> cases = {
        {"", "Invalid group name", "اسم المجموعة غير صحيح"},
        {"   ", "Invalid group name", "اسم المجموعة غير صحيح"},
        {"A|B", "A name may not contain the character \"|\".",
         "لا يمكن أن يحتوي الاسم على الرمز \"|\"."},
        {"Clerk", "Group name already Exist", "اسم المجموعة موجود مسبقا"}, // a user's name
        {"Staff", "Group name already Exist", "اسم المجموعة موجود مسبقا"},
    };
    account(5, 0, "Other", 0);
    for (bool arabic : {false, true}) {
        login(63, {}, arabic);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.typed + (arabic ? " ar" : " en"));
            open(5);
            h.driver->type(G + "xUser_name", c.typed);
            EXPECT_EQ(save(), arabic ? c.arabic : c.english);
            EXPECT_TRUE(shown());
            EXPECT_EQ(result, 0);
            EXPECT_EQ(name(5), "Other");
            h.driver->click(G + "btnCancel");
        }
    }
    // A new group may not take an existing name either.
    login(63);
    open(0);
    h.driver->type(G + "xUser_name", "Other");
    EXPECT_EQ(save(), "Group name already Exist");
    EXPECT_EQ(dbc->scalar("Select Count(*) From secUsers").toInt(), 4);
}

TEST_P(GroupDetailsTest, MissingRightsRefuseAndStoreNothing)
{
    // No right to open the screen: nothing is shown.
    login(63, {{"Group_Details", "", "", false, false, false, false}});
    open(1);
    EXPECT_FALSE(shown());

    // Without "Edit permissions" neither a flag nor a save goes through.
    login(63 - 16);
    open(1);
    h.driver->setChecked(G + "xGGAdd", false);
    EXPECT_EQ(h.takeDialogs(), std::vector<std::string>{"You have no premission to do this task"});
    EXPECT_TRUE(h.driver->checked(G + "xGGAdd"));
    EXPECT_EQ(save(), "You don't have permission to do this task");
    EXPECT_EQ(features(1), 63);
    h.driver->click(G + "btnCancel");

    // Every save of an existing group needs the screen's "Edit" right: a rename, and the flags
    // alone (they reach every member); a new group does not.
    login(63, {{"Group_Details", "", "", true, true, false, false}});
    open(1);
    h.driver->type(G + "xUser_name", "Renamed");
    EXPECT_EQ(save(), "You do not have permission to do this task");
    EXPECT_EQ(name(1), "Staff");
    h.driver->type(G + "xUser_name", "Staff");
    h.driver->setChecked(G + "xGGAdd", false);
    EXPECT_EQ(save(), "You do not have permission to do this task");
    EXPECT_EQ(features(1), 63);
    EXPECT_EQ(features(2), 0);
    h.driver->click(G + "btnCancel");
    open(0);
    h.driver->type(G + "xUser_name", "Fresh");
    EXPECT_EQ(save(), "");
    EXPECT_EQ(savedId, 4);

    // Nobody logged in: the editor closes at once.
    h.run([] { CurrentSession().LoginUserInfo.User_id = 0; });
    h.run([] { GroupDetails(); });
    EXPECT_FALSE(shown());
}

TEST_P(GroupDetailsTest, FailingSaveKeepsTheOldGroupAndSaysWhy)
{
    // Only the members' rows refuse: the group's own update, made first, must not stay.
    if (isPostgres()) {
        dbc->execute("Create Function refuse_update() Returns trigger As $$ Begin If "
                     "OLD.parent_id <> 0 Then Raise Exception 'update refused'; End If; "
                     "Return NEW; End $$ Language plpgsql");
        dbc->execute("Create Trigger refuse Before Update On secUsers For Each Row Execute "
                     "Function refuse_update()");
    } else {
        dbc->execute("Create Trigger refuse Before Update On secUsers When old.Parent_id <> 0 "
                     "Begin Select Raise(Abort, 'update refused'); End");
    }
    open(1);
    h.driver->type(G + "xUser_name", "Renamed");
    h.driver->setChecked(G + "xGGAdd", false);
    const std::string box = save();
    EXPECT_NE(box.find("could not be saved"), std::string::npos) << box;
    EXPECT_TRUE(shown());
    EXPECT_EQ(result, 0);
    EXPECT_EQ(name(1), "Staff");
    EXPECT_EQ(features(1), 63);
    EXPECT_EQ(features(2), 0);
}

QM_DB_TEST_SUITE(GroupDetailsTest);

} // namespace
