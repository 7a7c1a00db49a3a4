// The owner tree, names, find and free, and what travels after the first create.
#include "WebFixture.h"

#include "platform/web/Button.h"
#include "platform/web/Edit.h"
#include "platform/web/Image.h"
#include "platform/web/Label.h"
#include "platform/web/Panel.h"
#include "platform/web/ProgressBar.h"
#include "platform/web/ToolBar.h"

using namespace webtest;

namespace {

// Holds controls in two naming scopes, the form and frmInner, each with its own label named
// lblName; its buttons create, free, rename and hide controls at run time.
class TreeForm : public Form {
public:
    explicit TreeForm(Session& s) : Form(s, "TreeForm")
    {
        // Captions and Text take the Arabic text first and the English second; the session's
        // language picks which one reaches the page.
        setCaption("نموذج", "Tree form");
        // Each control is created with new, taking its container as the first argument, and then
        // appears in the form's component tree, so nothing here deletes it.
        pnlTop = new Panel(this, "pnlTop");
        lblName = new Label(pnlTop, "lblName", Text("الاسم", "Name"));
        edtName = new Edit(pnlTop, "edtName");
        frmInner = new Frame(this, "frmInner");
        // Reuses the name lblName, which is allowed because frmInner is its own scope; it is
        // reached as "frmInner.lblName".
        innerLabel = new Label(frmInner, "lblName", Text("داخلي", "Inner")); // other scope
        btnAdd = new Button(this, "btnAdd", Text("إضافة", "Add"));
        btnAdd->onClick = [this] {
            // Each click builds a new name from the counter (lblAdded1, lblAdded2, ...). The label
            // sits in pnlTop, but the form names it, so find on the form reaches it.
            added = new Label(pnlTop, "lblAdded" + std::to_string(++count), "added");
        };
        btnFree = new Button(this, "btnFree", "Free");
        btnFree->onClick = [this] {
            // Frees only lblAdded1 and does nothing once it is gone; deleteLater defers the
            // destruction, and the page then receives a destroy op.
            if (auto* c = find("lblAdded1"))
                c->deleteLater();
        };
        btnRename = new Button(this, "btnRename", "Rename");
        // A second click sets values equal to the current ones, so the page is sent nothing.
        btnRename->onClick = [this] { lblName->setCaption("الاسم الكامل", "Full name"); };
        btnSame = new Button(this, "btnSame", "Same");
        btnSame->onClick = [this] { lblName->setCaption(Text("الاسم", "Name")); };
        btnHide = new Button(this, "btnHide", "Hide");
        // Hiding the panel also hides everything inside it on the page.
        btnHide->onClick = [this] { pnlTop->setVisible(false); };
    }
    Panel* pnlTop;
    Label* lblName;
    Edit* edtName;
    Frame* frmInner;
    Label* innerLabel;
    Button *btnAdd, *btnFree, *btnRename, *btnSame, *btnHide;
    // Points only at the label added last; earlier ones stay reachable through find.
    Label* added = nullptr;
    int count = 0;
};

} // namespace

TEST_F(WebTest, OwnerTreeNamesAndFind)
{
    build = [](Session& s) {
        auto* f = s.create<TreeForm>();
        s.setMainForm(f);
        // Names are unique per owner, case-insensitively; a frame is its own scope.
        EXPECT_THROW(new Label(f->pnlTop, "LBLNAME"), std::invalid_argument);
        // find ignores case and follows a dotted path into a frame's scope.
        EXPECT_EQ(f->find("lblname"), f->lblName);
        EXPECT_EQ(f->find("frmInner.lblName"), f->innerLabel);
        EXPECT_EQ(f->find("nothing"), nullptr);
        // The owner is the naming scope and the parent is the visual container: lblName is drawn
        // in pnlTop but named by the form.
        EXPECT_EQ(f->lblName->owner(), f);
        EXPECT_EQ(f->lblName->parent(), f->pnlTop);
        EXPECT_EQ(f->innerLabel->owner(), f->frmInner);
        EXPECT_EQ(f->innerLabel->form(), f);
        std::vector<std::string> names;
        // components() lists only what the form owns, in creation order: the label inside pnlTop
        // is included, the one owned by frmInner is not.
        for (auto* c : f->components())
            names.push_back(c->name());
        EXPECT_EQ(names,
                  (std::vector<std::string>{"pnlTop", "lblName", "edtName", "frmInner", "btnAdd",
                                            "btnFree", "btnRename", "btnSame", "btnHide"}));
        f->show();
    };
    // open() runs the build callback and returns a driver that views and drives the rendered page.
    auto d = open();
    EXPECT_EQ(d->topForm(), "TreeForm");
    // Driver paths are the form name followed by the find path.
    EXPECT_EQ(d->text("TreeForm.lblName"), "Name");
    EXPECT_EQ(d->text("TreeForm.frmInner.lblName"), "Inner");
}

