/*
 * Tests the bilingual message table Tx60MsgHolder, along with Tx60Security and Tx60DataStore.
 * Problems are reported through a process-wide server-box sink. Tx60MsgHolder and Tx60Security
 * choose Arabic or English text from a process-wide reading-order source. The fixture points the
 * library paths at a fresh temporary folder, records every box in a vector and keeps the last
 * answer callback so a test can reply after the call has returned. Failing calls send a box and
 * then throw ESilentAbort, so each failure is checked both for the throw and for the captured
 * text.
 */
#include "library/ESilentAbort.h"
#include "library/LibPaths.h"
#include "library/ServerBoxes.h"
#include "library/Tx60DataStore.h"
#include "library/Tx60MsgHolder.h"
#include "library/Tx60Security.h"

#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

class MsgHolderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Library paths are global, so each test rebinds them to its own temporary folder.
        SetLibPaths(TLibPaths::ForStartFolder(dir.path().string()));
        // A null source means left-to-right reading order, so GetItem starts out returning the
        // English text.
        SetReadingOrderSource(nullptr);
        // Every box is recorded; a box that asks a yes/no question carries an answer callback,
        // which is kept in pending so the test can answer it later.
        SetServerBoxSink([this](const TServerBox& b, TServerBoxAnswer answer) {
            boxes.push_back(b);
            if (answer)
                pending = std::move(answer);
        });
        // Items go in as ids 3, 1, 2; LoadItems sorts them by id, so index 0 holds id 1 and index
        // 2 holds id 3.
        table.LoadItems({{3, "ثلاثة", "three"}, {1, "واحد", "one"}, {2, "اثنان", "two"}});
    }
    void TearDown() override
    {
        // The sink and the reading-order source are process-wide, so they are reset here;
        // otherwise a lambda capturing this fixture would outlive it into the next test.
        SetServerBoxSink(nullptr);
        SetReadingOrderSource(nullptr);
    }

    testenv::TempDir dir{"msgholder"};
    // The second name is the owner form; of the messages checked below, only GetStrA's is prefixed
    // with it.
    Tx60MsgHolder table{"MsgHolder1", "TDocAdminForm"};
    std::vector<TServerBox> boxes;
    TServerBoxAnswer pending;
};

} // namespace

TEST_F(MsgHolderTest, LoadSortsAndLanguageFollowsTheFlags)
{
    EXPECT_EQ(table.Count(), 3);
    EXPECT_EQ(table.GetItemRec(0).Item_id, 1);
    EXPECT_EQ(table.GetItemRec(2).Item_id, 3);
    EXPECT_EQ(table.GetItem(2), "two"); // left-to-right application
    SetReadingOrderSource([] { return true; });
    EXPECT_EQ(table.GetItem(2), "اثنان");
    // With ISintraweb set, the session's IsArabic flag picks the language instead of the
    // reading-order source, which still says right-to-left at this point.
    table.ISintraweb = true; // decorated for an English session
    table.IsArabic = false;
    EXPECT_EQ(table.GetItem(2), "two");
    table.IsArabic = true;
    EXPECT_EQ(table.GetItem(2), "اثنان");
    // GetStrE and GetStrA name their language outright, so GetStrE still gives English while
    // Arabic is selected.
    EXPECT_EQ(table.GetStrE(2), "two");
    EXPECT_EQ(table.GetStrA(2), "اثنان");
    // GetIndex maps an id to its sorted position (id 3 sits at index 2) and returns -1 for an
    // unknown id.
    EXPECT_EQ(table.GetIndex(3), 2);
    EXPECT_EQ(table.GetIndex(9), -1);
}

TEST_F(MsgHolderTest, UnknownNumbersAbortWithTheTableName)
{
    // Lookups by id and by index both send a box and then throw; the box text is the method name,
    // CRLF, then the reason.
    EXPECT_THROW(table.GetItem(42), ESilentAbort);
    EXPECT_THROW(table.GetStrA(42), ESilentAbort);
    EXPECT_THROW(table.GetItemRec(3), ESilentAbort);
    EXPECT_THROW(table.Replace(-1, {}), ESilentAbort);
    // Four boxes arrive, one per failing call, in call order.
    ASSERT_EQ(boxes.size(), 4u);
    EXPECT_EQ(boxes[0].Text, "MsgHolder1.GetItem\r\nItem ID (42) not found.");
    EXPECT_EQ(boxes[1].Text, "TDocAdminForm.MsgHolder1.GetStrA\r\nItem ID (42) not found.");
    // GetItemRec takes an index, not an id, so 3 is one past the last of three items.
    EXPECT_EQ(boxes[2].Text, "MsgHolder1.GetItemRec\r\nIndex (3) out of range.");
    EXPECT_EQ(boxes[3].Text, "MsgHolder1.Replace\r\nIndex (-1) out of range.");
}

