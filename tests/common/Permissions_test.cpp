/*
 * Tests the permission helpers: the four integer masks and the flag groups of TzSecUserInfo, the
 * pipe-separated account and rights texts, and parsing and lookup of screen-rights lists. One
 * table of BitCase rows ties each flag to its mask and bit. The decoded and encoded helpers
 * round-trip through SetUserPermissionBits and GetUserPermissionBits, so any test can walk the
 * whole table. Session tests run their body inside a headless application's first event through
 * inSession, because GetScreenPermission reads the current session's LoginUserInfo and
 * ScreenRights.
 */
#include "common/Permissions.h"

#include "common/ScreenRegistry.h"
#include "platform/web/Application.h"
#include "platform/web/Session.h"
#include "platform/web/testing/HeadlessDriver.h"
#include "session/SessionContext.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// --- Masks ------------------------------------------------------------------------------------

enum class Mask { Features, Folder, Doc, Treat };

// One row per flag: the mask it belongs to, its single-bit value, a label for failure messages,
// and an accessor that reads the flag from a decoded account.
struct BitCase {
    Mask mask;
    int bit;
    // Only a label, and not unique: CanAdd, CanDel and others appear under several masks, so
    // traces also print the bit.
    const char* flag;
    std::function<bool(const TzSecUserInfo&)> get;
};

// Passes 0 for the three other masks, so only flags of the chosen group can come out set;
// decoded(Mask::Doc, 8) sets only secDoc.CanCheck.
TzSecUserInfo decoded(Mask mask, int value)
{
    TzSecUserInfo info;
    SetUserPermissionBits(mask == Mask::Features ? value : 0, mask == Mask::Folder ? value : 0,
                          mask == Mask::Doc ? value : 0, mask == Mask::Treat ? value : 0, info);
    return info;
}

// Reads all four masks back and returns just the asked one, so a test can check one group while
// the others stay 0.
int encoded(Mask mask, const TzSecUserInfo& info)
{
    int f = 0, fo = 0, d = 0, t = 0;
    GetUserPermissionBits(info, f, fo, d, t);
    switch (mask) {
    case Mask::Features:
        return f;
    case Mask::Folder:
        return fo;
    case Mask::Doc:
        return d;
    case Mask::Treat:
        return t;
    }
    // Reached only for a value outside the four enumerators, since each case returns.
    return -1;
}

