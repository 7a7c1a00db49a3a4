// Timers, keys, edits, choices, trees and grids as the page sees and drives them.
#include "WebFixture.h"

#include "platform/web/Button.h"
#include "platform/web/CheckBox.h"
#include "platform/web/ComboBox.h"
#include "platform/web/DatePicker.h"
#include "platform/web/Edit.h"
#include "platform/web/Grid.h"
#include "platform/web/Label.h"
#include "platform/web/LookupCombo.h"
#include "platform/web/PageControl.h"
#include "platform/web/PopupMenu.h"
#include "platform/web/RadioGroup.h"
#include "platform/web/StatusBar.h"
#include "platform/web/Timer.h"
#include "platform/web/TreeView.h"
#include "platform/web/VectorRowSource.h"

using namespace webtest;

namespace {

// 100,000 rows made on demand, sortable by number: the grid must never read them all.
class BigSource : public RowSource {
public:
    // Rows are computed from their index and nothing is stored, so each cell read can be counted;
    // there are always three fields.
    int rowCount() override { return 100000; }
    int fieldCount() override { return 3; }
    std::string fieldName(int f) override { return f == 0 ? "Doc_id" : f == 1 ? "Name" : "Locked"; }
    std::string cellText(int row, int f) override
    {
        // Counts each cell read so that a test can prove how many cells the grid fetched.
        ++reads;
        // Row r shows number r+1 ascending and 100000−r descending: row 0 shows 1 ascending and
        // 100000 descending. Locked is "1" for odd numbers.
        int n = desc ? 100000 - row : row + 1;
        return f == 0   ? std::to_string(n)
               : f == 1 ? "Doc " + std::to_string(n)
                        : (n % 2 ? "1" : "0");
    }
    int currentRow() override { return current; }
    void setCurrentRow(int r) override { current = r; }
    // Only Doc_id can be sorted; returning false for any other field refuses the request, and the
    // grid keeps its sort state.
    bool sortBy(std::string_view field, bool d) override
    {
        if (field != "Doc_id")
            return false;
        desc = d;
        return true;
    }
    // current starts at -1, meaning no row is selected.
    int reads = 0, current = -1;
    bool desc = false;
};

// Holds one of each control kind. Each handler writes its outcome into lblOut, so the driver reads
// what ran from a single label.
class ControlsForm : public Form {
public:
    explicit ControlsForm(Session& s) : Form(s, "ControlsForm")
    {
        lblOut = new Label(this, "lblOut");
        // The interval is in milliseconds; the driver reports 1000.
        tmrClock = new Timer(this, "tmrClock", 1000);
        tmrClock->onTimer = [this] {
            // Stops on the third tick but still writes "tick 3", because the caption is set after
            // stop().
            if (++ticks == 3)
                tmrClock->stop();
            lblOut->setCaption("tick " + std::to_string(ticks));
        };
        // Digits mode with a maximum length of 4; the server cleans whatever the page sends to
        // these rules.
        edtDigits = new Edit(this, "edtDigits", EditMode::Digits);
        edtDigits->setMaxLength(4);
        edtName = new Edit(this, "edtName");
        // Marks only Down as handled; other keys pass on.
        edtName->onKeyDown = [this](Key& k) {
            if (k.key == "Down") {
                k.handled = true;
                lblOut->setCaption("edit down");
            }
        };
        chkActive = new CheckBox(this, "chkActive", Text("فعال", "Active"));
        chkActive->onChange = [this] { lblOut->setCaption(chkActive->checked() ? "on" : "off"); };
        cmbType = new ComboBox(this, "cmbType");
        cmbType->setItems({"Incoming", "Outgoing"});
        lkpDept = new LookupCombo(this, "lkpDept");
        // Each pair is shown text and key; onChange reports the key, so choosing Archive gives
        // "dept 20".
        lkpDept->setItems({{"Finance", "10"}, {"Archive", "20"}});
        lkpDept->onChange = [this] { lblOut->setCaption("dept " + lkpDept->keyValue()); };
        rdgKind = new RadioGroup(this, "rdgKind");
        rdgKind->setItems({Text("وارد", "In"), Text("صادر", "Out")});
        dtpFrom = new DatePicker(this, "dtpFrom");
        pgcMain = new PageControl(this, "pgcMain");
        pgcMain->addPage("tabOne", Text("الأول", "One"));
        pgcMain->addPage("tabTwo", Text("الثاني", "Two"));
        pgcMain->onChange = [this] {
            lblOut->setCaption("page " + std::to_string(pgcMain->activePageIndex()));
        };
        sbMain = new StatusBar(this, "sbMain");
        sbMain->addPanel(200, "ready");
        pmGrid = new PopupMenu(this, "pmGrid");
        auto* refresh = pmGrid->add("miRefresh", Text("تحديث", "Refresh"));
        refresh->onClick = [this](MenuItem&) { lblOut->setCaption("refreshed"); };
        // A hidden item cannot be chosen through the driver.
        pmGrid->add("miHidden", "Hidden")->setVisible(false);

        tvFolders = new TreeView(this, "tvFolders");
        tvFolders->beginUpdate();
        // The third argument is the node's data number, which onChange and findByData use: Archive
        // 1, Letters 2, 2024 3, Contracts 4.
        auto* root = tvFolders->add(nullptr, "Archive", 1);
        auto* a = tvFolders->add(root, "Letters", 2);
        tvFolders->add(a, "2024", 3);
        tvFolders->add(root, "Contracts", 4);
        tvFolders->endUpdate();
        tvFolders->onChange = [this](TreeNode* n) {
            lblOut->setCaption("node " + std::to_string(n->data()));
        };
        tvFolders->onDblClickNode = [this](TreeNode* n) {
            lblOut->setCaption("open " + n->text());
        };

        grdDocs = new Grid(this, "grdDocs");
        grdDocs->addColumn("Doc_id", Text("الرقم", "No."), 80);
        grdDocs->addColumn("Name", Text("الاسم", "Name"), 200);
        grdDocs->addColumn("Locked", Text("مقفل", "Locked"), 60, ColumnKind::Bool);
        grdDocs->setPopupMenu(pmGrid);
        // Takes a plain pointer to the form's own member, while grdCheck below is handed its
        // source through a unique_ptr.
        grdDocs->setSource(&big);
        // Reports the source's current row, which selecting a row sets through setCurrentRow.
        grdDocs->onSelect = [this] { lblOut->setCaption("row " + std::to_string(big.current)); };
        grdDocs->onDblClickRow = [this](int r) { lblOut->setCaption("dbl " + std::to_string(r)); };

        grdCheck = new Grid(this, "grdCheck");
        // Adds a tick column; selectedRows() returns the positions of ticked rows.
        grdCheck->setCheckColumn(true);
        auto src = std::make_unique<VectorRowSource>(std::vector<std::string>{"Name"});
        // The rows are added out of order so that sorting changes their positions.
        for (auto n : {"b", "c", "a"})
            src->addRow({n});
        grdCheck->addColumn("Name", "Name");
        grdCheck->setSource(std::move(src));
        grdCheck->onCheck = [this](int, bool) {
            lblOut->setCaption("checked " + std::to_string(grdCheck->selectedRows().size()));
        };
    }
    // A member is built before the constructor body runs, so &big is valid when grdDocs takes it.
    BigSource big;
    Label* lblOut;
    Timer* tmrClock;
    Edit *edtDigits, *edtName;
    CheckBox* chkActive;
    ComboBox* cmbType;
    LookupCombo* lkpDept;
    RadioGroup* rdgKind;
    DatePicker* dtpFrom;
    PageControl* pgcMain;
    StatusBar* sbMain;
    PopupMenu* pmGrid;
    TreeView* tvFolders;
    Grid *grdDocs, *grdCheck;
    int ticks = 0;
};

ControlsForm* formOf(Session& s)
{
    // Null when there is no main form or it is of another type.
    return dynamic_cast<ControlsForm*>(s.mainForm());
}

} // namespace

