#include "security/TFolderDocSecurity.h"

#include "common/Permissions.h"
#include "security/RightsFixture.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

using rightstest::Masks;
using rightstest::RightsTest;

constexpr int G = 10;      // the group
constexpr int U = 11;      // a user of the group
constexpr int U2 = 12;     // another user of the group
constexpr int F = 5;       // the folder
constexpr int F2 = 6;      // another folder
constexpr int D = 50;      // a document of the folder
constexpr long long T = 7; // a correspondence record

// --- The rights matrix ------------------------------------------------------------------------
//
// One case: the user's main masks, the override rows in place (the user's and the group's, on
// the folder and on the document), the target asked about, and one operation. The operation
// runs the way a store service runs it: the rights are asked first and the write happens only
// when its flag is granted; a refused operation must leave the database as it was.

struct Op {
    const char* name;
    std::function<bool(const TzSecUserInfo&)> flag;
    // The write a service does after the check (the rights rows it touches, if any).
    std::function<bool(TFolderDocSecurity&, Tx11AdoConnection&)> write;
};

const Op FolderAdd{"folder add", [](auto& r) { return r.secFolder.CanAdd; },
                   [](auto& s, auto& c) { return s.IntilizeUserFolderPerm(c, U, F2); }};
const Op FolderDel{"folder delete", [](auto& r) { return r.secFolder.CanDel; },
                   [](auto& s, auto& c) { return s.DelUserFolderPermAfetrDeleteFolder(c, U, F); }};
const Op FolderMove{"folder move", [](auto& r) { return r.secFolder.CanMove; }, nullptr};
const Op FolderLock{"folder lock", [](auto& r) { return r.secFolder.CanLock; }, nullptr};
const Op FolderAssign{"folder assign", [](auto& r) { return r.secFolder.CanAssign; },
                      [](auto& s, auto& c) { return s.IntilizeUserFolderPerm(c, U2, F); }};
const Op DocAdd{"document add", [](auto& r) { return r.secDoc.CanAdd; },
                [](auto& s, auto& c) { return s.InitializeUserDocPerm(c, U, F, D + 1); }};
const Op DocCopyOut{"document copy-out", [](auto& r) { return r.secDoc.CanCopyOut; }, nullptr};
const Op DocDel{"document delete", [](auto& r) { return r.secDoc.CanDel; },
                [](auto& s, auto& c) { return s.DelUserDocPermAfetrDeleteDoc(c, U, F, D, 0); }};
const Op DocCheck{"document check-out", [](auto& r) { return r.secDoc.CanCheck; }, nullptr};
const Op DocUndo{"document undo check-out", [](auto& r) { return r.secDoc.CanUndo; }, nullptr};
const Op DocMove{"document move", [](auto& r) { return r.secDoc.CanMove; },
                 [](auto& s, auto& c) { return s.ChangeDocParentIDPerm(c, U, F, F2, D); }};
const Op DocEdit{"document edit", [](auto& r) { return r.secDoc.CanEdit; }, nullptr};
const Op DocLock{"document lock", [](auto& r) { return r.secDoc.CanLock; }, nullptr};
const Op TreatAdd{"correspondence add", [](auto& r) { return r.secTreat.CanAdd; }, nullptr};
const Op TreatEdit{"correspondence edit", [](auto& r) { return r.secTreat.CanEdit; }, nullptr};
const Op TreatDel{"correspondence delete", [](auto& r) { return r.secTreat.CanDel; },
                  [](auto& s, auto& c) { return s.DelUserDocPermAfetrDeleteDoc(c, U, F, D, T); }};

struct RightsCase {
    const char* why;
    Masks userMain;
    std::optional<Masks> userFolder, userDoc, groupFolder, groupDoc;
    int doc;             // document asked about (0: the folder)
    long long treatment; // correspondence asked about (0: none)
    const Op& op;
    bool allowed;
};

constexpr Masks All{4095, 4095, 4095};
constexpr Masks None{0, 0, 0};
const std::nullopt_t no = std::nullopt;