const std::vector<BitCase>& bitCases()
{
    // Built once on first call and shared by every test. The bits fix each mask's width: Features
    // 1..32 is six flags (63), Folder 1..16 is five (31), Doc and Treat 1..128 are eight each
    // (255).
    static const std::vector<BitCase> cases{
        {Mask::Features, 1, "CanAddGroup", [](auto& i) { return i.secUser.CanAddGroup; }},
        {Mask::Features, 2, "CanDelGroup", [](auto& i) { return i.secUser.CanDelGroup; }},
        {Mask::Features, 4, "CanAddUser", [](auto& i) { return i.secUser.CanAddUser; }},
        {Mask::Features, 8, "CanDelUser", [](auto& i) { return i.secUser.CanDelUser; }},
        {Mask::Features, 16, "CanEditPerm", [](auto& i) { return i.secUser.CanEditPerm; }},
        {Mask::Features, 32, "CanViewUserLog", [](auto& i) { return i.secUser.CanViewUserLog; }},
        {Mask::Folder, 1, "CanAdd", [](auto& i) { return i.secFolder.CanAdd; }},
        {Mask::Folder, 2, "CanDel", [](auto& i) { return i.secFolder.CanDel; }},
        {Mask::Folder, 4, "CanMove", [](auto& i) { return i.secFolder.CanMove; }},
        {Mask::Folder, 8, "CanLock", [](auto& i) { return i.secFolder.CanLock; }},
        {Mask::Folder, 16, "CanAssign", [](auto& i) { return i.secFolder.CanAssign; }},
        {Mask::Doc, 1, "CanAdd", [](auto& i) { return i.secDoc.CanAdd; }},
        {Mask::Doc, 2, "CanCopyOut", [](auto& i) { return i.secDoc.CanCopyOut; }},
        {Mask::Doc, 4, "CanDel", [](auto& i) { return i.secDoc.CanDel; }},
        {Mask::Doc, 8, "CanCheck", [](auto& i) { return i.secDoc.CanCheck; }},
        {Mask::Doc, 16, "CanUndo", [](auto& i) { return i.secDoc.CanUndo; }},
        {Mask::Doc, 32, "CanMove", [](auto& i) { return i.secDoc.CanMove; }},
        {Mask::Doc, 64, "CanEdit", [](auto& i) { return i.secDoc.CanEdit; }},
        {Mask::Doc, 128, "CanLock", [](auto& i) { return i.secDoc.CanLock; }},
        {Mask::Treat, 1, "CanAdd", [](auto& i) { return i.secTreat.CanAdd; }},
        {Mask::Treat, 2, "CanCopyOut", [](auto& i) { return i.secTreat.CanCopyOut; }},
        {Mask::Treat, 4, "CanDel", [](auto& i) { return i.secTreat.CanDel; }},
        {Mask::Treat, 8, "CanCheck", [](auto& i) { return i.secTreat.CanCheck; }},
        {Mask::Treat, 16, "CanUndo", [](auto& i) { return i.secTreat.CanUndo; }},
        {Mask::Treat, 32, "CanMove", [](auto& i) { return i.secTreat.CanMove; }},
        {Mask::Treat, 64, "CanEdit", [](auto& i) { return i.secTreat.CanEdit; }},
        {Mask::Treat, 128, "CanLock", [](auto& i) { return i.secTreat.CanLock; }},
    };
    return cases;
}

// Setting a row's bit alone must set its flag and re-encode to exactly that bit, and setting all
// other bits must leave it clear; together these show no two flags of a group share a bit.
TEST(PermissionBits, EachFlagHasItsOwnBit)
{
    for (const BitCase& c : bitCases()) {
        SCOPED_TRACE(std::string(c.flag) + " bit " + std::to_string(c.bit));
        const TzSecUserInfo one = decoded(c.mask, c.bit);
        EXPECT_TRUE(c.get(one));
        EXPECT_EQ(encoded(c.mask, one), c.bit); // no other flag of the set came with it
        // Every other bit of the twelve leaves this flag clear.
        const TzSecUserInfo others = decoded(c.mask, 4095 & ~c.bit);
        EXPECT_FALSE(c.get(others));
    }
}

TEST(PermissionBits, WholeMasks)
{
    TzSecUserInfo all;
    SetUserPermissionBits(4095, 4095, 4095, 4095, all);
    for (const BitCase& c : bitCases())
        EXPECT_TRUE(c.get(all)) << c.flag;
    int f = 0, fo = 0, d = 0, t = 0;
    GetUserPermissionBits(all, f, fo, d, t);
    // All bits in gives back only each mask's width: 63 for six feature flags, 31 for five folder
    // flags, 255 for eight document and eight correspondence flags.
    EXPECT_EQ(f, 63);
    EXPECT_EQ(fo, 31);
    EXPECT_EQ(d, 255);
    EXPECT_EQ(t, 255);

    // Bits above a mask's width are ignored both ways (-1 has every bit set).
    TzSecUserInfo high;
    // -1 sets every bit of an int, so the same widths coming back shows higher bits are dropped
    // rather than stored.
    SetUserPermissionBits(-1, -1, -1, -1, high);
    GetUserPermissionBits(high, f, fo, d, t);
    EXPECT_EQ(f, 63);
    EXPECT_EQ(fo, 31);
    EXPECT_EQ(d, 255);
    EXPECT_EQ(t, 255);

    // Starts from the full account so zeroing is shown to clear flags, not just to read default
    // values.
    TzSecUserInfo none = all;
    SetUserPermissionBits(0, 0, 0, 0, none);
    for (const BitCase& c : bitCases())
        EXPECT_FALSE(c.get(none)) << c.flag;

    // SetUserFeatureBits touches secUser only.
    TzSecUserInfo features = all;
    // 5 is bits 1 and 4, CanAddGroup and CanAddUser; the account was full beforehand.
    SetUserFeatureBits(5, features);
    GetUserFeatureBits(features, f);
    EXPECT_EQ(f, 5);
    GetUserPermissionBits(features, f, fo, d, t);
    // Folder and document masks still full shows the feature setter left the other groups alone.
    EXPECT_EQ(fo, 31);
    EXPECT_EQ(d, 255);

    TzSecUsersFormPreviliges screen;
    // 5 | 16 is 21. Bits 1 and 4 set CanOperate and CanEdit; bit 16 has no screen flag, so it is
    // dropped and ScreenRightBits gives 5.
    SetScreenRightBits(5 | 16, screen);
    EXPECT_TRUE(screen.CanOperate);
    EXPECT_FALSE(screen.CanAdd);
    EXPECT_TRUE(screen.CanEdit);
    EXPECT_FALSE(screen.CanDel);
    EXPECT_EQ(ScreenRightBits(screen), 5);
}