TEST_F(WebTest, TimerTicksUntilStopped)
{
    mainForm<ControlsForm>();
    auto d = open();
    ASSERT_TRUE(d->timerRunning("ControlsForm.tmrClock"));
    EXPECT_EQ(d->timerInterval("ControlsForm.tmrClock"), 1000);
    d->tick("ControlsForm.tmrClock");
    d->tick("ControlsForm.tmrClock");
    EXPECT_EQ(d->text("ControlsForm.lblOut"), "tick 2");
    d->tick("ControlsForm.tmrClock");
    EXPECT_FALSE(d->timerRunning("ControlsForm.tmrClock"));
    // A tick already in flight when the timer stopped is dropped.
    d->send(d->idOf("ControlsForm.tmrClock"), "timer");
    EXPECT_EQ(d->text("ControlsForm.lblOut"), "tick 3");
}

TEST_F(WebTest, KeyPreviewSeesKeysFirst)
{
    std::vector<std::string> seen;
    build = [&](Session& s) {
        auto* f = s.create<ControlsForm>();
        s.setMainForm(f);
        // With key preview the form's handler runs first; marking Up handled there keeps it from
        // the edit, so "edit Up" never appears.
        f->setKeyPreview(true);
        f->onKeyDown = [&seen](Control&, Key& k) {
            seen.push_back("form " + k.key);
            if (k.key == "Up")
                k.handled = true;
        };
        f->edtName->onKeyDown = [&seen](Key& k) { seen.push_back("edit " + k.key); };
        f->show();
    };
    auto d = open();
    d->key("ControlsForm.edtName", "Enter");
    d->key("ControlsForm.edtName", "Up");
    EXPECT_EQ(seen, (std::vector<std::string>{"form Enter", "edit Enter", "form Up"}));
}

