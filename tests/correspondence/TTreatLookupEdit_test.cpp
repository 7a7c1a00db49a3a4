// The correspondence lookup frame, one class under seven names, driven headless on both
// engines: every table is edited through its own registration; ids freed by a delete (even of
// a row records still use) are never handed out again; the toolbar and the server follow the
// rights.
#include "correspondence/TTreatLookupEdit.h"
#include "CorrScreenFixture.h"
#include "archive/workflow/WorkflowLists.h"
#include "platform/web/FrameRegistry.h"

namespace {

using corrtest::NoRight;

class TreatLookupEditTest : public corrtest::CorrScreenTest {
protected:
    static std::string path(const corr::TLookupTable& t)
    {
        return std::string("ClassGenForm.") + (t.frameClass + 1) + ".";
    }
    void open(const corr::TLookupTable& t)
    {
        h.run([&] { ShowTreatLookupEdit(t.frameClass); });
    }
    std::string sqlIds(const corr::TLookupTable& t)
    {
        std::string out;
        auto r = dbc->query(std::string("Select ") + t.idColumn + ", " + t.nameColumn + " From " +
                            t.table + " Order By " + t.idColumn);
        for (std::size_t i = 0; i < r.rowCount(); ++i)
            out += r.value(i, 0).toString() + "=" + r.value(i, 1).toString() + ";";
        return out;
    }
};

TEST_P(TreatLookupEditTest, EachTableIsEditedThroughItsOwnFrame)
{
    const std::string tricky = "O'Neil; drop table Treat_type --";
    for (const corr::TLookupTable& t : corr::LookupTables()) {
        SCOPED_TRACE(t.frameClass);
        ASSERT_TRUE(platform::web::frameClassRegistered(t.frameClass));
        dbc->execute(std::string("Delete From ") + t.table);
        open(t);
        ASSERT_TRUE(shown("ClassGenForm"));
        const std::string p = path(t);
        EXPECT_EQ(h.driver->caption("ClassGenForm"), t.titleEn);
        EXPECT_EQ(h.driver->gridTotal(p + "G"), 0);

        // An empty table gives the first row id 1; the name is stored as typed.
        h.driver->click(p + "btnAdd_db");
        h.driver->type(p + "xName", tricky);
        EXPECT_EQ(clickForBoxes(p + "btnSave_db"), std::vector<std::string>{});
        h.driver->click(p + "btnAdd_db");
        h.driver->type(p + "xName", "Second");
        h.driver->click(p + "btnSave_db");
        EXPECT_EQ(sqlIds(t), "1=" + tricky + ";2=Second;");

        // Renaming keeps the id.
        selectRowWith(p + "G", tricky);
        h.driver->type(p + "xName", "First");
        h.driver->click(p + "btnSave_db");
        EXPECT_EQ(column(p + "G", 1), (std::vector<std::string>{"First", "Second"}));
        EXPECT_EQ(sqlIds(t), "1=First;2=Second;");
        h.driver->closeBox("ClassGenForm");
    }
}

TEST_P(TreatLookupEditTest, AFreedIdIsNeverHandedToANewRow)
{
    const corr::TLookupTable& types = *corr::FindLookupByClass("TTreattypeEdit");
    // A record of type 6, the highest; deleting the type is allowed and the record keeps it.
    dbc->execute("Insert Into Doc_TreatmentStore (Treatment_id, Treat_type_Id, Treatment_Name) "
                 "Values (1, 6, 'Filed')");
    open(types);
    const std::string p = path(types);
    selectRowWith(p + "G", value("Select type_Name From Treat_type Where Type_ID = 6").toString());
    EXPECT_EQ(clickAndConfirm(p + "btnDel_db"), std::vector<std::string>{});
    EXPECT_EQ(value("Select Count(*) From Treat_type Where Type_ID = 6").toInt64(), 0);
    EXPECT_EQ(value("Select Treat_type_Id From Doc_TreatmentStore").toInt64(), 6);

    h.driver->click(p + "btnAdd_db");
    h.driver->type(p + "xName", "New type");
    h.driver->click(p + "btnSave_db");
    EXPECT_EQ(value("Select Type_ID From Treat_type Where type_Name = 'New type'").toInt64(), 7)
        << "the record of type 6 must not be relabelled";

    // The same after the whole table was emptied by hand: the id still climbs.
    dbc->execute("Delete From Treat_type");
    h.driver->click(p + "btnRefresh");
    h.driver->click(p + "btnAdd_db");
    h.driver->type(p + "xName", "Again");
    h.driver->click(p + "btnSave_db");
    EXPECT_EQ(value("Select Type_ID From Treat_type").toInt64(), 8);
}

TEST_P(TreatLookupEditTest, TwoSessionsAddingAtOnceGetDifferentIds)
{
    const corr::TLookupTable& parties = *corr::FindLookupByClass("TTreatEntityEdit");
    sessiontest::SessionHarness other;
    other.connect(database().params());
    other.run([] {
        SessionContext& m = CurrentSession();
        m.LoginUserInfo.User_id = 3;
        m.LoginUserInfo.secFolder.CanAssign = true;
    });
    open(parties);
    other.run([&] { ShowTreatLookupEdit(parties.frameClass); });
    const std::string p = path(parties);
    // Both start a new row before either saves: the key is taken at the save.
    h.driver->click(p + "btnAdd_db");
    other.driver->click(p + "btnAdd_db");
    h.driver->type(p + "xName", "Mine");
    other.driver->type(p + "xName", "Theirs");
    EXPECT_EQ(clickForBoxes(p + "btnSave_db"), std::vector<std::string>{});
    other.driver->click(p + "btnSave_db");
    EXPECT_EQ(other.takeDialogs(), std::vector<std::string>{});
    EXPECT_EQ(value("Select Entity_Name From Treat_Entity Where Entity_ID = 5").toString(), "Mine");
    EXPECT_EQ(value("Select Entity_Name From Treat_Entity Where Entity_ID = 6").toString(),
              "Theirs");
}

TEST_P(TreatLookupEditTest, RightsDecideWhatIsShownAndTheServerRefusesForgedClicks)
{
    const corr::TLookupTable& rel = *corr::FindLookupByClass("TTreatRelationships");
    const std::string p = path(rel);
    const std::string before = sqlIds(rel);

    // Without the folder right to assign: the list without the toolbar.
    login({}, false);
    open(rel);
    EXPECT_EQ(h.driver->gridTotal(p + "G"), 2);
    EXPECT_FALSE(h.driver->visible(p + "P2"));
    h.driver->closeBox("ClassGenForm");

    // The right taken away while the toolbar is shown: the server refuses the click.
    login();
    open(rel);
    h.driver->type(p + "xName", "Forged");
    login({}, false);
    EXPECT_EQ(clickForBoxes(p + "btnSave_db"), std::vector<std::string>{NoRight});
    EXPECT_EQ(clickForBoxes(p + "btnDel_db"), std::vector<std::string>{NoRight});
    h.driver->closeBox("ClassGenForm");

    // The screen may be opened but not changed.
    login(only("Treat_Relationships", true, false, false, false));
    open(rel);
    EXPECT_TRUE(h.driver->visible(p + "P2"));
    h.driver->click(p + "btnAdd_db");
    EXPECT_EQ(h.takeDialogs(), std::vector<std::string>{NoRight});
    EXPECT_EQ(clickForBoxes(p + "btnDel_db"), std::vector<std::string>{NoRight});
    h.driver->closeBox("ClassGenForm");
    EXPECT_EQ(sqlIds(rel), before);

    // Without the right to open: refused, and a host that creates the frame gets it empty.
    login(only("Treat_Relationships", false, false, false, false));
    open(rel);
    EXPECT_EQ(h.takeDialogs(), std::vector<std::string>{NoRight});
    EXPECT_FALSE(shown("ClassGenForm"));
    h.run([&] { wflists::ShowInFrameHost(rel.frameClass, platform::web::Text("host")); });
    ASSERT_TRUE(shown("ClassGenForm"));
    EXPECT_FALSE(h.driver->exists(p + "G"));
}

QM_DB_TEST_SUITE(TreatLookupEditTest);

} // namespace