// --- Texts ------------------------------------------------------------------------------------

TzSecUserInfo sampleAccount()
{
    // A negative Emp_Id and a non-ASCII department name check that the texts carry signs and UTF-8
    // unchanged.
    TzSecUserInfo u;
    u.User_id = 17;
    u.Dept_ID = 3;
    u.Dept_Name = "المالية";
    u.Emp_Id = -42;
    u.Emp_Name = "Huda";
    u.User_name = "huda.k";
    u.Parent_ID = 2;
    u.Group_Name = "Clerks";
    // Feature mask 37 sets CanAddGroup, CanAddUser and CanViewUserLog; folder 17 sets CanAdd and
    // CanAssign; document 130 sets CanCopyOut and CanLock; correspondence 64 sets CanEdit.
    SetUserPermissionBits(1 | 4 | 32, 1 | 16, 2 | 128, 64, u);
    return u;
}

TEST(PermissionTexts, AccountAndScreenTextsAsWritten)
{
    // Each entry is a key, two empty caption fields, then CanOperate, CanAdd, CanEdit and CanDel
    // in that order.
    const TScreenRights screens{{"Group_Sec", "", "", true, false, false, false},
                                {"User_Log", "", "", true, true, true, false}};
    std::string gr, scr;
    UserAccountToStr(sampleAccount(), screens, gr, scr);
    // Eight account fields, then the six feature flags in bit order:
    // TRUE|FALSE|TRUE|FALSE|FALSE|TRUE is mask 37. Each screen entry is written as its key and
    // four flags, with no captions.
    EXPECT_EQ(gr, "17|3|المالية|-42|Huda|huda.k|2|Clerks|TRUE|FALSE|TRUE|FALSE|FALSE|TRUE");
    EXPECT_EQ(scr, "Group_Sec|TRUE|FALSE|FALSE|FALSE|User_Log|TRUE|TRUE|TRUE|FALSE");

    // A default account writes 0 and empty fields with every flag FALSE, and an empty screen list
    // gives an empty text with no separator.
    UserAccountToStr(TzSecUserInfo{}, {}, gr, scr);
    EXPECT_EQ(gr, "0|0||0|||0||FALSE|FALSE|FALSE|FALSE|FALSE|FALSE");
    EXPECT_EQ(scr, "");

    std::string rights;
    DocAccountToStr(sampleAccount(), rights);
    // Thirty fields: User_id, User_name and Parent_ID, then 6 feature, 5 folder, 8 document and 8
    // correspondence flags, each group in bit order.
    EXPECT_EQ(rights, "17|huda.k|2|TRUE|FALSE|TRUE|FALSE|FALSE|TRUE|"
                      "TRUE|FALSE|FALSE|FALSE|TRUE|"
                      "FALSE|TRUE|FALSE|FALSE|FALSE|FALSE|FALSE|TRUE|"
                      "FALSE|FALSE|FALSE|FALSE|FALSE|FALSE|TRUE|FALSE");
}