TEST_F(WebTest, SelectNextMovesTheFocusInTabOrder)
{
    build = [](Session& s) {
        auto* f = s.create<ControlsForm>();
        // This handler form also receives the control. selectNext goes forward for Enter and Down
        // and backward for Up.
        f->edtDigits->onKeyDown = [f](Control& c, Key& k) {
            if (k.key == "Enter" || k.key == "Down" || k.key == "Up") {
                k.handled = true;
                f->selectNext(&c, k.key != "Up");
            }
        };
        // A disabled control is left out of the tab order.
        f->chkActive->setEnabled(false); // skipped
        f->show();
    };
    auto d = open();
    d->key("ControlsForm.edtDigits", "Enter");
    // edtName is the next focusable control after edtDigits in creation order.
    EXPECT_EQ(d->focused(), d->idOf("ControlsForm.edtName"));
    d->key("ControlsForm.edtDigits", "Down");
    EXPECT_EQ(d->focused(), d->idOf("ControlsForm.edtName"));
    d->key("ControlsForm.edtDigits", "Up"); // before the first: wraps to the last
    // grdCheck is the last focusable control created, so stepping back from the first wraps to it.
    EXPECT_EQ(d->focused(), d->idOf("ControlsForm.grdCheck"));
}

TEST_F(WebTest, ControlKeyHandler)
{
    mainForm<ControlsForm>();
    auto d = open();
    d->key("ControlsForm.edtName", "Down");
    EXPECT_EQ(d->text("ControlsForm.lblOut"), "edit down");
}