const std::vector<RightsCase>& rightsCases()
{
    static const std::vector<RightsCase> cases{
        // No override rows: the main masks of secUsers decide.
        {"main 4095, no rows", All, no, no, no, no, 0, 0, FolderAdd, true},
        {"main 4095, no rows", All, no, no, no, no, D, 0, DocDel, true},
        {"main 4095, no rows", All, no, no, no, no, 0, T, TreatEdit, true},
        {"main 0, no rows", None, no, no, no, no, 0, 0, FolderAdd, false},
        {"main 0, no rows", None, no, no, no, no, D, 0, DocCopyOut, false},
        {"main 0, no rows", None, no, no, no, no, D, T, TreatDel, false},
        {"main folder mask without the bit", Masks{1 | 2 | 8 | 16, 255, 255}, no, no, no, no, 0, 0,
         FolderMove, false},
        // The user's folder row overrides the main masks.
        {"user folder row 1/0 grants folder add", All, Masks{1, 0, 0}, no, no, no, 0, 0, FolderAdd,
         true},
        {"user folder row 1/0 refuses folder delete", All, Masks{1, 0, 0}, no, no, no, 0, 0,
         FolderDel, false},
        {"user folder row 1/0 gives no document right", All, Masks{1, 0, 0}, no, no, no, D, 0,
         DocAdd, false},
        {"user folder row 0/0 counts as no row", Masks{2, 4, 0}, Masks{0, 0, 255}, no, no, no, 0, 0,
         FolderDel, true},
        {"user folder row 0/0: main folder mask has no add", Masks{2, 4, 0}, Masks{0, 0, 255}, no,
         no, no, 0, 0, FolderAdd, false},
        {"user folder row 0/0: main Treat_perm, not the row's", Masks{2, 4, 0}, Masks{0, 0, 255},
         no, no, no, 0, 0, TreatAdd, false},
        {"user folder row 0/0: main document mask", Masks{2, 4, 0}, Masks{0, 0, 255}, no, no, no, D,
         0, DocDel, true},
        {"user folder row 0/4 applies: no folder right", All, Masks{0, 4, 0}, no, no, no, 0, 0,
         FolderAdd, false},
        {"user folder row 0/4 applies: document delete", None, Masks{0, 4, 0}, no, no, no, D, 0,
         DocDel, true},
        // Group rows apply to members without a row of their own.
        {"group folder row grants move", None, no, no, Masks{4, 0, 0}, no, 0, 0, FolderMove, true},
        {"group folder row refuses add", All, no, no, Masks{4, 0, 0}, no, 0, 0, FolderAdd, false},
        {"group folder row 0/0 counts as no row", Masks{8, 0, 0}, no, no, Masks{0, 0, 0}, no, 0, 0,
         FolderLock, true},
        {"user folder row wins over the group's", All, Masks{8, 1, 0}, no, Masks{31, 255, 255}, no,
         0, 0, FolderLock, true},
        {"user folder row wins over the group's (refused)", All, Masks{8, 1, 0}, no,
         Masks{31, 255, 255}, no, 0, 0, FolderAssign, false},
        // Document rows.
        {"user document row grants move", None, Masks{31, 4, 0}, Masks{1, 32, 0}, no, no, D, 0,
         DocMove, true},
        {"user document row wins over the folder row", All, Masks{31, 4, 0}, Masks{1, 32, 0}, no,
         no, D, 0, DocDel, false},
        {"user document row, other bits", None, no, Masks{1, 8 | 16 | 64 | 128, 0}, no, no, D, 0,
         DocCheck, true},
        {"user document row, undo", None, no, Masks{1, 8 | 16 | 64 | 128, 0}, no, no, D, 0, DocUndo,
         true},
        {"user document row, edit", None, no, Masks{1, 8 | 16 | 64 | 128, 0}, no, no, D, 0, DocEdit,
         true},
        {"user document row, lock", None, no, Masks{1, 8 | 16 | 64 | 128, 0}, no, no, D, 0, DocLock,
         true},
        {"user document row, no copy-out", All, no, Masks{1, 8 | 16 | 64 | 128, 0}, no, no, D, 0,
         DocCopyOut, false},
        {"no user document row: the folder row, not the group's document row", None,
         Masks{31, 2, 0}, no, no, Masks{31, 255, 255}, D, 0, DocCopyOut, true},
        {"no user document row: group document row unused", All, Masks{31, 2, 0}, no, no,
         Masks{31, 255, 255}, D, 0, DocDel, false},
        {"no user rows: the group's folder level, not its document row", All, no, no,
         Masks{1, 0, 0}, Masks{31, 255, 255}, D, 0, DocAdd, false},
        {"no user rows: the group's folder row grants folder add", None, no, no, Masks{1, 0, 0},
         Masks{31, 255, 255}, D, 0, FolderAdd, true},
        // Correspondence: only a row stored for that record matches.
        {"correspondence without its row: main masks (0)", None, Masks{31, 255, 255}, no, no, no, 0,
         T, TreatEdit, false},
        {"correspondence without its row: main masks (255)", Masks{0, 0, 255}, Masks{31, 0, 0}, no,
         no, no, 0, T, TreatEdit, true},
        {"correspondence row of the document", None, Masks{31, 255, 255}, Masks{1, 0, 64}, no, no,
         D, T, TreatEdit, true},
        {"correspondence row of the document refuses delete", All, Masks{31, 255, 255},
         Masks{1, 0, 64}, no, no, D, T, TreatDel, false},
    };
    return cases;
}