// Compares the eight account fields only; flags are checked separately.
void expectSameAccount(const TzSecUserInfo& a, const TzSecUserInfo& b)
{
    EXPECT_EQ(a.User_id, b.User_id);
    EXPECT_EQ(a.Dept_ID, b.Dept_ID);
    EXPECT_EQ(a.Dept_Name, b.Dept_Name);
    EXPECT_EQ(a.Emp_Id, b.Emp_Id);
    EXPECT_EQ(a.Emp_Name, b.Emp_Name);
    EXPECT_EQ(a.User_name, b.User_name);
    EXPECT_EQ(a.Parent_ID, b.Parent_ID);
    EXPECT_EQ(a.Group_Name, b.Group_Name);
}

TEST(PermissionTexts, RoundTrips)
{
    const TzSecUserInfo u = sampleAccount();

    std::string gr, scr;
    // The screen list is empty; only the account text gr is read back.
    UserAccountToStr(u, {}, gr, scr);
    TzSecUserInfo back;
    StrToUserAccount(gr, back);
    expectSameAccount(back, u);
    int f1 = 0, f2 = 0;
    GetUserFeatureBits(u, f1);
    GetUserFeatureBits(back, f2);
    EXPECT_EQ(f1, f2);
    // The account text carries no folder, document or correspondence rights.
    int fo = 0, d = 0, t = 0;
    GetUserPermissionBits(back, f2, fo, d, t);
    // The masks are never negative, so a zero sum means all three are zero.
    EXPECT_EQ(fo + d + t, 0);

    std::string rights;
    DocAccountToStr(u, rights);
    TzSecUserInfo doc;
    // Set beforehand to show that StrToDocAccount leaves fields outside its thirty untouched.
    doc.Emp_Name = "kept";
    StrToDocAccount(rights, doc);
    EXPECT_EQ(doc.User_id, u.User_id);
    EXPECT_EQ(doc.User_name, u.User_name);
    EXPECT_EQ(doc.Parent_ID, u.Parent_ID);
    int a[4], b[4];
    GetUserPermissionBits(u, a[0], a[1], a[2], a[3]);
    GetUserPermissionBits(doc, b[0], b[1], b[2], b[3]);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(a[i], b[i]) << "mask " << i;
    EXPECT_EQ(doc.Emp_Name, "kept"); // not a field of the rights text

    // Every single flag survives the 30-field text on its own.
    for (const BitCase& c : bitCases()) {
        const TzSecUserInfo one = decoded(c.mask, c.bit);
        std::string s;
        DocAccountToStr(one, s);
        TzSecUserInfo r;
        StrToDocAccount(s, r);
        EXPECT_TRUE(c.get(r)) << c.flag;
        EXPECT_EQ(encoded(c.mask, r), c.bit) << c.flag;
    }
}

