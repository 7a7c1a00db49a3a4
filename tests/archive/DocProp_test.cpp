// The search and properties screens driven headless on both engines: a search from the form,
// the properties of a result changed and found again, every custom-field type round trip,
// keywords, relations and a folder's class.
#include "archive/ArchiveFixture.h"
#include "archive/TDocProp.h"
#include "archive/TDocSearch.h"
#include "common/CustomFieldEditors.h"
#include "common/SessionFactory.h"
#include "domain/customdata/CustomFieldServices.h"
#include "domain/customdata/RelationServices.h"
#include "platform/web/CheckBox.h"
#include "platform/web/ComboBox.h"
#include "platform/web/DatePicker.h"
#include "platform/web/Edit.h"
#include "platform/web/ScrollBox.h"
#include "platform/web/Session.h"
#include "platform/web/TimePicker.h"

using namespace archivetest;
namespace web = platform::web;

namespace {

const std::string S = "ClassGenForm.DocSearchFrame.";

bool readOnly(const web::Edit* e)
{
    boost::json::object props;
    e->describe(props);
    return props.contains("readOnly") && props.at("readOnly").as_bool();
}
const std::string P = "DocProp.";

// The custom-field editors reach their services through the session (the shell's facade in
// the program); these sessions forward to the services themselves.
class FieldServicesContext : public SessionContext, public ICustomFieldData {
public:
    using SessionContext::SessionContext;
    bool SaveDeptEmpClassData(const std::string& data, int user, TCurrencyId dept,
                              TCurrencyId emp) override
    {
        TModuleStoreContext mc(*this);
        return TCustomFieldStore(mc.context()).SaveDeptEmpClassData(data, user, dept, emp);
    }
    bool GetClassData(std::string& data, TCurrencyId doc, TCurrencyId folder,
                      TCurrencyId treatment, TCurrencyId dept, TCurrencyId emp) override
    {
        TModuleStoreContext mc(*this);
        return TCustomFieldStore(mc.context())
            .GetClassData(data, doc, folder, treatment, dept, emp);
    }
    void GetNextClassFieldValue(int classId, int fieldId, bool& isFirst,
                                std::string& value) override
    {
        TModuleStoreContext mc(*this);
        TCustomFieldStore(mc.context()).GetNextClassFieldValue(classId, fieldId, isFirst, value);
    }
    bool GetValueListItems(int listId, std::string& items) override
    {
        TModuleStoreContext mc(*this);
        return TCustomFieldStore(mc.context()).GetValueListItems(listId, items);
    }
    bool GetCustomFieldsPivotSQL(const std::string& ids, const std::string& filter,
                                 std::string& columns) override
    {
        TModuleStoreContext mc(*this);
        return TRelationStore(mc.context()).GetCustomFieldsPivotSQL(ids, filter, columns);
    }
};

SessionContext& makeFieldServicesContext(web::Session& s)
{
    InstallServerBoxSink();
    auto c = std::make_unique<FieldServicesContext>(s, s.application().options().home);
    FieldServicesContext& m = *c;
    s.setModule(std::move(c));
    m.PrepareSession();
    return m;
}

// Installed before the fixture's harness opens its session, for the fixture's life.
struct UseFieldServices {
    UseFieldServices() { sessiontest::makeSessionContext = &makeFieldServicesContext; }
    ~UseFieldServices() { sessiontest::makeSessionContext = &CreateSessionContext; }
};

class DocScreens : private UseFieldServices, public ArchiveTest {
protected:
    void SetUp() override
    {
        ArchiveTest::SetUp();
        if (HasFatalFailure())
            return;
        folder(10, 0, "Letters");
        dbc->execute("Insert Into Folders (Folder_id, Parent_id, Caption, Map) "
                     "Values (12, 0, 'Board', '')");
        doc(1, 10, "Invoice March.pdf", 4096);
        doc(2, 10, "Invoice April.pdf", 1000);
        doc(3, 10, "Contract.docx", 7000);
        doc(4, 12, "Invoice Board.pdf");
        dbc->execute("Insert Into Classes (Class_id, Class_name) Values (3, 'Invoices')");
        dbc->execute("Insert Into ValueLists (List_id, List_name) Values (1, 'Kinds')");
        dbc->execute("Insert Into ValueListsD (List_id, Row_id, Row_data) Values "
                     "(1, 1, 'Red'), (1, 2, 'Blue')");
        dbc->execute("Insert Into CustomFields (Field_id, Field_name, Data_type, List_id) Values "
                     "(1, 'Ref', 0, null), (2, 'Amount', 1, null), (3, 'Due', 2, null), "
                     "(4, 'At', 3, null), (5, 'Paid', 4, null), (6, 'Kind', 5, 1), "
                     "(7, 'Serial', 6, null)");
        for (int f = 1; f <= 7; ++f)
            dbc->execute("Insert Into ClassFields (Field_id, Class_id, Allow_Inhirit) "
                         "Values (?, 3, 0)",
                         {f});
    }

