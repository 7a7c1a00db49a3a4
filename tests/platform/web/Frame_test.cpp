// Frames made by class name and hosted in tab pages; the opener pattern on open forms.
#include "WebFixture.h"

#include "platform/web/Button.h"
#include "platform/web/FrameRegistry.h"
#include "platform/web/Label.h"
#include "platform/web/PageControl.h"

using namespace webtest;

namespace {

// A frame class made only by name through the registry; its label and button are children of the
// frame, so their paths run through the frame's own name, as in HostForm.frmFlow2.lblFlow.
class TWorkFlowEditTest : public Frame {
public:
    TWorkFlowEditTest(Control* parent, std::string name) : Frame(parent, std::move(name))
    {
        // The test reads this label back as "Flow" until Save is clicked.
        lblFlow = new Label(this, "lblFlow", Text("المسار", "Flow"));
        btnSave = new Button(this, "btnSave", "Save");
        // The handler changes only this instance's label; the test uses that to show two hosted
        // copies do not share controls.
        btnSave->onClick = [this] { lblFlow->setCaption("saved"); };
    }
    Label* lblFlow;
    Button* btnSave;
};

class ChildForm : public Form {
public:
    explicit ChildForm(Session& s) : Form(s, "ChildForm") { setCaption("Child"); }
};

class HostForm : public Form {
public:
    explicit HostForm(Session& s) : Form(s, "HostForm")
    {
        pgcHost = new PageControl(this, "pgcHost");
        btnOpen = new Button(this, "btnOpen", "Open");
        btnOpen->onClick = [this] {
            // Opener pattern: an open instance comes to the front, else a new one shows.
            if (auto* f = session().findForm("ChildForm"))
                f->bringToFront();
            else
                session().create<ChildForm>()->show();
        };
        btnHost = new Button(this, "btnHost", "Host");
        btnHost->onClick = [this] {
            // hosted is raised before use, so the first click makes tab1 with frmFlow1 and the
            // second makes tab2 with frmFlow2; each frame name stays distinct within the form.
            auto* tab = pgcHost->addPage("tab" + std::to_string(++hosted), "Flow");
            // createFrame builds the registered class by name with the new tab as parent, and
            // gives null when the name is not registered.
            auto* f = createFrame("TWorkFlowEditTest", tab, "frmFlow" + std::to_string(hosted));
            if (!f)
                throw std::runtime_error("unknown frame class");
            // The new tab becomes the active page, so after two clicks the active page index is 1,
            // zero-based.
            pgcHost->setActivePage(tab);
        };
        btnUnknown = new Button(this, "btnUnknown", "Unknown");
        btnUnknown->onClick = [this] {
            // The caption records whether createFrame built anything for an unregistered name:
            // "none" when it gave null.
            lblOut =
                new Label(this, "lblOut", createFrame("TNoSuchFrame", this, "x") ? "made" : "none");
        };
        btnMain = new Button(this, "btnMain", "Main");
        // Raises the host form itself, which the opener test needs before it clicks Open a second
        // time.
        btnMain->onClick = [this] { bringToFront(); };
    }
    PageControl* pgcHost;
    Button *btnOpen, *btnHost, *btnUnknown, *btnMain;
    Label* lblOut = nullptr;
    // Count of frames hosted so far; it numbers the tab and frame names.
    int hosted = 0;
};

} // namespace

TEST_F(WebTest, FramesByClassNameInTabPages)
{
    // The registry lookup below uses a lower-case spelling of the registered name, so the test
    // expects frame class names to match without regard to case.
    registerFrameClass<TWorkFlowEditTest>("TWorkFlowEditTest");
    EXPECT_TRUE(frameClassRegistered("tworkflowedittest"));
    mainForm<HostForm>();
    auto d = open();
    d->click("HostForm.btnHost");
    d->click("HostForm.btnHost");
    // A page control reports no selected item, only an active page.
    EXPECT_EQ(d->itemIndex("HostForm.pgcHost"), -1); // pages have no items
    EXPECT_EQ(d->props("HostForm.pgcHost").at("activePage").as_int64(), 1);
    // Two instances of one frame: each frame is its own name scope.
    EXPECT_EQ(d->text("HostForm.frmFlow2.lblFlow"), "Flow");
    d->click("HostForm.frmFlow2.btnSave");
    EXPECT_EQ(d->text("HostForm.frmFlow2.lblFlow"), "saved");
    EXPECT_EQ(d->text("HostForm.frmFlow1.lblFlow"), "Flow");
    d->click("HostForm.btnUnknown");
    EXPECT_EQ(d->text("HostForm.lblOut"), "none");
}

TEST_F(WebTest, OpenFormComesToTheFront)
{
    mainForm<HostForm>();
    auto d = open();
    d->click("HostForm.btnOpen");
    // The first click found no open ChildForm, so a new one was created and shown on top.
    EXPECT_EQ(d->topForm(), "ChildForm");
    d->click("HostForm.btnMain");
    EXPECT_EQ(d->topForm(), "HostForm");
    d->click("HostForm.btnOpen"); // the open one again, not a second one
    EXPECT_EQ(d->shownForms(), (std::vector<std::string>{"HostForm", "ChildForm"}));
    // The second Open sends a single "front" operation and nothing that creates a form.
    EXPECT_EQ(d->lastOps().size(), 1u);
    EXPECT_EQ(d->lastOps()[0].as_object().at("op"), "front");
}