TEST_F(WebTest, CreateAndFreeAtRunTime)
{
    mainForm<TreeForm>();
    auto d = open();
    d->click("TreeForm.btnAdd");
    ASSERT_TRUE(d->exists("TreeForm.lblAdded1"));
    EXPECT_EQ(d->text("TreeForm.lblAdded1"), "added");
    d->click("TreeForm.btnFree");
    EXPECT_FALSE(d->exists("TreeForm.lblAdded1"));
    // Freeing sends exactly one op to the page, and it is a destroy.
    ASSERT_EQ(d->lastOps().size(), 1u);
    EXPECT_EQ(d->lastOps()[0].as_object().at("op"), "destroy");
    // The name is free again.
    d->click("TreeForm.btnAdd");
    EXPECT_TRUE(d->exists("TreeForm.lblAdded2"));
}

TEST_F(WebTest, OnlyChangedPropsTravel)
{
    mainForm<TreeForm>();
    auto d = open();
    d->click("TreeForm.btnRename");
    ASSERT_EQ(d->lastOps().size(), 1u);
    auto& op = d->lastOps()[0].as_object();
    EXPECT_EQ(op.at("op"), "set");
    // Only the caption changed, so the set op carries a single property.
    EXPECT_EQ(op.at("props").as_object().size(), 1u);
    EXPECT_EQ(d->text("TreeForm.lblName"), "Full name");
    d->click("TreeForm.btnRename"); // the same value again: nothing to send
    EXPECT_TRUE(d->lastOps().empty());
    d->click("TreeForm.btnHide");
    // The edit was never hidden itself; it reads as invisible because pnlTop is.
    EXPECT_FALSE(d->visible("TreeForm.edtName")); // hidden with its container
    // The driver refuses to type into a control the page shows as invisible.
    EXPECT_THROW(d->type("TreeForm.edtName", "x"), platform::web::testing::DriverError);
}

TEST_F(WebTest, ArabicSessionSendsArabicTexts)
{
    build = [](Session& s) {
        // The language comes from the session: the page gets lang "ar" with right-to-left, and
        // each Text sends its Arabic part.
        s.setArabic(true);
        auto* f = s.create<TreeForm>();
        f->show();
    };
    auto d = open();
    EXPECT_EQ(d->lang(), "ar");
    EXPECT_TRUE(d->rtl());
    EXPECT_EQ(d->text("TreeForm.lblName"), "الاسم");
    EXPECT_EQ(d->caption("TreeForm"), "نموذج");
}

TEST_F(WebTest, EditsTravelInChangedAndAreReadByHandlers)
{
    std::string seen;
    build = [&](Session& s) {
        auto* f = s.create<TreeForm>();
        // Replaces the rename handler after construction, so this click reads the edit instead of
        // renaming the label.
        f->btnRename->onClick = [f, &seen] { seen = f->edtName->text(); };
        f->show();
    };
    auto d = open();
    // Typing alone sends nothing and seq stays 0; the typed value waits on the page and goes to
    // the server with the next event, the click, before its handler runs.
    d->type("TreeForm.edtName", "Layla");
    EXPECT_EQ(d->seq(), 0); // no change handler: nothing sent yet
    d->click("TreeForm.btnRename");
    EXPECT_EQ(seen, "Layla");
    // The server's value came from the page, so it is not sent back as a change.
    EXPECT_TRUE(d->lastOps().empty()); // the browser's own value is not echoed back
}