class FolderDocRights : public RightsTest {};

TEST_P(FolderDocRights, Matrix)
{
    TFolderDocSecurity sec(*db);
    int logTime = 0;
    for (const RightsCase& c : rightsCases()) {
        SCOPED_TRACE(std::string(c.why) + " / " + c.op.name);
        db->execute("Delete From SecFolderDoc");
        db->execute("Delete From secUsers");
        db->execute("Delete From secLog");
        addAccount(G, 0, "Clerks", 63, All);
        addAccount(U, G, "huda", 0, c.userMain);
        addAccount(U2, G, "omar", 0, All);
        // A correspondence row shares the document row's key, so it stands in for it.
        if (c.userFolder)
            addRow(U, F, 0, 0, *c.userFolder);
        if (c.userDoc)
            addRow(U, F, D, c.treatment, *c.userDoc);
        if (c.groupFolder)
            addRow(G, F, 0, 0, *c.groupFolder);
        if (c.groupDoc)
            addRow(G, F, D, 0, *c.groupDoc);

        const std::string before = snapshot();
        const TzSecUserInfo rights = sec.GetUserFolderDocPermissions(*db, U, F, c.doc, c.treatment);
        EXPECT_EQ(snapshot(), before) << "asking changed the database";
        EXPECT_EQ(c.op.flag(rights), c.allowed);

        // Only the folder, document and correspondence flags are answered.
        int features = -1;
        GetUserFeatureBits(rights, features);
        EXPECT_EQ(features, 0);

        // The service: write only when allowed, then log the operation.
        if (c.op.flag(rights)) {
            if (c.op.write)
                EXPECT_TRUE(c.op.write(sec, *db)) << sec.ErrorMsg;
            db->execute("Insert Into secLog (Log_date, Log_time, User_id, Op_security, "
                        "Op_folder, Op_doc, OP_Remarks) Values (20260101, ?, ?, 0, 0, 0, ?)",
                        {++logTime, U, std::string(c.op.name)});
            EXPECT_NE(snapshot(), before);
        } else {
            EXPECT_EQ(snapshot(), before) << "a refused operation changed the database";
        }
    }
}

// --- Rights-row writers -----------------------------------------------------------------------

class FolderDocRows : public RightsTest {
protected:
    void SetUp() override
    {
        RightsTest::SetUp();
        if (HasFatalFailure())
            return;
        addAccount(G, 0, "Clerks", 63, {7, 9, 11});
        addAccount(U, G, "huda", 1, {3, 5, 6});
        addAccount(U2, G, "omar", 0, {1, 1, 1});
    }
    // db is made in SetUp, after the members; the constructor keeps no connection (every
    // call takes one), so it gets one that is never opened.
    Tx11AdoConnection unopened;
    TFolderDocSecurity sec{unopened};
};

TEST_P(FolderDocRows, InitialiseFolderAndDocumentRows)
{
    EXPECT_TRUE(sec.IntilizeUserFolderPerm(*db, U, F));
    ASSERT_TRUE(row(U, F, 0));
    EXPECT_EQ(row(U, F, 0)->folder, 3);
    EXPECT_EQ(row(U, F, 0)->doc, 5);
    EXPECT_EQ(row(U, F, 0)->treat, 6);
    // A second call finds the row and succeeds without another.
    db->execute("Update SecFolderDoc Set Folder_perm = 31 Where User_id = ?", {U});
    EXPECT_TRUE(sec.IntilizeUserFolderPerm(*db, U, F));
    EXPECT_EQ(count("SecFolderDoc"), 1);
    EXPECT_EQ(row(U, F, 0)->folder, 31);

    // The document row copies the folder row; the folder row is made first when missing.
    EXPECT_TRUE(sec.InitializeUserDocPerm(*db, U, F, D));
    EXPECT_EQ(row(U, F, D)->folder, 31);
    EXPECT_EQ(row(U, F, D)->doc, 5);
    EXPECT_EQ(row(U, F, D)->treat, 4095); // the column default
    EXPECT_TRUE(sec.InitializeUserDocPerm(*db, U2, F2, D));
    EXPECT_TRUE(row(U2, F2, 0));
    EXPECT_EQ(row(U2, F2, D)->doc, 1);
    EXPECT_TRUE(sec.InitializeUserDocPerm(*db, U2, F2, D));
    EXPECT_EQ(count("SecFolderDoc"), 4);
}

