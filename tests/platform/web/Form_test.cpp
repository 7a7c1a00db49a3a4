// Forms shown plainly and modally, completion callbacks, closing, message boxes, prompts,
// the silent abort and errors that reach the dispatcher.
#include "WebFixture.h"

#include "platform/base/Error.h"
#include "platform/web/Button.h"
#include "platform/web/Edit.h"
#include "platform/web/Label.h"
#include "platform/web/Timer.h"

#include <stdexcept>

using namespace webtest;

namespace {

class AskForm : public Form {
public:
    AskForm(Session& s, bool closeAtOnce) : Form(s, "AskForm")
    {
        edtValue = new Edit(this, "edtValue");
        btnOk = new Button(this, "btnOk", Text("موافق", "OK"));
        btnOk->setModalResult(mrOk);
        btnOk->setDefault(true);
        btnCancel = new Button(this, "btnCancel", Text("إلغاء", "Cancel"));
        btnCancel->setModalResult(mrCancel);
        btnCancel->setCancel(true);
        // As administration screens do when nobody is logged in.
        if (closeAtOnce)
            close();
    }
    Edit* edtValue;
    Button *btnOk, *btnCancel;
};

class MainForm : public Form {
public:
    explicit MainForm(Session& s) : Form(s, "MainForm")
    {
        lblResult = new Label(this, "lblResult");
        auto result = [this](const std::string& t) { lblResult->setCaption(t); };
        btnAsk = new Button(this, "btnAsk", "Ask");
        btnAsk->onClick = [this, result] {
            auto* f = session().create<AskForm>(false);
            f->showModal(
                [f, result](int r) { result(std::to_string(r) + ":" + f->edtValue->text()); });
        };
        btnAskClosed = new Button(this, "btnAskClosed", "AskClosed");
        btnAskClosed->onClick = [this, result] {
            auto* f = session().create<AskForm>(true);
            f->showModal([result](int r) { result("called " + std::to_string(r)); });
            result("not shown");
        };
        btnConfirm = new Button(this, "btnConfirm", "Confirm");
        btnConfirm->onClick = [result] {
            confirm("Delete?", [result](int r) { result("confirm " + std::to_string(r)); });
        };
        btnOkCancel = new Button(this, "btnOkCancel", "OkCancel");
        btnOkCancel->onClick = [result] {
            confirm(
                "Go on?", [result](int r) { result("okcancel " + std::to_string(r)); },
                Buttons::OkCancel);
        };
        btnChain = new Button(this, "btnChain", "Chain");
        btnChain->onClick = [result] {
            confirm("First?", [result](int r) {
                if (r == mrYes)
                    showInfo("Second", [result](int r2) { result("chain " + std::to_string(r2)); });
            });
        };
        btnPrompt = new Button(this, "btnPrompt", "Prompt");
        btnPrompt->onClick = [result] {
            promptText("Name", "Main archive name", "Archive",
                       [result](int r, const std::string& v) {
                           result("prompt " + std::to_string(r) + " " + v);
                       });
        };
        btnAbort = new Button(this, "btnAbort", "Abort");
        btnAbort->onClick = [result] {
            result("before abort");
            silentAbort();
        };
        btnThrow = new Button(this, "btnThrow", "Throw");
        btnThrow->onClick = [] { throw std::runtime_error("Disk full"); };
        btnCurrent = new Button(this, "btnCurrent", "Current");
        btnCurrent->onClick = [this, result] {
            result(&Session::current() == &session() ? "same" : "other");
        };
    }
    Label* lblResult;
    Button *btnAsk, *btnAskClosed, *btnConfirm, *btnOkCancel, *btnChain, *btnPrompt, *btnAbort,
        *btnThrow, *btnCurrent;
};

} // namespace

TEST_F(WebTest, ModalFormCallsBackWithItsResult)
{
    mainForm<MainForm>();
    auto d = open();
    d->click("MainForm.btnAsk");
    EXPECT_EQ(d->topForm(), "AskForm");
    EXPECT_TRUE(d->modal("AskForm"));
    d->type("AskForm.edtValue", "42");
    d->click("AskForm.btnOk");
    EXPECT_EQ(d->text("MainForm.lblResult"), "1:42"); // the callback read the form's field
    EXPECT_EQ(d->topForm(), "MainForm");
    EXPECT_FALSE(d->exists("AskForm")); // freed after the close

    // Escape presses the cancel button; the browser's close box cancels too.
    d->click("MainForm.btnAsk");
    d->key("AskForm.edtValue", "Escape");
    EXPECT_EQ(d->text("MainForm.lblResult"), "2:");
    d->click("MainForm.btnAsk");
    d->closeBox("AskForm");
    EXPECT_EQ(d->text("MainForm.lblResult"), "2:");
    d->click("MainForm.btnAsk");
    d->type("AskForm.edtValue", "7");
    d->key("AskForm.edtValue", "Enter");
    EXPECT_EQ(d->text("MainForm.lblResult"), "1:7");
}