TEST_F(WebTest, ServerCleansWhatTheBrowserSends)
{
    // Each case pairs what the page sends for edtDigits with what the server keeps: every
    // non-digit is dropped, including the multi-byte character, and the rest is cut to four
    // characters; empty stays empty.
    struct Case {
        const char* sent;
        const char* kept;
    };
    // A page that ignores the mode and the length (or a hostile client).
    const Case cases[] = {{"12ab34", "1234"},
                          {"123456", "1234"},
                          {"\xd9\xa3"
                           "4x5",
                           "45"},
                          {"", ""}};
    ControlsForm* form = nullptr;
    build = [&](Session& s) {
        form = s.create<ControlsForm>();
        form->show();
    };
    auto d = open();
    const auto id = d->idOf("ControlsForm.edtDigits");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sent);
        // pendingChanges injects a value as if the page had changed the field; it travels with the
        // next event, a click on lblOut.
        d->pendingChanges()[id] = c.sent;
        d->send(d->idOf("ControlsForm.lblOut"), "click");
        EXPECT_EQ(form->edtDigits->text(), c.kept);
        // The cleaned text is sent back only when cleaning changed the value.
        if (std::string_view(c.sent) != c.kept)
            EXPECT_EQ(d->text("ControlsForm.edtDigits"), c.kept); // the page was corrected
    }
    // A read-only edit keeps its text whatever the page sends.
    form->edtName->setText("fixed");
    form->edtName->setReadOnly(true);
    // This click delivers the server's text and read-only state to the page before the page's
    // change is injected.
    d->send(d->idOf("ControlsForm.lblOut"), "click");
    d->pendingChanges()[d->idOf("ControlsForm.edtName")] = "changed";
    d->send(d->idOf("ControlsForm.lblOut"), "click");
    EXPECT_EQ(form->edtName->text(), "fixed");
    EXPECT_EQ(d->text("ControlsForm.edtName"), "fixed");
    // The driver refuses to type into a read-only edit, as the page would.
    EXPECT_THROW(d->type("ControlsForm.edtName", "x"), platform::web::testing::DriverError);

    // The browser enforces maxLength itself; the driver does as the page does.
    d->type("ControlsForm.edtDigits", "98765");
    EXPECT_EQ(d->text("ControlsForm.edtDigits"), "9876");
}

TEST_F(WebTest, ChoicesAndPages)
{
    ControlsForm* form = nullptr;
    build = [&](Session& s) {
        form = s.create<ControlsForm>();
        form->show();
    };
    auto d = open();
    d->setChecked("ControlsForm.chkActive", true);
    EXPECT_EQ(d->text("ControlsForm.lblOut"), "on");
    d->selectText("ControlsForm.lkpDept", "Archive");
    EXPECT_EQ(d->text("ControlsForm.lblOut"), "dept 20");
    d->select("ControlsForm.cmbType", 1);
    d->select("ControlsForm.rdgKind", 0);
    // The date arrives as text and is stored as the yyyymmdd number read below.
    d->setDate("ControlsForm.dtpFrom", "2024-02-29");
    d->tab("ControlsForm.pgcMain", 1);
    EXPECT_EQ(d->text("ControlsForm.lblOut"), "page 1");
    EXPECT_EQ(form->cmbType->text(), "Outgoing");
    EXPECT_EQ(form->rdgKind->itemIndex(), 0);
    EXPECT_EQ(form->dtpFrom->date(), 20240229);
    EXPECT_EQ(d->text("ControlsForm.rdgKind"), "In");
    // Impossible dates and out-of-range items are refused and the page is corrected.
    d->setDate("ControlsForm.dtpFrom", "2023-02-29");
    // A value of 9 names an item beyond the two in the list, so it is refused and itemIndex stays
    // 1.
    d->pendingChanges()[d->idOf("ControlsForm.cmbType")] = boost::json::object{{"value", 9}};
    d->send(d->idOf("ControlsForm.lblOut"), "click");
    // The refused date leaves the earlier date in place, and that date is sent back to the page.
    EXPECT_EQ(form->dtpFrom->date(), 20240229);
    EXPECT_EQ(d->text("ControlsForm.dtpFrom"), "2024-02-29");
    EXPECT_EQ(form->cmbType->itemIndex(), 1);
    // An empty date clears the picker rather than being refused.
    d->setDate("ControlsForm.dtpFrom", "");
    d->send(d->idOf("ControlsForm.lblOut"), "click");
    EXPECT_TRUE(form->dtpFrom->isEmpty());
    // Server code giving an impossible date (month 13) gets an exception, whereas a bad date from
    // the page was only refused.
    EXPECT_THROW(form->dtpFrom->setDate(20231301), std::invalid_argument);
    EXPECT_EQ(d->statusText("ControlsForm.sbMain", 0), "ready");
}

