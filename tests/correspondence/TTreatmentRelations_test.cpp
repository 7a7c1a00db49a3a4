// The relations tab of a correspondence record, hosted in a bare window and driven headless on
// both engines: the dialog's refusals, the duplicate, the one-way list, viewing a locked
// related record.
#include "archive/ArchiveFixture.h"

#include "correspondence/TTreatmentRelations.h"
#include "platform/db/Currency.h"
#include "platform/web/ComboBox.h"

namespace web = platform::web;
using namespace archivetest;

namespace {

class RelHost : public web::Form {
public:
    explicit RelHost(web::Session& s) : Form(s, "RelHost")
    {
        Rel = new TTreatmentRelations(this, "Rel");
    }
    TTreatmentRelations* Rel;
};

class CorrRelations : public ArchiveTest {
protected:
    void SetUp() override
    {
        ArchiveTest::SetUp();
        if (HasFatalFailure())
            return;
        folder(1, 0, "Root");
        for (int id : {10, 11, 12})
            dbc->execute("Insert Into Doc_TreatmentStore (Treatment_id, Treatment_id_, Folder_id, "
                         "Treatment_Name, treatment_Serial, Locked, Owner_USer_ID) "
                         "Values (?, ?, 1, ?, ?, ?, 3)",
                         {platform::db::Currency::fromInt(id), platform::db::Currency::fromInt(id),
                          "R" + std::to_string(id), "S" + std::to_string(id), id == 12 ? 1 : 0});
    }
    // The tab on record id.
    void show(int id)
    {
        h.run([&] {
            auto& s = web::Session::current();
            auto* f = dynamic_cast<RelHost*>(s.findForm("RelHost"));
            if (!f) {
                f = s.create<RelHost>();
                f->show();
            }
            f->Rel->SetRecord(id, 1);
        });
    }
    template <class F> void onTab(F f)
    {
        h.run([&] {
            auto* host = dynamic_cast<RelHost*>(web::Session::current().findForm("RelHost"));
            ASSERT_NE(host, nullptr);
            f(*host->Rel);
        });
    }
    std::vector<std::string> relatedNames()
    {
        std::vector<std::string> out;
        const std::string g = "RelHost.Rel.x11dbGrid1";
        for (const auto& row : h.driver->gridRows(g, 0, h.driver->gridTotal(g)))
            out.push_back(row.at(2)); // the hidden id is not a cell
        return out;
    }
};

TEST_P(CorrRelations, TheDialogRefusesItselfNothingPickedAndNoType)
{
    show(10);
    h.driver->click("RelHost.Rel.btnAddRel");
    ASSERT_TRUE(shown("GetRelationData"));
    // The installed types, after the item of none.
    ASSERT_EQ(h.driver->items("GetRelationData.cmbRelType").at(0), "0:0");
    const std::string type = h.driver->items("GetRelationData.cmbRelType").at(1);
    const auto ok = [&] {
        h.driver->click("GetRelationData.btnOk");
        return boxes();
    };
    EXPECT_EQ(ok(), std::vector<std::string>{"You must select Treatment"});
    h.run([] {
        dynamic_cast<TGetRelationData*>(web::Session::current().findForm("GetRelationData"))
            ->Pick(10, "S10", "R10");
    });
    EXPECT_EQ(ok(), std::vector<std::string>{"Treatment Already exist"});
    h.run([] {
        dynamic_cast<TGetRelationData*>(web::Session::current().findForm("GetRelationData"))
            ->Pick(11, "S11", "R11");
    });
    EXPECT_EQ(h.driver->caption("GetRelationData.xTreatSerial"), "(S11)R11");
    h.driver->select("GetRelationData.cmbRelType", 0);
    EXPECT_EQ(ok(), std::vector<std::string>{"You must select Type"});
    EXPECT_TRUE(shown("GetRelationData")) << "the dialog stays open";
    h.driver->select("GetRelationData.cmbRelType", 1);
    h.driver->type("GetRelationData.xRemark", "see 'above'");
    EXPECT_TRUE(ok().empty());
    EXPECT_FALSE(shown("GetRelationData"));
    EXPECT_EQ(dbc->scalar("Select Rel_Name From Treatment_RelationShips Where Treatment_id=10 "
                          "And Rel_Treatment_id=11")
                  .toString(),
              type);
    EXPECT_EQ(relatedNames(), std::vector<std::string>{"R11"});
}

// "..." opens the correspondence search as a picker; its current row on Ok is the related record,
// and a picker closed with Cancel changes nothing.
TEST_P(CorrRelations, TheRelatedRecordIsPickedInTheSearch)
{
    const std::string S = "ClassGenForm.TreatmentMainSearch.";
    h.run([] { CurrentSession().ScreenRights.clear(); });
    show(10);
    h.driver->click("RelHost.Rel.btnAddRel");
    ASSERT_TRUE(shown("GetRelationData"));
    h.driver->click("GetRelationData.Button1");
    ASSERT_TRUE(shown("ClassGenForm"));
    h.driver->type(S + "xDocName", "R11");
    h.driver->click(S + "btnSearch");
    ASSERT_EQ(h.driver->gridTotal(S + "G"), 1);
    h.driver->selectRow(S + "G", 0);
    h.driver->click("ClassGenForm.btnCancel");
    EXPECT_EQ(h.driver->caption("GetRelationData.xTreatSerial"), "");
    h.driver->click("GetRelationData.Button1");
    h.driver->type(S + "xDocName", "R11");
    h.driver->click(S + "btnSearch");
    h.driver->selectRow(S + "G", 0);
    h.driver->click("ClassGenForm.btnOk");
    EXPECT_FALSE(shown("ClassGenForm"));
    EXPECT_EQ(h.driver->caption("GetRelationData.xTreatSerial"), "(S11)R11");
    h.driver->select("GetRelationData.cmbRelType", 1);
    h.driver->click("GetRelationData.btnOk");
    EXPECT_TRUE(boxes().empty());
    EXPECT_EQ(relatedNames(), std::vector<std::string>{"R11"});
}

TEST_P(CorrRelations, DuplicatesAreRefusedAndRelationsGoOneWay)
{
    show(10);
    onTab([](TTreatmentRelations& t) { t.AddRelation(11, 1, "1: Reply to", ""); });
    EXPECT_TRUE(boxes().empty());
    onTab([](TTreatmentRelations& t) { t.AddRelation(11, 1, "1: Reply to", "again"); });
    EXPECT_EQ(boxes(), std::vector<std::string>{"Treatment Already Exist"});
    // Sent anyway, past the dialog: itself, nothing, no type.
    const struct {
        TCurrencyId rel;
        int type;
        const char* refusal;
    } forged[] = {{10, 1, "Treatment Already exist"},
                  {0, 1, "You must select Treatment"},
                  {12, 0, "You must select Type"}};
    for (const auto& f : forged) {
        onTab([&](TTreatmentRelations& t) { t.AddRelation(f.rel, f.type, "", ""); });
        EXPECT_EQ(boxes(), std::vector<std::string>{f.refusal});
    }
    EXPECT_EQ(count("Treatment_RelationShips", "1=1"), 1);
    EXPECT_EQ(relatedNames(), std::vector<std::string>{"R11"});
    show(11);
    EXPECT_TRUE(relatedNames().empty()) << "the related record gets no row back";
}

TEST_P(CorrRelations, ViewingALockedRelatedRecordOpensNothing)
{
    dbc->execute("Insert Into Treatment_RelationShips (Treatment_id, Rel_Treatment_id, Rel_id) "
                 "Values (10, 12, 1), (10, 11, 1)");
    show(10);
    EXPECT_EQ(relatedNames(), (std::vector<std::string>{"R11", "R12"}));
    // The type as it is called now, whatever the relation stored when it was added.
    dbc->execute("Update RelationShips_Type Set Rel_Name='Reply to' Where Rel_id=1");
    show(10);
    EXPECT_EQ(h.driver->gridRows("RelHost.Rel.x11dbGrid1", 0, 1).at(0).at(3), "Reply to");
    h.driver->selectRow("RelHost.Rel.x11dbGrid1", 1);
    h.driver->click("RelHost.Rel.btnVeiwREL");
    EXPECT_EQ(boxes(), std::vector<std::string>{"Treatment is locked."});
    EXPECT_FALSE(shown("frmTreatment_Edit"));
    h.driver->selectRow("RelHost.Rel.x11dbGrid1", 0);
    h.driver->click("RelHost.Rel.btnVeiwREL");
    EXPECT_TRUE(shown("frmTreatment_Edit"));

    // Delete asks, then removes only that relation.
    h.driver->selectRow("RelHost.Rel.x11dbGrid1", 1);
    h.driver->click("RelHost.Rel.btnDeleteRel");
    ASSERT_TRUE(h.driver->hasDialog());
    EXPECT_EQ(h.driver->dialog().text,
              "Treatment relationship of select treatment will be deleted ");
    h.driver->answer(web::mrYes);
    EXPECT_EQ(count("Treatment_RelationShips", "Rel_Treatment_id=12"), 0);
    EXPECT_EQ(count("Treatment_RelationShips", "Rel_Treatment_id=11"), 1);
}

} // namespace

QM_DB_TEST_SUITE(CorrRelations);