TEST_F(WebTest, FormClosedInItsConstructorIsNeverShown)
{
    mainForm<MainForm>();
    auto d = open();
    d->click("MainForm.btnAskClosed");
    EXPECT_EQ(d->text("MainForm.lblResult"), "not shown");
    EXPECT_EQ(d->shownForms(), std::vector<std::string>{"MainForm"});
    EXPECT_FALSE(d->exists("AskForm"));
}

TEST_F(WebTest, MessageBoxesAnswerThroughCallbacks)
{
    struct Case {
        const char* button;
        int answer;
        const char* expected;
        std::vector<int> buttons;
    };
    const Case cases[] = {
        {"btnConfirm", mrYes, "confirm 6", {mrYes, mrNo}},
        {"btnConfirm", mrNo, "confirm 7", {mrYes, mrNo}},
        {"btnOkCancel", mrOk, "okcancel 1", {mrOk, mrCancel}},
        {"btnOkCancel", mrCancel, "okcancel 2", {mrOk, mrCancel}},
    };
    mainForm<MainForm>();
    auto d = open();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        d->click(std::string("MainForm.") + c.button);
        ASSERT_TRUE(d->hasDialog());
        EXPECT_EQ(d->dialog().kind, "confirm");
        std::vector<int> results;
        for (auto& b : d->dialog().buttons)
            results.push_back(b.first);
        EXPECT_EQ(results, c.buttons);
        d->answer(c.answer);
        EXPECT_EQ(d->text("MainForm.lblResult"), c.expected);
        EXPECT_FALSE(d->hasDialog());
    }
    // A chain of boxes: the second opens from the first one's callback.
    d->click("MainForm.btnChain");
    d->answer(mrYes);
    ASSERT_TRUE(d->hasDialog());
    EXPECT_EQ(d->dialog().kind, "info");
    EXPECT_EQ(d->dialog().text, "Second");
    d->answer(mrOk);
    EXPECT_EQ(d->text("MainForm.lblResult"), "chain 1");
    // An answer to a dialog that was already answered does nothing.
    d->send("d1", "dialog", {{"result", 6}});
    EXPECT_EQ(d->lastStatus(), 200);
    EXPECT_TRUE(d->lastOps().empty());
}

TEST_F(WebTest, PromptReturnsTheText)
{
    mainForm<MainForm>();
    auto d = open();
    d->click("MainForm.btnPrompt");
    ASSERT_EQ(d->dialog().kind, "prompt");
    EXPECT_EQ(d->dialog().value, "Archive");
    d->answer(mrOk, "Main archive");
    EXPECT_EQ(d->text("MainForm.lblResult"), "prompt 1 Main archive");
    d->click("MainForm.btnPrompt");
    d->answer(mrCancel);
    EXPECT_EQ(d->text("MainForm.lblResult"), "prompt 2 ");
}

TEST_F(WebTest, ArabicBoxesHaveArabicButtons)
{
    build = [](Session& s) {
        s.setArabic(true);
        s.create<MainForm>()->show();
    };
    auto d = open();
    d->click("MainForm.btnConfirm");
    EXPECT_EQ(d->dialog().buttons[0].second, "نعم");
    EXPECT_EQ(d->dialog().buttons[1].second, "لا");
    EXPECT_EQ(d->dialog().title, "تأكيد");
}

TEST_F(WebTest, SilentAbortEndsTheHandlerQuietly)
{
    mainForm<MainForm>();
    auto d = open();
    d->click("MainForm.btnAbort");
    EXPECT_FALSE(d->hasDialog());
    EXPECT_EQ(d->text("MainForm.lblResult"), "before abort"); // work done before it stays
    EXPECT_TRUE(log.empty());
}

TEST_F(WebTest, AnErrorShowsABoxAndTheSessionLivesOn)
{
    mainForm<MainForm>();
    auto d = open();
    d->click("MainForm.btnThrow");
    ASSERT_TRUE(d->hasDialog());
    EXPECT_EQ(d->dialog().kind, "error");
    EXPECT_EQ(d->dialog().text, "An unexpected error occurred");
    ASSERT_EQ(log.size(), 1u);
    EXPECT_NE(log[0].find("Disk full"), std::string::npos);
    d->answer(mrOk);
    d->click("MainForm.btnCurrent");
    EXPECT_EQ(d->text("MainForm.lblResult"), "same");
}

TEST_F(WebTest, ErrorInTheSessionFactoryStillOpensThePage)
{
    build = [](Session& s) {
        s.create<MainForm>()->show();
        throw platform::UserError("لا يوجد اتصال", "No connection");
    };
    auto d = open();
    EXPECT_EQ(d->topForm(), "MainForm");
    ASSERT_TRUE(d->hasDialog());
    EXPECT_EQ(d->dialog().text, "No connection");
}

TEST_F(WebTest, NoCurrentSessionOutsideEvents)
{
    EXPECT_EQ(Session::currentOrNull(), nullptr);
    EXPECT_THROW(Session::current(), std::logic_error);
}