TEST_F(WebTest, PopupMenuItems)
{
    mainForm<ControlsForm>();
    auto d = open();
    // The grid's popup property holds the menu's id, which links the two on the page.
    EXPECT_EQ(d->props("ControlsForm.grdDocs").at("popup").as_string(),
              d->idOf("ControlsForm.pmGrid"));
    d->menu("ControlsForm.pmGrid", "miRefresh");
    EXPECT_EQ(d->text("ControlsForm.lblOut"), "refreshed");
    EXPECT_THROW(d->menu("ControlsForm.pmGrid", "miHidden"), platform::web::testing::DriverError);
}

TEST_F(WebTest, TreeSelectDoubleClickAndUpdate)
{
    ControlsForm* form = nullptr;
    build = [&](Session& s) {
        form = s.create<ControlsForm>();
        form->show();
    };
    auto d = open();
    // Depth first: 2024, the child of Letters, comes before Contracts.
    EXPECT_EQ(d->treeTexts("ControlsForm.tvFolders"),
              (std::vector<std::string>{"Archive", "Letters", "2024", "Contracts"}));
    d->selectNode("ControlsForm.tvFolders", "2024");
    EXPECT_EQ(d->text("ControlsForm.lblOut"), "node 3");
    EXPECT_EQ(form->tvFolders->selected()->text(), "2024");
    d->dblClickNode("ControlsForm.tvFolders", "Contracts");
    EXPECT_EQ(d->text("ControlsForm.lblOut"), "open Contracts");
    // A double-click also selects the node.
    EXPECT_EQ(d->selectedNode("ControlsForm.tvFolders"), "Contracts");
    // Letters (data 2) is a child of the root and so at level 1; roots are level 0.
    EXPECT_EQ(form->tvFolders->findByData(2)->level(), 1);
}

TEST_F(WebTest, TreeNodeOwnsItsObjectUntilRemovedOrCleared)
{
    struct Rec {
        int id;
    };
    // The weak_ptr watches the record without keeping it alive, so expired() shows when the node
    // released it.
    std::weak_ptr<Rec> watched;
    build = [&](Session& s) {
        auto* f = s.create<Form>("TreeForm");
        auto* tv = new TreeView(f, "tv");
        auto* root = tv->add(nullptr, "1:Root");
        auto* child = tv->add(root, "2:Child");
        auto rec = std::make_shared<Rec>(Rec{2});
        watched = rec;
        child->setObject(rec);
        EXPECT_EQ(child->object<Rec>()->id, 2);
        // object<T>() yields null when T does not match the stored type, and also when no object
        // was set.
        EXPECT_EQ(child->object<int>(), nullptr); // another type reads as none
        EXPECT_EQ(root->object<Rec>(), nullptr);
        // Once the local reference is dropped, the node holds the only one.
        rec.reset();
        EXPECT_FALSE(watched.expired());
        tv->remove(root); // with its child and the child's record
        EXPECT_TRUE(watched.expired());
        auto* again = tv->add(nullptr, "3:Again");
        auto rec3 = std::make_shared<Rec>(Rec{3});
        watched = rec3;
        again->setObject(std::move(rec3));
        // clear() releases every node's object as well.
        tv->clear();
        EXPECT_TRUE(watched.expired());
        f->show();
    };
    // open() runs build, so the checks above run inside it; the driver is not used after that.
    auto d = open();
}