TEST(PermissionTexts, ReadingTolerance)
{
    struct Case {
        const char* token;
        bool value;
    };
    // Only TRUE in any letter case reads true; 1, yes and a trailing blank read false, so tokens
    // are neither trimmed nor taken as numbers.
    for (const Case& c :
         {Case{"TRUE", true}, Case{"true", true}, Case{"True", true}, Case{"1", false},
          Case{"yes", false}, Case{"", false}, Case{"FALSE", false}, Case{"TRUE ", false}}) {
        TzSecUserInfo u;
        // The prefix fills the eight account fields, so the token lands in the ninth field, the
        // first feature flag, CanAddGroup.
        StrToUserAccount(std::string("1|0||0||n|0||") + c.token, u);
        EXPECT_EQ(u.secUser.CanAddGroup, c.value) << '"' << c.token << '"';
    }

    // Integers that are not whole numbers read 0; currency ids likewise; missing fields are
    // empty, 0 or False.
    TzSecUserInfo u;
    // 12x and 7.5 are not whole numbers and read 0. Fields after the fifth are missing, so
    // User_name, Parent_ID and the flags get their empty values.
    StrToUserAccount("12x|7.5|Sales|abc|Emp", u);
    EXPECT_EQ(u.User_id, 0);
    EXPECT_EQ(u.Dept_ID, 0);
    EXPECT_EQ(u.Dept_Name, "Sales");
    EXPECT_EQ(u.Emp_Id, 0);
    EXPECT_EQ(u.Emp_Name, "Emp");
    EXPECT_EQ(u.User_name, "");
    EXPECT_EQ(u.Parent_ID, 0);
    EXPECT_FALSE(u.secUser.CanViewUserLog);

    StrToUserAccount("5|9000000000|d|123456789012|e|name|3|g", u);
    // 9000000000 is above the 32-bit range, so Dept_ID and Emp_Id are read as 64-bit values.
    EXPECT_EQ(u.Dept_ID, 9000000000LL);
    EXPECT_EQ(u.Emp_Id, 123456789012LL);
    EXPECT_EQ(u.Group_Name, "g");

    // Empty fields between separators stay empty; nothing shifts.
    StrToUserAccount("5||||||3|g|TRUE", u);
    // The five empty fields fill Dept_ID through User_name, and 3, g and TRUE still land on
    // Parent_ID, Group_Name and CanAddGroup.
    EXPECT_EQ(u.User_id, 5);
    EXPECT_EQ(u.User_name, "");
    EXPECT_EQ(u.Parent_ID, 3);
    EXPECT_TRUE(u.secUser.CanAddGroup);
}

// --- Screen-rights list -----------------------------------------------------------------------

TEST(ScreenRightsText, Reading)
{
    // Both an empty text and a lone separator give no entries.
    EXPECT_TRUE(StrToScreenRights("", true).empty());
    EXPECT_TRUE(StrToScreenRights("|", true).empty());

    // A cut-off entry is still kept and its missing flags read FALSE. With the second argument
    // true, captions are looked up for the key.
    const TScreenRights cut = StrToScreenRights("Group_Sec|TRUE|true", true);
    ASSERT_EQ(cut.size(), 1u);
    EXPECT_EQ(cut[0].ScreenKey, "Group_Sec");
    EXPECT_TRUE(cut[0].CanOperate);
    EXPECT_TRUE(cut[0].CanAdd);
    EXPECT_FALSE(cut[0].CanEdit);
    EXPECT_FALSE(cut[0].CanDel);
    EXPECT_EQ(cut[0].ScreenNameE, "Group_Sec"); // the caption outside a session is English
    EXPECT_EQ(cut[0].ScreenNameA, "Group_Sec");

    const TScreenRights two = StrToScreenRights(
        "Group_Sec|TRUE|FALSE|FALSE|FALSE|No_Such_Screen|TRUE|TRUE|TRUE|FALSE", true);
    ASSERT_EQ(two.size(), 2u);
    EXPECT_EQ(two[1].ScreenKey, "No_Such_Screen");
    // An unregistered key stays in the list with an empty caption and is written back unchanged.
    EXPECT_EQ(two[1].ScreenNameE, ""); // not registered
    EXPECT_EQ(ScreenRightsToStr(two),
              "Group_Sec|TRUE|FALSE|FALSE|FALSE|No_Such_Screen|TRUE|TRUE|TRUE|FALSE");
    // With false, no caption lookup is done.
    EXPECT_TRUE(
        StrToScreenRights("Group_Sec|TRUE|FALSE|FALSE|FALSE", false)[0].ScreenNameE.empty());
}

