/*
 * Covers the library's message and question boxes. Without a sink, each box is written to the
 * debug log and a question's callback receives its default at once. With a sink, each box goes to
 * it together with an answer callback that may run later. The first family picks its language from
 * the reading-order source, the second from whether the text has Arabic letters, and the Abort
 * forms show their box and then throw ESilentAbort. The small text helpers the boxes rely on are
 * tested at the end.
 */
#include "library/ESilentAbort.h"
#include "library/LibPaths.h"
#include "library/ServerBoxes.h"
#include "library/Tx11Strings.h"

#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <sstream>

namespace {

// Captures the boxes of one test; the debug log goes to a scratch folder.
class ServerBoxesTest : public ::testing::Test {
protected:
    // The box sink and reading-order source are global, so both are cleared here and in TearDown.
    // That keeps one test's hooks out of the next. Paths point at the scratch folder so the log
    // lands there.
    void SetUp() override
    {
        SetLibPaths(TLibPaths::ForStartFolder(dir.path().string()));
        SetServerBoxSink(nullptr);
        SetReadingOrderSource(nullptr);
    }
    void TearDown() override
    {
        SetServerBoxSink(nullptr);
        SetReadingOrderSource(nullptr);
    }
    // Records every box. The latest answer callback is kept in pending, and an empty one does not
    // replace it. Given answerWith, every question is answered at once with that value.
    void capture(std::optional<bool> answerWith = std::nullopt)
    {
        SetServerBoxSink([this, answerWith](const TServerBox& b, TServerBoxAnswer answer) {
            boxes.push_back(b);
            if (answer)
                pending = std::move(answer);
            if (answerWith && pending)
                pending(*answerWith);
        });
    }
    std::string log() const
    {
        // The log is read in binary so the "\r\n" line ends compare as written.
        std::ifstream in(dir / "Quarrimel.LOG", std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }

    testenv::TempDir dir{"boxes"};
    std::vector<TServerBox> boxes;
    TServerBoxAnswer pending;
};

} // namespace

TEST_F(ServerBoxesTest, QuestionsWithoutSinkTakeTheDefaultAtOnce)
{
    std::optional<bool> got;
    // Sure adds " Are you sure?" to the text and logs the question with its default.
    Sure("Delete the row?", false, [&](bool yes) { got = yes; });
    EXPECT_EQ(got, false);
    got.reset();
    SelectYes("Employee will be deleted", true, [&](bool yes) { got = yes; });
    EXPECT_EQ(got, true);
    got.reset();
    AskBoxYes("Replace?", false, [&](bool yes) { got = yes; });
    EXPECT_EQ(got, false);
    // Every box leaves one log line, including the default it took.
    EXPECT_NE(log().find("Question [Alert]: Delete the row? Are you sure? (default No)\r\n"),
              std::string::npos);
    EXPECT_NE(log().find("Employee will be deleted (default Yes)"), std::string::npos);
}

TEST_F(ServerBoxesTest, QuestionsAnswerLaterThroughTheSink)
{
    capture();
    std::optional<bool> got;
    Sure("Delete?", false, [&](bool yes) { got = yes; });
    ASSERT_EQ(boxes.size(), 1u);
    // With a sink present, the question returns before the sink's answer arrives.
    EXPECT_FALSE(got.has_value()); // the call returned before any answer
    EXPECT_TRUE(boxes[0].Question);
    EXPECT_FALSE(boxes[0].DefaultYes);
    EXPECT_EQ(boxes[0].Text, "Delete? Are you sure?");
    ASSERT_TRUE(pending);
    pending(true);
    EXPECT_EQ(got, true);
}

TEST_F(ServerBoxesTest, FirstFamilyFollowsTheReadingOrder)
{
    // Every question is answered No. The first error is shown before any reading-order source
    // exists, so it is English and left-to-right. After the source returns true, captions switch
    // to Arabic. Sure accepts a null callback.
    capture(false);
    ShowError("Disk full");
    SetReadingOrderSource([] { return true; });
    ShowError("القرص ممتلئ");
    Sure("حذف", true, nullptr);
    EXPECT_EQ(ChooseByReadingOrder("نعم", "Yes"), "نعم");
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_EQ(boxes[0].Caption, "Error");
    EXPECT_FALSE(boxes[0].RightToLeft);
    EXPECT_EQ(boxes[1].Caption, "خطأ");
    EXPECT_TRUE(boxes[1].RightToLeft);
    EXPECT_EQ(boxes[2].Caption, "تنبيه");
    EXPECT_EQ(boxes[2].Text, "حذف هل أنت متأكد؟");
}

TEST_F(ServerBoxesTest, OperationAbortedShowsNothing)
{
    capture();
    // This text is neither shown nor written to the log.
    ShowError("operation ABORTED");
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(log(), "");
}

TEST_F(ServerBoxesTest, SecondFamilyFollowsTheText)
{
    // No reading-order source is set, so the language follows each text's letters. Captions are
    // padded with spaces. ShowBoxErrorAE with false picks the English text. AskBoxSure adds "\r\n"
    // and an "are you sure" line in the matching language, and capture(true) answers Yes.
    capture(true);
    ShowBoxError("لا يوجد اتصال");
    ShowBoxError("No connection");
    ShowBoxErrorAE("عربي", "English", false);
    std::optional<bool> got;
    AskBoxSure("Item number 5 already exists.", false, [&](bool yes) { got = yes; });
    AskBoxSure("هل تريد الحذف", false, nullptr);
    ASSERT_EQ(boxes.size(), 5u);
    EXPECT_EQ(boxes[0].Caption, " خطأ ");
    EXPECT_TRUE(boxes[0].RightToLeft);
    EXPECT_EQ(boxes[1].Caption, " Error ");
    EXPECT_FALSE(boxes[1].RightToLeft);
    EXPECT_EQ(boxes[2].Text, "English");
    EXPECT_EQ(boxes[3].Text, "Item number 5 already exists.\r\nAre you sure ?");
    EXPECT_EQ(boxes[3].Caption, " Alert ");
    EXPECT_EQ(got, true);
    EXPECT_EQ(boxes[4].Text, "هل تريد الحذف\r\nهل أنت متأكد ؟");
    EXPECT_EQ(boxes[4].Caption, " تنبيه ");
}

TEST_F(ServerBoxesTest, AbortFormsShowThenAbortSilently)
{
    capture();
    // Each Abort form hands its box to the sink and then throws. With true, the AE form shows its
    // first (Arabic) text.
    EXPECT_THROW(ShowErrorAbort("x"), ESilentAbort);
    EXPECT_THROW(ShowBoxErrorAbort("y"), ESilentAbort);
    EXPECT_THROW(ShowBoxErrorAbortAE("ع", "z", true), ESilentAbort);
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_EQ(boxes[2].Text, "ع");

    Tx11Strings scripts("SeedScripts", {"insert 1", "insert 2"});
    EXPECT_EQ(scripts.GetString(1), "insert 2");
    // An index below 0 or past the last string shows a box naming the list and the method, then
    // throws.
    EXPECT_THROW(scripts.GetString(-1), ESilentAbort);
    EXPECT_THROW(scripts.GetString(2), ESilentAbort);
    EXPECT_EQ(boxes.back().Text, "SeedScripts.GetString: Index out of range.");
}

TEST_F(ServerBoxesTest, ABoxStillShowsWhenTheLogCannotBeWritten)
{
    // Pointing the paths at a folder that does not exist makes the log write fail; the box must
    // still reach the sink.
    SetLibPaths(TLibPaths::ForStartFolder((dir / "missing").string()));
    capture();
    ShowBoxError("x");
    EXPECT_EQ(boxes.size(), 1u);
}

TEST(ServerBoxHelpers, Table)
{
    EXPECT_TRUE(HasArabicLetters("file ملف"));
    // Arabic-script digits alone do not count as Arabic letters.
    EXPECT_FALSE(HasArabicLetters("file ١٢٣")); // Arabic-Indic digits are not letters
    EXPECT_FALSE(HasArabicLetters("plain"));

    struct Hex {
        const char* text;
        int value;
    };
    // Case-insensitive. "G1" gives 1 but "1G" gives 0. Eight digits wrap into a signed 32-bit
    // value ("FFFFFFFF" is -1), and a ninth digit is ignored.
    for (Hex h : {Hex{"1f", 31}, Hex{"G1", 1}, Hex{"1G", 0}, Hex{"", 0}, Hex{"FF", 255},
                  Hex{"7FFFFFFF", 2147483647}, Hex{"FFFFFFFF", -1}, Hex{"123456789", 0x12345678}})
        EXPECT_EQ(HexToInt(h.text), h.value) << h.text;

    // Any character of the second argument separates, and empty tokens are not counted:
    // ",,a,,b,c," has 3.
    EXPECT_EQ(CountTokens(",,a,,b,c,", ","), 3);
    EXPECT_EQ(CountTokens("", ","), 0);
    EXPECT_EQ(CountTokens("a b;c", " ;"), 3);

    std::string s = ",,a,,b";
    // Takes the first non-empty token and drops the separators before it, but not those after it:
    // ",,a,,b" yields "a" and leaves ",,b". An exhausted string yields "".
    EXPECT_EQ(CutTokenAll(s, ","), "a");
    EXPECT_EQ(s, ",,b");
    EXPECT_EQ(CutTokenAll(s, ","), "b");
    EXPECT_EQ(CutTokenAll(s, ","), "");

    EXPECT_EQ(BoolToText(true), "True");
    EXPECT_EQ(BoolToText(false), "False");
    EXPECT_EQ(IntToText(-12), "-12");
    EXPECT_TRUE(IsBlankText(" \t"));
}