    std::vector<std::string> results()
    {
        std::vector<std::string> out;
        const int n = h.driver->gridTotal(S + "G");
        for (const auto& row : h.driver->gridRows(S + "G", 0, n))
            out.push_back(row.at(1));
        return out;
    }
    template <class F> void onSearch(F f)
    {
        h.run([&] {
            auto* host = web::Session::current().findForm("ClassGenForm");
            ASSERT_NE(host, nullptr);
            auto* frame = dynamic_cast<TDocSearchFrame*>(host->find("DocSearchFrame"));
            ASSERT_NE(frame, nullptr);
            f(*frame);
        });
    }
    template <class F> void onProp(F f)
    {
        h.run([&] {
            auto* p = dynamic_cast<TDocProp*>(web::Session::current().findForm("DocProp"));
            ASSERT_NE(p, nullptr);
            f(*p);
        });
    }
    template <class T> static T* editor(web::Control* box, int fieldId)
    {
        for (web::Control* c : box->children())
            if (const TClassFieldTag* t = ClassFieldOf(*c); t && t->fieldId == fieldId)
                return dynamic_cast<T*>(c);
        return nullptr;
    }
    std::string stored(int docId, int fieldId)
    {
        return dbc
            ->scalar("Select Field_data From QuarrimelInfo Where Doc_id=? And Field_id=?",
                     {docId, fieldId})
            .toString();
    }
};

QM_DB_TEST_SUITE(DocScreens);

TEST_P(DocScreens, SearchOpenPropertiesChangeAValueAndFindItAgain)
{
    h.run([] { archive::Dialogs().ShowDocSearch(); });
    ASSERT_TRUE(shown("ClassGenForm"));
    h.driver->type(S + "xDocName", "invoice");
    h.driver->click(S + "btnSearch");
    // Board's invoice is in a folder without rights.
    EXPECT_EQ(results(), (std::vector<std::string>{"Invoice March.pdf", "Invoice April.pdf"}));
    EXPECT_NE(h.driver->caption(S + "xRecordCount").find("2"), std::string::npos);

    h.driver->selectRow(S + "G", 1);
    h.driver->click(S + "btndocProperity");
    ASSERT_TRUE(shown("DocProp"));
    EXPECT_EQ(h.driver->caption(P + "xDocName"), "Invoice April.pdf");
    onProp([](TDocProp& p) { p.ChooseClass(3, "Invoices"); });
    onProp([&](TDocProp& p) { editor<web::Edit>(p.ScrollBox1, 1)->setText("INV;7|b"); });
    h.driver->type(P + "xKeywords", "urgent paid");
    h.driver->click(P + "btnOk");
    for (const auto& b : boxes())
        ADD_FAILURE() << b;
    EXPECT_FALSE(shown("DocProp"));
    EXPECT_EQ(stored(2, 1), "INV;7|b");

    h.driver->click(S + "btnClear");
    EXPECT_EQ(h.driver->gridTotal(S + "G"), 0);
    onSearch([](TDocSearchFrame& f) { f.SetClass(3, "Invoices"); });
    onSearch([](TDocSearchFrame& f) {
        dynamic_cast<web::Edit*>(f.FieldEditor(1))->setText("inv;7|B");
    });
    h.driver->click(S + "btnSearch");
    EXPECT_EQ(results(), (std::vector<std::string>{"Invoice April.pdf"}));
    // The keywords too, in any case.
    h.driver->click(S + "btnClear");
    h.driver->type(S + "xKeyword", "URGENT");
    h.driver->click(S + "btnSearch");
    EXPECT_EQ(results(), (std::vector<std::string>{"Invoice April.pdf"}));
}

TEST_P(DocScreens, StatusLockAndCheckBoxOfferAny)
{
    dbc->execute("Update Doc_Store Set Status_id = 1 Where Doc_id = 3");
    dbc->execute("Update Doc_Store Set Locked = 1 Where Doc_id = 1");
    dbc->execute("Update Doc_Store Set Class_id = 3");
    dbc->execute("Insert Into QuarrimelInfo (Doc_id, Field_id, Field_data) Values "
                 "(1, 5, 'True'), (2, 5, 'False')");
    h.run([] { ShowDocSearch(); });
    const auto search = [&] {
        h.driver->click(S + "btnSearch");
        for (const auto& b : boxes())
            ADD_FAILURE() << b;
        return results();
    };
    using V = std::vector<std::string>;
    EXPECT_EQ(search(), (V{"Invoice March.pdf", "Invoice April.pdf", "Contract.docx"}));
    h.driver->select(S + "lbStatus", 2);
    EXPECT_EQ(search(), (V{"Contract.docx"}));
    h.driver->select(S + "lbStatus", 0);
    h.driver->select(S + "lbLocked", 2);
    EXPECT_EQ(search(), (V{"Invoice April.pdf", "Contract.docx"}));
    h.driver->select(S + "lbLocked", 0);
    onSearch([](TDocSearchFrame& f) { f.SetClass(3, "Invoices"); });
    EXPECT_EQ(search(), (V{"Invoice March.pdf", "Invoice April.pdf", "Contract.docx"}));
    onSearch([](TDocSearchFrame& f) {
        dynamic_cast<web::ComboBox*>(f.FieldEditor(5))->setItemIndex(2);
    });
    EXPECT_EQ(search(), (V{"Invoice April.pdf"}));

    // A locked document's history and properties are refused; so is a preview without the
    // check-out right.
    h.driver->selectRow(S + "G", 0);
    h.driver->select(S + "lbLocked", 1);
    onSearch([](TDocSearchFrame& f) {
        dynamic_cast<web::ComboBox*>(f.FieldEditor(5))->setItemIndex(0);
    });
    EXPECT_EQ(search(), (V{"Invoice March.pdf"}));
    h.driver->selectRow(S + "G", 0);
    h.driver->click(S + "btndocProperity");
    auto b = boxes();
    ASSERT_EQ(b.size(), 1u);
    EXPECT_EQ(b[0], "This document is locked");
    EXPECT_FALSE(shown("DocProp"));
}

TEST_P(DocScreens, ScreenRightsAreTested)
{
    h.run([] {
        SessionContext& m = CurrentSession();
        for (const char* key : {"Doc_Search", "Doc_Prop"}) {
            TzSecUsersFormPreviliges p;
            p.ScreenKey = key;
            p.CanOperate = false;
            m.ScreenRights.push_back(p);
        }
    });
    h.run([] { ShowDocSearch(); });
    h.run([] { ShowDocProp({}, 1, 10, 0, "", "Invoice March.pdf"); });
    const auto b = boxes();
    ASSERT_EQ(b.size(), 2u);
    EXPECT_EQ(b[0], "You do not have permission to do this task");
    EXPECT_FALSE(shown("ClassGenForm"));
    EXPECT_FALSE(shown("DocProp"));
}

TEST_P(DocScreens, EveryFieldTypeKeywordsAndRemarksRoundTrip)
{
    dbc->execute("Update Doc_Store Set Class_id = 3 Where Doc_id = 1");
    h.run([] { ShowDocProp({}, 1, 10, 0, "", "Invoice March.pdf"); });
    onProp([](TDocProp& p) {
        auto* box = p.ScrollBox1;
        editor<web::Edit>(box, 1)->setText("O'Brien \"x\" | ; \\");
        editor<web::Edit>(box, 2)->setText("12.5");
        editor<web::DatePicker>(box, 3)->setDate(20240229);
        editor<web::TimePicker>(box, 4)->setTime(1745);
        editor<web::CheckBox>(box, 5)->setChecked(true);
        editor<web::ComboBox>(box, 6)->setText("2.Blue");
        p.xRemarks->setText("Paid in full; ref 'A'");
        p.xKeywords->setText("Finance تقرير");
    });
    h.driver->click(P + "btnOk");
    EXPECT_TRUE(boxes().empty());
    EXPECT_FALSE(shown("DocProp"));
    EXPECT_EQ(stored(1, 3), "29/02/2024");
    h.run([] { ShowDocProp({}, 1, 10, 0, "", "Invoice March.pdf"); });
    onProp([](TDocProp& p) {
        auto* box = p.ScrollBox1;
        EXPECT_EQ(p.xClassName->text(), "Invoices");
        EXPECT_EQ(editor<web::Edit>(box, 1)->text(), "O'Brien \"x\" | ; \\");
        EXPECT_EQ(editor<web::Edit>(box, 2)->text(), "12.5");
        EXPECT_EQ(editor<web::DatePicker>(box, 3)->date(), 20240229);
        EXPECT_EQ(editor<web::TimePicker>(box, 4)->time(), 1745);
        EXPECT_TRUE(editor<web::CheckBox>(box, 5)->checked());
        EXPECT_EQ(editor<web::ComboBox>(box, 6)->text(), "2.Blue");
        // The first automatic number of the class is proposed and may be changed.
        EXPECT_EQ(editor<web::Edit>(box, 7)->text(), "1");
        EXPECT_EQ(p.xRemarks->text(), "Paid in full; ref 'A'");
        EXPECT_NE(p.xKeywords->text().find("تقرير"), std::string::npos);
        EXPECT_NE(p.xKeywords->text().find("Finance"), std::string::npos);
    });
    // A value its field refuses keeps the form open and stores nothing.
    onProp([](TDocProp& p) { editor<web::Edit>(p.ScrollBox1, 2)->setText("twelve"); });
    h.driver->click(P + "btnOk");
    EXPECT_EQ(boxes().size(), 1u);
    EXPECT_TRUE(shown("DocProp"));
    EXPECT_EQ(stored(1, 2), "12.5");
}

TEST_P(DocScreens, RelationsAreAddedOnceListedOnceAndDeleted)
{
    // Document 2 was moved: its current version has a row in each folder.
    dbc->execute("Insert Into Doc_Ver (Folder_ID, Doc_id, Doc_ver, Doc_size, User_id) "
                 "Values (12, 2, 1, 1000, 3)");
    h.run([] { ShowDocProp({}, 1, 10, 0, "", "Invoice March.pdf"); });
    // Add through the search picker: search, take the current row, OK.
    h.driver->click(P + "btnAddRel");
    ASSERT_EQ(h.driver->topForm(), "ClassGenForm");
    h.driver->type(S + "xDocName", "*april");
    h.driver->click(S + "btnSearch");
    h.driver->selectRow(S + "G", 0);
    h.driver->click("ClassGenForm.btnOk");
    EXPECT_TRUE(boxes().empty());
    onProp([](TDocProp& p) {
        EXPECT_EQ(p.RelationCount(), 1);
        p.AddRelation(1); // itself: ignored
        p.AddRelation(0);
        EXPECT_EQ(p.RelationCount(), 1);
    });
    const auto rows = h.driver->gridRows(P + "G", 0, 5);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].at(0), "Invoice April.pdf");
    EXPECT_EQ(rows[0].at(2), "1 KB");
    // A relation has a direction: document 2 lists nothing.
    EXPECT_EQ(count("Doc_RelationShips", "Doc_id=1 And Rel_Doc_ID=2"), 1);
    EXPECT_EQ(count("Doc_RelationShips", "Doc_id=2"), 0);

    onProp([](TDocProp& p) { p.AddRelation(2); });
    auto b = boxes();
    ASSERT_EQ(b.size(), 1u);
    EXPECT_EQ(b[0], "This document already related to your document");
    EXPECT_EQ(count("Doc_RelationShips", "Doc_id=1"), 1);

    h.driver->selectRow(P + "G", 0);
    h.driver->click(P + "btnDelRel");
    ASSERT_TRUE(h.driver->hasDialog());
    h.driver->answer(web::mrYes);
    EXPECT_EQ(count("Doc_RelationShips", "Doc_id=1"), 0);
    onProp([](TDocProp& p) { EXPECT_EQ(p.RelationCount(), 0); });
}

