// The range, one-value and frame-host dialogs as the page shows them: what the callback reads,
// Cancel and Esc, the blank-entry refusal, and nobody logged in.
#include "CommonFixture.h"

#include "common/TAskForRangeF.h"
#include "common/TClassGenForm.h"
#include "common/TTUniFormCalendar.h"
#include "common/TUniFormAskFor.h"
#include "library/IntDates.h"
#include "platform/web/Edit.h"
#include "platform/web/FrameRegistry.h"

using namespace commontest;

namespace {

std::string dmy(int d)
{
    char t[16];
    std::snprintf(t, sizeof t, "%02d/%02d/%04d", d % 100, d / 100 % 100, d / 10000);
    return t;
}

struct Answer {
    int result = -1;
    int from = -1, to = -1;
    std::string text;
    int calls = 0;
};

class TestPickFrame : public Frame {
public:
    TestPickFrame(Control* parent, std::string name) : Frame(parent, std::move(name))
    {
        setBounds(0, 0, 320, 200);
        edtValue = new Edit(this, "edtValue");
    }
    Edit* edtValue;
};

const bool registered = [] {
    registerFrameClass<TestPickFrame>("TTestPickFrame");
    return true;
}();

} // namespace

TEST_F(CommonTest, RangeStartsTodayAndTakesPickedDates)
{
    auto d = open();
    Answer a;
    run(*d, [&](TestMainForm&) {
        ShowAskForRange([&](TAskForRangeF& f, int r) {
            a.result = r;
            a.from = f.RangeFrom;
            a.to = f.RangeTo;
            ++a.calls;
        });
    });
    const int today = DateToInt(Date());
    ASSERT_EQ(d->topForm(), "AskForRangeF");
    EXPECT_EQ(d->text("AskForRangeF.xDateFrom"), dmy(today));
    EXPECT_EQ(d->text("AskForRangeF.xDateTo"), dmy(today));

    // "..." opens the Gregorian picker on today; a day and OK make it the start.
    d->click("AskForRangeF.btnDateFrom");
    ASSERT_EQ(d->topForm(), "UniFormCalendar");
    EXPECT_EQ(d->text("UniFormCalendar.G"), "Gregorian");
    d->type("UniFormCalendar.edtDay", "01");
    d->type("UniFormCalendar.edtMonth", "02");
    d->type("UniFormCalendar.edtYear", "2024");
    d->click("UniFormCalendar.btnOk");
    EXPECT_EQ(d->topForm(), "AskForRangeF");
    EXPECT_EQ(d->text("AskForRangeF.xDateFrom"), "01/02/2024");
    // Cancel in the picker leaves the end as it was.
    d->click("AskForRangeF.BtnDateTo");
    d->click("UniFormCalendar.btnCancel");
    EXPECT_EQ(d->text("AskForRangeF.xDateTo"), dmy(today));

    d->click("AskForRangeF.btnOk");
    EXPECT_EQ(a.calls, 1);
    EXPECT_EQ(a.result, 1);
    EXPECT_EQ(a.from, 20240201);
    EXPECT_EQ(a.to, today);
}

TEST_F(CommonTest, RangeEscapeAloneCancels)
{
    auto d = open();
    Answer a;
    run(*d, [&](TestMainForm&) { ShowAskForRange([&](TAskForRangeF&, int r) { a.result = r; }); });
    d->key("AskForRangeF.xDateFrom", "Escape", true);
    EXPECT_EQ(d->topForm(), "AskForRangeF");
    EXPECT_EQ(a.result, -1);
    d->key("AskForRangeF.xDateFrom", "Escape");
    EXPECT_EQ(a.result, 2);
    EXPECT_NE(d->topForm(), "AskForRangeF");
}