TEST(ScreenRightsText, SetLoginAccountBuildsTheList)
{
    std::string gr, scr;
    TzSecUserInfo account = sampleAccount();
    UserAccountToStr(account, {}, gr, scr);

    // Without stored screen rights: every registered screen, in registry order, all rights.
    TzSecUserInfo u;
    // A stale entry shows that login replaces the list rather than appending to it.
    TScreenRights list{{"Old", "", "", false, false, false, false}};
    // An empty screen text gives the whole registry, in order, with all four rights.
    SetLoginAccount(gr, "", u, list);
    const auto& registry = ScreenList();
    ASSERT_EQ(list.size(), registry.size());
    for (std::size_t i = 0; i < list.size(); ++i) {
        EXPECT_EQ(list[i].ScreenKey, registry[i].Key);
        EXPECT_EQ(list[i].ScreenNameA, registry[i].ScreenNameA);
        EXPECT_EQ(list[i].ScreenNameE, registry[i].ScreenNameE);
        EXPECT_TRUE(list[i].CanOperate && list[i].CanAdd && list[i].CanEdit && list[i].CanDel)
            << list[i].ScreenKey;
    }
    expectSameAccount(u, account);
    // Folder, document and correspondence flags are all granted at login whatever the masks;
    // secUser keeps the account's flags.
    int f = 0, fo = 0, d = 0, t = 0;
    GetUserPermissionBits(u, f, fo, d, t);
    EXPECT_EQ(f, 1 | 4 | 32);
    EXPECT_EQ(fo, 31);
    EXPECT_EQ(d, 255);
    EXPECT_EQ(t, 255);

    // A lone separator parses to no entries, so the list ends empty instead of full: "" and "|"
    // differ here.
    SetLoginAccount(gr, "|", u, list);
    EXPECT_TRUE(list.empty());

    // A stored rights text replaces the list with exactly its own entries.
    SetLoginAccount(gr, "Group_Sec|TRUE|FALSE|FALSE|FALSE", u, list);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].ScreenKey, "Group_Sec");
}