TEST_F(MsgHolderTest, AddDeleteAndReplaceQuestion)
{
    // Add appends without sorting, so id 0 lands at index 3, after ids 1, 2 and 3.
    table.Add(0, "صفر", "zero");
    EXPECT_EQ(table.GetItemRec(3).Item_id, 0); // appended; sorted only on the next load
    // Deleting an unknown id is ignored without a box: the count stays 4 and no box is recorded
    // before the question below.
    table.Delete(99);
    EXPECT_EQ(table.Count(), 4);
    // Delete takes an id and DeleteAt takes an index: removing id 0 and then index 0 (id 1) leaves
    // ids 2 and 3, with 2 first.
    table.Delete(0);
    table.DeleteAt(0);
    EXPECT_EQ(table.GetItemRec(0).Item_id, 2);

    // Adding an id that already exists asks a question instead of replacing the item; the default
    // answer is No.
    table.Add(2, "جديد", "new");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].Text, "Item number 2 already exists. Do you want to replace ?");
    EXPECT_FALSE(boxes[0].DefaultYes);
    EXPECT_EQ(table.GetStrE(2), "two"); // nothing before the answer
    // Answering yes replaces item 2 in place, so the count stays at 2.
    pending(true);
    EXPECT_EQ(table.GetStrE(2), "new");
    EXPECT_EQ(table.Count(), 2);

    // Without a sink the default (No) keeps the table unchanged.
    SetServerBoxSink(nullptr);
    table.Add(2, "x", "x");
    EXPECT_EQ(table.GetStrE(2), "new");

    // An answer arriving after the table is gone does nothing.
    TServerBoxAnswer late;
    SetServerBoxSink([&](const TServerBox&, TServerBoxAnswer a) { late = std::move(a); });
    {
        Tx60MsgHolder shortLived("T", "F");
        shortLived.Add(1, "a", "a");
        // The second Add with id 1 raises the question; its callback escapes into late, and the
        // table is destroyed at the closing brace.
        shortLived.Add(1, "b", "b");
    }
    ASSERT_TRUE(late);
    // This call runs after shortLived is gone; the test only checks that it returns without
    // touching the destroyed table.
    late(true);
}