TEST_P(DocScreens, AFolderShowsItsClassAndGivesItToItsDocuments)
{
    dbc->execute("Update ClassFields Set Allow_Inhirit = 1 Where Field_id = 1");
    h.run([] { ShowFolderProp({}, 10, "Letters"); });
    EXPECT_FALSE(h.driver->visible(P + "Page_1"));
    EXPECT_TRUE(h.driver->visible(P + "Page_2"));
    EXPECT_FALSE(h.driver->visible(P + "pnlWorkflow"));
    onProp([](TDocProp& p) {
        p.ChooseClass(3, "Invoices");
        editor<web::Edit>(p.ScrollBox1, 1)->setText("From folder");
    });
    h.driver->click(P + "btnOk");
    EXPECT_TRUE(boxes().empty());
    EXPECT_EQ(count("Doc_Store", "Folder_id=10 And Class_id=3"), 3);
    EXPECT_EQ(stored(3, 1), "From folder");
    // On a document the inherited field is the folder's to change.
    h.run([] { ShowDocProp({}, 3, 10, 0, "", "Contract.docx"); });
    onProp([](TDocProp& p) {
        EXPECT_EQ(editor<web::Edit>(p.ScrollBox1, 1)->text(), "From folder");
        EXPECT_TRUE(readOnly(editor<web::Edit>(p.ScrollBox1, 1)));
        EXPECT_FALSE(readOnly(editor<web::Edit>(p.ScrollBox1, 2)));
    });
}