TEST_F(WebTest, GridOpensAHundredThousandRowsAtOnce)
{
    ControlsForm* form = nullptr;
    build = [&](Session& s) {
        form = s.create<ControlsForm>();
        form->show();
    };
    auto d = open();
    // Only the first window was read and sent.
    EXPECT_EQ(d->gridTotal("ControlsForm.grdDocs"), 100000);
    // Three fields per row, so the first open reads at most 3 × kFirstWindow cells out of 300,000.
    EXPECT_LE(form->big.reads, 3 * Grid::kFirstWindow);
    form->big.reads = 0;
    auto rows = d->gridRows("ControlsForm.grdDocs", 50000, 20);
    ASSERT_EQ(rows.size(), 20u);
    // Row 50000 shows 50001, an odd number, so Locked "1" shows as X; row 50001 shows 50002, which
    // is even, so O.
    EXPECT_EQ(rows[0], (std::vector<std::string>{"50001", "Doc 50001", "X"}));
    EXPECT_EQ(rows[1][2], "O"); // Booleans as X and O
    // 20 rows × 3 fields = 60: only the requested window is read, each cell once.
    EXPECT_EQ(form->big.reads, 60);
    // Windows are clamped to the source and to the largest window.
    EXPECT_EQ(d->gridRows("ControlsForm.grdDocs", 99990, 50).size(), 10u);
    EXPECT_EQ(d->gridRows("ControlsForm.grdDocs", 0, 5000).size(), size_t(Grid::kMaxWindow));
    // A start past the end gives no rows, and a negative start is raised to 0, so the first cell
    // is "1".
    EXPECT_TRUE(d->gridRows("ControlsForm.grdDocs", 200000, 10).empty());
    EXPECT_EQ(d->gridRows("ControlsForm.grdDocs", -5, 1)[0][0], "1");

    d->selectRow("ControlsForm.grdDocs", 70000);
    // selectRow sets the source's current row, which the handler reads back from big.
    EXPECT_EQ(d->text("ControlsForm.lblOut"), "row 70000"); // the source's current row
    d->dblClickRow("ControlsForm.grdDocs", 12);
    EXPECT_EQ(d->text("ControlsForm.lblOut"), "dbl 12");

    d->sort("ControlsForm.grdDocs", "Doc_id");
    EXPECT_EQ(d->props("ControlsForm.grdDocs").at("sortField"), "Doc_id");
    EXPECT_EQ(d->props("ControlsForm.grdDocs").at("sortDesc"), false);
    d->sort("ControlsForm.grdDocs", "Doc_id"); // the same field again: descending
    EXPECT_EQ(d->props("ControlsForm.grdDocs").at("sortDesc"), true);
    // Descending, row 0 shows 100000 − 0.
    EXPECT_EQ(d->gridRows("ControlsForm.grdDocs", 0, 1)[0][0], "100000");
    d->sort("ControlsForm.grdDocs", "Name"); // the source cannot: nothing changes
    EXPECT_EQ(d->props("ControlsForm.grdDocs").at("sortField"), "Doc_id");
}

TEST_F(WebTest, GridCheckColumnAndSortingInMemory)
{
    ControlsForm* form = nullptr;
    build = [&](Session& s) {
        form = s.create<ControlsForm>();
        form->show();
    };
    auto d = open();
    d->checkRow("ControlsForm.grdCheck", 0, true);
    d->checkRow("ControlsForm.grdCheck", 2, true);
    EXPECT_EQ(d->text("ControlsForm.lblOut"), "checked 2");
    EXPECT_EQ(form->grdCheck->selectedRows(), (std::set<int>{0, 2}));
    d->checkRow("ControlsForm.grdCheck", 0, false);
    EXPECT_EQ(form->grdCheck->selectedRows(), (std::set<int>{2}));
    // The in-memory source sorts itself, reordering b, c, a into a, b, c.
    d->sort("ControlsForm.grdCheck", "Name");
    auto rows = d->gridRows("ControlsForm.grdCheck", 0, 10);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0][0], "a");
    EXPECT_EQ(rows[2][0], "c");
    EXPECT_TRUE(form->grdCheck->selectedRows().empty()); // positions changed meaning
}