TEST(ScreenRightsText, ListPermission)
{
    // The third entry repeats Group_Sec with the opposite flags; the expected answers follow the
    // first entry only.
    const TScreenRights list{
        {"Group_Sec", "", "", true, false, true, false},
        {"User_Log", "", "", false, true, false, true},
        {"Group_Sec", "", "", false, true, false, true}, // a second entry never counts
    };
    struct Case {
        const char* key;
        const char* action;
        bool allowed;
    };
    // Actions Open, Add, Edit and Delete match in any case but are not trimmed, and any other
    // action is refused. A key not in the list allows everything, which is why the lowercase key
    // answers true.
    const Case cases[] = {
        {"Group_Sec", "Open", true},    {"Group_Sec", "OPEN", true},
        {"Group_Sec", "Add", false},    {"Group_Sec", "edit", true},
        {"Group_Sec", "Delete", false}, {"User_Log", "Open", false},
        {"User_Log", "add", true},      {"User_Log", "Edit", false},
        {"User_Log", "delete", true},   {"User_Log", "DELETE", true},
        {"User_Log", "View", false},    {"Group_Sec", "Open ", false},
        {"Group_Sec", "", false},       {"group_sec", "Open", true}, // keys compare exactly
        {"Not_Listed", "Delete", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ScreenListPermission(list, c.key, c.action), c.allowed)
            << c.key << " / \"" << c.action << '"';
    // An empty list allows any listed action, unlike GetScreenPermission before login.
    EXPECT_TRUE(ScreenListPermission({}, "Group_Sec", "Open"));
}

// --- In a session -----------------------------------------------------------------------------

// Runs body inside a new session's first event, after its session module exists.
void inSession(const std::function<void(SessionContext&)>& body)
{
    // Each call gets its own home directory, so sessions of different tests share no files.
    testenv::TempDir home("qmperm");
    platform::web::ApplicationOptions o;
    o.home = home.path();
    platform::web::Application app(o);
    bool ran = false;
    std::string failure;
    // Log lines are kept so that, if the body never ran, the failure shows what the application
    // reported.
    app.setLogger([&](const std::string& line) { failure += line + "\n"; });
    app.setSessionFactory([&](platform::web::Session& s) {
        // Created before the body runs, so the body and GetScreenPermission see this session's
        // context.
        SessionContext& m = CreateSessionContext(s);
        body(m);
        ran = true;
    });
    platform::web::testing::HeadlessDriver driver(app);
    // Opening the driver fires the session's first event, which runs the factory and the body.
    driver.open();
    EXPECT_TRUE(ran) << failure;
    // Ends the sessions while home still exists; home is destroyed after app.
    app.endAll();
}

TEST(ScreenPermission, NothingIsAllowedBeforeLogin)
{
    // Outside any session there is no login, so nothing is allowed.
    EXPECT_FALSE(GetScreenPermission("Group_Sec", "Open")); // no session at all
    inSession([](SessionContext& m) {
        ASSERT_EQ(m.LoginUserInfo.User_id, 0);
        ASSERT_TRUE(m.ScreenRights.empty());
        // Every registered screen and every action is refused while User_id is 0 and the list is
        // empty.
        for (const TScreen_List& s : ScreenList())
            for (const char* action : {"Open", "Add", "Edit", "Delete"})
                EXPECT_FALSE(GetScreenPermission(s.Key, action)) << s.Key << ' ' << action;
        EXPECT_FALSE(GetScreenPermission("Not_Registered", "Open"));
    });
}

TEST(ScreenPermission, UserWithoutStoredRightsGetsEveryScreen)
{
    inSession([](SessionContext& m) {
        std::string gr, scr;
        UserAccountToStr(sampleAccount(), {}, gr, scr);
        // This overload writes the list into the current session, as the size check after it
        // shows.
        SetLoginAccount(gr, "", m.LoginUserInfo);
        EXPECT_EQ(m.LoginUserInfo.User_id, 17);
        EXPECT_EQ(m.ScreenRights.size(), ScreenList().size());
        for (const TScreen_List& s : ScreenList())
            for (const char* action : {"Open", "add", "EDIT", "Delete"})
                EXPECT_TRUE(GetScreenPermission(s.Key, action)) << s.Key << ' ' << action;
        // Every screen allows all four actions in any case, but an unknown action like View is
        // still refused.
        EXPECT_FALSE(GetScreenPermission("Group_Sec", "View"));
        // A key absent from the list is allowed even after login.
        EXPECT_TRUE(GetScreenPermission("Not_Registered", "Open"));
    });
}

TEST(ScreenPermission, StoredRightsReplaceTheListAtEachLogin)
{
    inSession([](SessionContext& m) {
        std::string gr, scr;
        UserAccountToStr(sampleAccount(), {}, gr, scr);
        SetLoginAccount(gr, "", m.LoginUserInfo);
        // The second login replaces the full list with the two stored entries.
        SetLoginAccount(gr, "Group_Sec|TRUE|FALSE|FALSE|FALSE|User_Log|TRUE|TRUE|TRUE|FALSE",
                        m.LoginUserInfo);
        ASSERT_EQ(m.ScreenRights.size(), 2u);
        EXPECT_EQ(m.ScreenRights[0].ScreenNameE, "Group_Sec"); // caption of the key
        EXPECT_TRUE(GetScreenPermission("Group_Sec", "Open"));
        EXPECT_FALSE(GetScreenPermission("Group_Sec", "Add"));
        EXPECT_FALSE(GetScreenPermission("User_Log", "Delete"));
        EXPECT_TRUE(GetScreenPermission("User_Log", "Edit"));
        // Doc_Admin_Form is not among the two entries, so it is allowed.
        EXPECT_TRUE(GetScreenPermission("Doc_Admin_Form", "Open")); // not in the list

        // An account text without a user: nobody is logged in, so nothing is allowed.
        SetLoginAccount("", "", m.LoginUserInfo);
        EXPECT_FALSE(GetScreenPermission("Group_Sec", "Open"));
    });
}

TEST(ScreenPermission, EmployeeLoginKeepsTheEmptyList)
{
    inSession([](SessionContext& m) {
        // User_id stays 0 here, yet with the employee flag set the empty list allows the screen,
        // unlike the pre-login case.
        m.IsEmployeeLogin = true;
        EXPECT_TRUE(m.ScreenRights.empty());
        EXPECT_TRUE(GetScreenPermission("Doc_Admin_Form", "Open"));
    });
}

} // namespace