TEST_P(DocScreens, TheWorkflowStateChangesThroughTheEngine)
{
    h.run([] { ShowDocProp({}, 1, 10, 0, "", "Invoice March.pdf"); });
    onProp([](TDocProp& p) { p.btnChangeStateClick(); });
    EXPECT_EQ(boxes(), (std::vector<std::string>{"you must select workflow first"}));
    h.driver->click(P + "btnCancel");

    dbc->execute("Insert Into workflow (flow_ID, FlowName) Values (1, 'Approval')");
    dbc->execute("Insert Into workflowStates (flow_ID, StateID, StateName) Values "
                 "(1, 10, 'Draft'), (1, 20, 'Approved')");
    dbc->execute("Update Doc_Store Set Flow_ID = 1, State_ID = 10, State = 'Draft' "
                 "Where Doc_id = 1");
    h.run([] { ShowDocProp({}, 1, 10, 0, "", "Invoice March.pdf"); });
    EXPECT_EQ(h.driver->text(P + "xFlowwork"), "1: Approval");
    EXPECT_EQ(h.driver->text(P + "xStateID"), "10: Draft");
    EXPECT_FALSE(h.driver->enabled(P + "xStateID"));
    h.driver->click(P + "btnChangeState");
    ASSERT_EQ(h.driver->topForm(), "StateChangeEdit");
    h.driver->selectText("StateChangeEdit.XDestinationStateID", "Approved");
    h.driver->click("StateChangeEdit.btnOk");
    EXPECT_TRUE(boxes().empty());
    EXPECT_EQ(h.driver->topForm(), "DocProp");
    // The engine's change: the history row and the document's state, shown again.
    EXPECT_EQ(count("DocumentTransitionHistory", "Doc_Id=1"), 1);
    EXPECT_EQ(dbc->scalar("Select State_ID From Doc_Store Where Doc_id=1").toInt(), 20);
    EXPECT_EQ(h.driver->text(P + "xStateID"), "20: Approved");
}

} // namespace