TEST_P(FolderDocRows, NewUserTakesTheGroupsRows)
{
    addRow(G, F, 0, 0, {1, 2, 3});
    addRow(G, F, D, 0, {4, 8, 16});
    addRow(U2, F2, 0, 0, {5, 5, 5});
    EXPECT_TRUE(sec.UpadateNewUserFolderDocPerm(*db, U));
    EXPECT_EQ(row(U, F, 0)->doc, 2);
    EXPECT_EQ(row(U, F, 0)->treat, 4095); // not copied
    EXPECT_EQ(row(U, F, D)->folder, 4);
    EXPECT_FALSE(row(U, F2, 0));
    // The rows exist now: copying again fails on the key and says why.
    EXPECT_FALSE(sec.UpadateNewUserFolderDocPerm(*db, U));
    EXPECT_FALSE(sec.ErrorMsg.empty());
}

TEST_P(FolderDocRows, ResetToMainMasks)
{
    addRow(U, F, 0, 0, {31, 255, 255});
    addRow(U, F, D, 0, {31, 255, 255});
    addRow(U, F, D + 1, T, {31, 255, 255});
    addRow(U, F2, 0, 0, {31, 255, 255});

    EXPECT_TRUE(sec.UpdateUserFolderDocPerm(*db, U, F, D, 0)); // that document's row only
    EXPECT_EQ(row(U, F, D)->folder, 3);
    EXPECT_EQ(row(U, F, 0)->folder, 31);

    EXPECT_TRUE(sec.UpdateUserFolderDocPerm(*db, U, F, 0, T)); // the correspondence row only
    EXPECT_EQ(row(U, F, D + 1)->treat, 6);
    EXPECT_EQ(row(U, F, 0)->folder, 31);

    EXPECT_TRUE(sec.UpdateUserFolderDocPerm(*db, U, F, 0, 0)); // every row of the folder
    EXPECT_EQ(row(U, F, 0)->doc, 5);
    EXPECT_EQ(row(U, F2, 0)->folder, 31);

    addRow(U2, F, 0, 0, {31, 255, 255});
    addRow(G, F, 0, 0, {31, 255, 255});
    EXPECT_TRUE(sec.UpdUserFoldDocPermChild(*db, G)); // members take the group's main masks
    EXPECT_EQ(row(U, F2, 0)->folder, 7);
    EXPECT_EQ(row(U2, F, 0)->treat, 11);
    EXPECT_EQ(row(G, F, 0)->folder, 31); // the group's own row stays
}

TEST_P(FolderDocRows, MoveCopyAndDelete)
{
    addRow(U, F, 0, 0, {1, 1, 1});
    addRow(U, F, D, 0, {2, 2, 2});
    addRow(U2, F, D, 0, {9, 9, 9});
    addRow(U2, F, 0, 0, {8, 8, 8});
    addRow(U2, F2, 0, 0, {7, 7, 7});

    EXPECT_TRUE(sec.CopyUserPermitions(*db, U2, U)); // U takes U2's masks where both have rows
    EXPECT_EQ(row(U, F, D)->folder, 9);
    EXPECT_EQ(row(U, F, D)->doc, 9);
    EXPECT_EQ(row(U, F, D)->treat, 2); // Treat_Perm is not copied
    EXPECT_EQ(row(U, F, 0)->doc, 8);
    EXPECT_FALSE(row(U, F2, 0)); // rows only the source has are not made

    EXPECT_TRUE(sec.ChangeDocParentIDPerm(*db, U, F, F2, D));
    EXPECT_FALSE(row(U, F, D));
    EXPECT_TRUE(row(U, F2, D));
    EXPECT_TRUE(row(U2, F, D)); // another user's row stays

    // Document 0, correspondence 0: the folder rows of every user and group; document rows stay.
    addRow(G, F, 0, 0, {1, 1, 1});
    EXPECT_TRUE(sec.DelUserDocPermAfetrDeleteDoc(*db, U, F, 0, 0));
    EXPECT_EQ(count("SecFolderDoc", "Folder_ID = 5 And Doc_ID = 0"), 0);
    EXPECT_TRUE(row(U2, F, D));
    EXPECT_TRUE(sec.DelUserDocPermAfetrDeleteDoc(*db, U, F, D, 0));
    EXPECT_FALSE(row(U2, F, D));

    EXPECT_TRUE(sec.DelUserFolderPermAfetrDeleteFolder(*db, 0, F2));
    EXPECT_EQ(count("SecFolderDoc", "Folder_ID = 6"), 0);
    addRow(U, F, 0, 0, {1, 1, 1});
    addRow(U2, F, 0, 0, {1, 1, 1});
    EXPECT_TRUE(sec.EmptyDeletedUserFolderDocPerm(*db, U));
    EXPECT_EQ(count("SecFolderDoc"), 1);
}