namespace {

// Sets properties whose protocol encoding the test checks: direction against the session, hint,
// tag, clamped position, layout with gap, kind and image bounds.
class PropsForm : public Form {
public:
    explicit PropsForm(Session& s) : Form(s, "PropsForm")
    {
        setRightToLeft(false); // an English form inside an Arabic session
        auto* pnl = new Panel(this, "pnlArabic");
        pnl->setRightToLeft(true);
        auto* lbl = new Label(pnl, "lblHint", "x");
        lbl->setHint(Text("تلميح", "Hint"));
        lbl->setTag(77);
        auto* bar = new ProgressBar(this, "pbLoad");
        bar->setRange(0, 10);
        // 42 lies outside the 0..10 range and is stored as 10.
        bar->setPosition(42); // clamped
        new ToolBar(this, "tbMain");
        auto* grp = new GroupBox(this, "grpBox", Text("مجموعة", "Group"));
        grp->setChildLayout(ChildLayout::Grid, 12);
        // A negative gap is raised to 0, as the test below reads.
        pnl->setChildLayout(ChildLayout::Flow, -3); // no negative gap
        // Placed inside the group box but owned by the form, so its path is PropsForm.sbxBox.
        auto* scr = new ScrollBox(grp, "sbxBox");
        auto* img = new Image(scr, "imgLogo");
        img->setUrl("/web/logo.png");
        // Left 5 and height 80 are read back below, as left, top, width and height.
        img->setBounds(5, 6, 70, 80);
    }
};

} // namespace

TEST_F(WebTest, PropsAsTheProtocolNamesThem)
{
    build = [](Session& s) {
        s.setArabic(true);
        auto* f = s.create<PropsForm>();
        EXPECT_FALSE(f->rightToLeft());
        EXPECT_TRUE(f->find("lblHint")->rightToLeft()); // from its container
        EXPECT_EQ(f->find("lblHint")->tag(), 77);
        f->setAutoSize(true);
        f->show();
    };
    auto d = open();
    EXPECT_EQ(d->props("PropsForm").at("rtl"), false);
    EXPECT_EQ(d->props("PropsForm").at("autoSize"), true);
    EXPECT_EQ(d->props("PropsForm.pnlArabic").at("rtl"), true);
    // A property equal to what the control inherits is not sent, and tag never leaves the server.
    EXPECT_FALSE(d->props("PropsForm.lblHint").contains("rtl")); // inherits
    EXPECT_FALSE(d->props("PropsForm.lblHint").contains("tag")); // server-only
    EXPECT_EQ(d->props("PropsForm.lblHint").at("hint").as_string(), "تلميح");
    // The 42 set in PropsForm arrives clamped to the range's upper end.
    EXPECT_EQ(d->props("PropsForm.pbLoad").at("position").as_int64(), 10);
    EXPECT_EQ(d->props("PropsForm.tbMain").at("align").as_string(), "top");
    EXPECT_EQ(d->kind("PropsForm.grpBox"), "group");
    EXPECT_EQ(d->caption("PropsForm.grpBox"), "مجموعة");
    EXPECT_EQ(d->props("PropsForm.grpBox").at("layout").as_string(), "grid");
    EXPECT_EQ(d->props("PropsForm.grpBox").at("gap").as_int64(), 12);
    EXPECT_EQ(d->props("PropsForm.pnlArabic").at("layout").as_string(), "flow");
    EXPECT_EQ(d->props("PropsForm.pnlArabic").at("gap").as_int64(), 0);
    EXPECT_FALSE(d->props("PropsForm.sbxBox").contains("layout")); // designed: the default
    EXPECT_EQ(d->kind("PropsForm.sbxBox"), "scroll");
    const auto& img = d->props("PropsForm.imgLogo");
    EXPECT_EQ(img.at("url").as_string(), "/web/logo.png");
    EXPECT_EQ(img.at("left").as_int64(), 5);
    EXPECT_EQ(img.at("height").as_int64(), 80);
}