TEST_F(MsgHolderTest, AssignAndTextFileRoundTrip)
{
    Tx60MsgHolder copy("Copy", "F");
    // Assign copies every item from another table; a null source is ignored and keeps the three
    // items already copied.
    copy.Assign(&table);
    EXPECT_EQ(copy.Count(), 3);
    copy.Assign(nullptr);
    EXPECT_EQ(copy.Count(), 3);

    // The English text holds a CRLF, which checks how a line break fares in the text file.
    table.Add(7, "سطر", "select *\r\nfrom Doc_Store");
    const std::string file = (dir / "table.txt").string();
    table.SaveToFile(file);
    Tx60MsgHolder back("Back", "F");
    back.LoadFromFile(file);
    ASSERT_EQ(back.Count(), 4);
    EXPECT_EQ(back.GetStrA(3), "ثلاثة");
    EXPECT_EQ(back.GetStrE(7), "select *from Doc_Store"); // lines of a text are joined

    Tx60MsgHolder empty("Empty", "F");
    // An empty table still writes its count line, 0 followed by CRLF; the file is read in binary
    // so the line ending is kept as written.
    empty.SaveToFile((dir / "empty.txt").string());
    std::ifstream in(dir / "empty.txt", std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    EXPECT_EQ(ss.str(), "0\r\n");

    // A missing file takes the same box-then-abort path, named after the table that was loading.
    EXPECT_THROW(back.LoadFromFile((dir / "missing.txt").string()), ESilentAbort);
    EXPECT_EQ(boxes.back().Text, "Back.LoadFromFile\r\nFile not found.");
}

TEST_F(MsgHolderTest, EncryptedItemsAreBase64)
{
    Tx60MsgHolder enc("Enc", "F");
    // With Encrypt set, items are held Base64-encoded and decoded on read, so GetStrA gives plain
    // text while StoredItems keeps the encoded form.
    enc.Encrypt = true;
    enc.LoadItems({{1, Base64Encode("عربي"), Base64Encode("English")}});
    EXPECT_EQ(enc.GetStrA(1), "عربي");
    EXPECT_EQ(enc.StoredItems()[0].Name_e, "RW5nbGlzaA==");
    const std::string file = (dir / "enc.txt").string();
    enc.SaveToFile(file);
    Tx60MsgHolder back("Back", "F");
    // The reader also sets Encrypt, and GetStrE decodes what the writer saved.
    back.Encrypt = true;
    back.LoadFromFile(file);
    EXPECT_EQ(back.GetStrE(1), "English");

    // Lengths 0 to 6 cover every Base64 padding case, with remainders 0, 1 and 2 over 3-byte
    // groups.
    for (std::string s : {"", "f", "fo", "foo", "foob", "fooba", "foobar"})
        EXPECT_EQ(Base64Decode(Base64Encode(s)), s);
    EXPECT_EQ(Base64Encode("foobar"), "Zm9vYmFy");
    // Decoding rejects a length that is not a multiple of four and any character outside the
    // alphabet.
    EXPECT_THROW(Base64Decode("abc"), std::invalid_argument);
    EXPECT_THROW(Base64Decode("ab!="), std::invalid_argument);
}

TEST_F(MsgHolderTest, SecurityRefusalsShowInTheReadingOrder)
{
    Tx60Security sec;
    // A new Tx60Security allows all four actions.
    EXPECT_TRUE(sec.CanOpen() && sec.CanAdd() && sec.CanEdit() && sec.CanDel());
    // While ShowError is off, a refusal only returns false.
    sec.SetCanAdd(false);
    EXPECT_FALSE(sec.CanAdd());
    EXPECT_TRUE(boxes.empty()); // ShowError is off
    sec.ShowError = true;
    EXPECT_FALSE(sec.CanAdd());
    // Switching the reading order to right-to-left makes the next refusal message Arabic; the
    // earlier Add message stayed English.
    SetReadingOrderSource([] { return true; });
    sec.SetCanDel(false);
    EXPECT_FALSE(sec.CanDel());
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].Text, "Sorry, you don't have Add permission.");
    EXPECT_EQ(boxes[1].Text, "عفواً ليس لديك صلاحية الإلغاء.");
}

TEST_F(MsgHolderTest, DataStoreKeepsValuesInItsIni)
{
    std::string width = "120", title = "عنوان";
    Tx60DataStore store("DataStore1", "TMainForm");
    // The ini file name is set before any read or write, so both go to the temporary folder.
    store.SetIniFileName((dir / "exe.ini").string());
    // Each control is registered with a getter and a setter: DataWrite stores each getter's value
    // in the ini, and DataRead passes the stored values back through the setters.
    store.AddControl(
        "Panel1", [&] { return width; }, [&](const std::string& v) { width = v; });
    store.AddControl(
        "Edit1", [&] { return title; }, [&](const std::string& v) { title = v; });
    store.DataWrite();
    // Both values are wiped so that DataRead has to restore them.
    width = "0";
    title.clear();
    store.DataRead();
    EXPECT_EQ(width, "120");
    EXPECT_EQ(title, "عنوان");
    // The ini section is the owner form's name.
    EXPECT_EQ(store.SectionName(), "TMainForm");
    // Control names match regardless of letter case, both in ReadItemData and in DeleteControl.
    EXPECT_EQ(store.ReadItemData("panel1"), "120");
    store.DeleteControl("PANEL1");
    // Once a control is deleted, its lookup aborts, and the box quotes the name exactly as it was
    // asked for.
    EXPECT_THROW(store.ReadItemData("Panel1"), ESilentAbort);
    EXPECT_EQ(boxes.back().Text, "DataStore1.ReadItemData\r\nThe control [Panel1] not found.");
}