TEST_P(FolderDocRows, Lookups)
{
    int f = -1, fo = -1, d = -1, t = -1;
    sec.GetUserMainPerm(*db, U, f, fo, d, t);
    EXPECT_EQ(f, 1);
    EXPECT_EQ(fo, 3);
    EXPECT_EQ(t, 6);
    sec.GetUserMainPerm(*db, 999, f, fo, d, t);
    EXPECT_EQ(f + fo + d + t, 0);

    const TzSecUserInfo info = sec.GetUserInfo(*db, U);
    EXPECT_EQ(info.User_id, U);
    EXPECT_EQ(info.User_name, "huda");
    EXPECT_TRUE(info.secUser.CanAddGroup);
    EXPECT_TRUE(info.secFolder.CanDel);
    EXPECT_FALSE(info.secFolder.CanMove);
    EXPECT_EQ(sec.GetUserInfo(*db, 999).User_id, 0);

    addRow(U, F, D, T, {1, 2, 4});
    EXPECT_EQ(sec.GetFolderDOCPermisionsStr(*db, U, F, D, T),
              "11|huda|0|FALSE|FALSE|FALSE|FALSE|FALSE|FALSE|"
              "TRUE|FALSE|FALSE|FALSE|FALSE|"
              "FALSE|TRUE|FALSE|FALSE|FALSE|FALSE|FALSE|FALSE|"
              "FALSE|FALSE|TRUE|FALSE|FALSE|FALSE|FALSE|FALSE");
    EXPECT_EQ(sec.GetFolderDOCPermisionsStr(*db, U, F, D, 0), "");
}

TEST_P(FolderDocRows, FailuresReturnFalseWithTheMessage)
{
    // A closed connection: nothing runs, nothing claims success.
    Tx11AdoConnection closed(database().params());
    EXPECT_FALSE(sec.IntilizeUserFolderPerm(closed, U, F));
    EXPECT_FALSE(sec.ErrorMsg.empty());
    sec.ErrorMsg.clear();
    EXPECT_FALSE(sec.EmptyDeletedUserFolderDocPerm(closed, U));
    EXPECT_FALSE(sec.ErrorMsg.empty());
    EXPECT_FALSE(sec.GetUserFolderDocPermissions(closed, U, F, 0, 0).secFolder.CanAdd);

    // A statement the database refuses: the user's text here, the engine's on the connection.
    addRow(U, F, D, 0, {1, 1, 1});
    sec.ErrorMsg.clear();
    addRow(U, F2, D, 0, {2, 2, 2});
    EXPECT_FALSE(sec.ChangeDocParentIDPerm(*db, U, F, F2, D)); // the key exists there
    EXPECT_EQ(sec.ErrorMsg, "This record already exists");
    EXPECT_FALSE(db->ErrorMessage.empty());
    EXPECT_NE(db->ErrorMessage, sec.ErrorMsg);
    EXPECT_EQ(row(U, F, D)->folder, 1);

    // A missing table: every writer fails and says so.
    db->execute("Drop Table SecFolderDoc");
    sec.ErrorMsg.clear();
    EXPECT_FALSE(sec.IntilizeUserFolderPerm(*db, U, F));
    EXPECT_FALSE(sec.ErrorMsg.empty());
    EXPECT_FALSE(sec.InitializeUserDocPerm(*db, U, F, D));
    EXPECT_FALSE(sec.UpdUserFoldDocPermChild(*db, G));
    // Lookups on a broken table answer "no row": the main masks.
    EXPECT_TRUE(sec.GetUserFolderDocPermissions(*db, U, F, 0, 0).secFolder.CanDel);
}

QM_DB_TEST_SUITE(FolderDocRights);
QM_DB_TEST_SUITE(FolderDocRows);

} // namespace