TEST_F(CommonTest, PromptRefusesBlankInputAndStaysOpen)
{
    auto d = open();
    Answer a;
    auto ask = [&](bool allowEmpty) {
        run(*d, [&, allowEmpty](TestMainForm&) {
            ShowAskFor(
                [&](TUniFormAskFor& f, int r) {
                    a.result = r;
                    a.text = f.F1->text();
                    ++a.calls;
                },
                "Folder", "Folder name:", "", allowEmpty);
        });
    };
    ask(false);
    ASSERT_EQ(d->topForm(), "UniFormAskFor");
    EXPECT_EQ(d->caption("UniFormAskFor"), "Folder");
    EXPECT_EQ(d->caption("UniFormAskFor.Prompt_1"), "Folder name:");
    d->type("UniFormAskFor.F1", "   ");
    d->click("UniFormAskFor.btnOk");
    ASSERT_TRUE(d->hasDialog());
    EXPECT_EQ(d->dialog().text, "Please enter specified data or press [Cancel] button.");
    d->answer(1);
    EXPECT_EQ(d->topForm(), "UniFormAskFor");
    EXPECT_EQ(a.calls, 0);
    d->type("UniFormAskFor.F1", "Invoices");
    d->click("UniFormAskFor.btnOk");
    EXPECT_EQ(a.calls, 1);
    EXPECT_EQ(a.result, 1);
    EXPECT_EQ(a.text, "Invoices");

    // Allowed empty: a blank entry is an answer; Cancel is 2.
    ask(true);
    d->click("UniFormAskFor.btnOk");
    EXPECT_EQ(a.result, 1);
    EXPECT_EQ(a.text, "");
    ask(false);
    d->type("UniFormAskFor.F1", "x");
    d->click("UniFormAskFor.btnCancel");
    EXPECT_EQ(a.result, 2);
    EXPECT_EQ(a.calls, 3);
}

TEST_F(CommonTest, PromptRefusalInArabic)
{
    arabic = true;
    auto d = open();
    run(*d, [](TestMainForm&) { ShowAskFor({}, "مجلد", "اسم المجلد:", "", false); });
    EXPECT_TRUE(d->rtl());
    d->click("UniFormAskFor.btnOk");
    ASSERT_TRUE(d->hasDialog());
    EXPECT_EQ(d->dialog().text, "من فضلك أدخل البيانات المطلوبة أو إضغط مفتاح [إهمال].");
}

TEST_F(CommonTest, FrameHostShowsARegisteredFrame)
{
    ASSERT_TRUE(registered);
    auto d = open();
    Answer a;
    run(*d, [&](TestMainForm&) {
        ShowClassGenForm(
            [&](TClassGenForm& f, int r) {
                a.result = r;
                a.text = static_cast<TestPickFrame*>(f.Frame)->edtValue->text();
            },
            "TTestPickFrame");
    });
    ASSERT_EQ(d->topForm(), "ClassGenForm");
    EXPECT_TRUE(d->visible("ClassGenForm.TestPickFrame.edtValue"));
    d->type("ClassGenForm.TestPickFrame.edtValue", "chosen");
    d->click("ClassGenForm.btnOk");
    EXPECT_EQ(a.result, 1);
    EXPECT_EQ(a.text, "chosen");

    // An unknown class reaches the caller as an error; no host is shown. The class name is
    // the program's, for the log; the user reads a general text.
    appLog.clear();
    run(*d, [](TestMainForm&) { ShowClassGenForm({}, "TNoSuchFrame"); });
    ASSERT_TRUE(d->hasDialog());
    EXPECT_EQ(d->dialog().text, "An unexpected error occurred");
    ASSERT_EQ(appLog.size(), 1u);
    EXPECT_NE(appLog[0].find("TNoSuchFrame"), std::string::npos);
    d->answer(1);
    EXPECT_EQ(d->topForm(), "MainForm");
}

TEST_F(CommonTest, DialogsCloseWhenNobodyIsLoggedInButThePicker)
{
    userId = 0;
    auto d = open();
    int calls = 0;
    run(*d, [&](TestMainForm&) {
        ShowAskForRange([&](TAskForRangeF&, int) { ++calls; });
        ShowAskFor([&](TUniFormAskFor&, int) { ++calls; }, "c", "p", "v", false);
        ShowClassGenForm([&](TClassGenForm&, int) { ++calls; }, "TTestPickFrame");
    });
    EXPECT_EQ(d->topForm(), "MainForm");
    EXPECT_EQ(d->shownForms().size(), 1u);
    run(*d, [&](TestMainForm&) { ShowFormCalendar({}, false, 0); });
    EXPECT_EQ(d->topForm(), "UniFormCalendar");
    EXPECT_EQ(calls, 0);
}
