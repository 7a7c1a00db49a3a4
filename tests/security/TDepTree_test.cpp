// The department tree editor and the department picker driven headless on both engines: the
// tree in Arabic, new numbers and codes, saving with its refusals, renumbering, deleting with
// its refusals and confirmation, class data of a department, the picker's answers and rights.
#include "SchemaTest.h"
#include "common/CustomFieldEditors.h"
#include "common/Permissions.h"
#include "common/SessionFactory.h"
#include "common/SessionHarness.h"
#include "library/Tx11AdoConnection.h"
#include "platform/db/QueryResult.h"
#include "platform/web/Edit.h"
#include "platform/web/ScrollBox.h"
#include "schema/SchemaInstaller.h"
#include "security/TDepSelect.h"
#include "security/TDepTree.h"
#include "support/DbFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <thread>
#include <utility>

namespace db = platform::db;
namespace web = platform::web;

namespace {

const std::string T = "DepTree.";
const std::string S = "DepSelect.";

// The custom-field services live above this layer; the sessions of these tests keep the class
// data of departments and employees in memory instead.
std::map<std::pair<TCurrencyId, TCurrencyId>, std::string> orgClassData;

class ClassDataContext : public SessionContext, public ICustomFieldData {
public:
    using SessionContext::SessionContext;
    bool SaveDeptEmpClassData(const std::string& classData, int, TCurrencyId deptId,
                              TCurrencyId empId) override
    {
        orgClassData[{deptId, empId}] = classData;
        return true;
    }
    bool GetClassData(std::string& classData, TCurrencyId, TCurrencyId, TCurrencyId,
                      TCurrencyId deptId, TCurrencyId empId) override
    {
        classData = orgClassData[{deptId, empId}];
        return true;
    }
    void GetNextClassFieldValue(int, int, bool&, std::string&) override {}
    bool GetValueListItems(int, std::string&) override { return false; }
    bool GetCustomFieldsPivotSQL(const std::string&, const std::string&, std::string&) override
    {
        return false;
    }
};

SessionContext& makeClassDataContext(web::Session& s)
{
    InstallServerBoxSink();
    auto c = std::make_unique<ClassDataContext>(s, s.application().options().home);
    ClassDataContext& m = *c;
    s.setModule(std::move(c));
    m.PrepareSession();
    return m;
}

// Installs that context for the harness made after it, for the fixture's life.
struct UseClassDataContext {
    UseClassDataContext()
    {
        orgClassData.clear();
        sessiontest::makeSessionContext = &makeClassDataContext;
    }
    ~UseClassDataContext() { sessiontest::makeSessionContext = &CreateSessionContext; }
};

class DepTreeTest : public SchemaTest {
protected:
    void SetUp() override
    {
        SchemaTest::SetUp();
        if (HasFatalFailure())
            return;
        dbc->execute("Insert Into secUsers (User_id, Parent_id, User_name, Features) Values "
                     "(2, 0, 'Clerk', 63)");
        h.connect(database().params());
        login();
    }
    void login(TScreenRights rights = {}, bool arabic = false)
    {
        h.run([&] {
            SessionContext& m = CurrentSession();
            m.LoginUserInfo.User_id = 2;
            m.ScreenRights = rights;
            m.LangRTL = arabic;
            web::Session::current().setArabic(arabic);
        });
    }
    void dept(int id, int parent, const std::string& code, const std::string& nameA,
              const std::string& nameE, int classId = 0)
    {
        dbc->execute("Insert Into department (Dept_id, Parent_id, Dept_Code, Name_a, Name_e, "
                     "Class_id) Values (?, ?, ?, ?, ?, ?)",
                     {id, parent, code, nameA, nameE, classId});
    }
    // Main 5 with sub-departments 6 and 9 (9 has 11 under it), main 12, and 7 under 5 whose
    // code does not start with its parent's number.
    void seed()
    {
        dept(5, 0, "05", "المالية", "Finance");
        dept(6, 5, "56", "الرواتب", "Payroll");
        dept(9, 5, "59", "المشتريات", "Purchasing");
        dept(11, 9, "911", "العقود", "Contracts");
        dept(12, 0, "012", "الموارد البشرية", "Human resources");
        dept(7, 5, "99", "التدقيق", "Audit");
    }
    bool shown(const std::string& form) const
    {
        const auto f = h.driver->shownForms();
        return std::find(f.begin(), f.end(), form) != f.end();
    }
    void openTree()
    {
        h.run([] { ShowDepTree(); });
    }
    // Typing into a bound edit; a round trip afterwards brings the record buttons' new state
    // to the headless page.
    void type(const std::string& edit, const std::string& text)
    {
        h.driver->type(T + edit, text);
        h.run([] {});
    }
    // Clicks a button of the editor; the first box shown, if any (answered OK).
    std::string click(const std::string& button)
    {
        try {
            h.driver->click(T + button);
        } catch (const std::exception& e) {
            return std::string("error: ") + e.what();
        }
        const auto boxes = h.takeDialogs();
        return boxes.empty() ? std::string() : boxes.front();
    }
    int count(const std::string& where)
    {
        return dbc->scalar("Select Count(*) From department Where " + where).toInt();
    }
    std::string column(int id, const std::string& name)
    {
        return dbc->query("Select " + name + " From department Where Dept_id = ?", {id})
            .value(0, 0)
            .toString();
    }

    UseClassDataContext classData_;
    sessiontest::SessionHarness h;
};

TEST_P(DepTreeTest, TreeShowsArabicNamesNestedUnderTheirParents)
{
    seed();
    login({}, true);
    openTree();
    ASSERT_TRUE(shown("DepTree"));
    EXPECT_TRUE(h.takeDialogs().empty());
    const auto texts = h.driver->treeTexts(T + "Firms");
    for (const char* name :
         {"5:المالية", "6:الرواتب", "9:المشتريات", "11:العقود", "12:الموارد البشرية"})
        EXPECT_NE(std::find(texts.begin(), texts.end(), name), texts.end()) << name;
    EXPECT_EQ(std::find(texts.begin(), texts.end(), "5:Finance"), texts.end());
    // The edits are bound to their fields on the server; their tooltips are for the reader.
    EXPECT_EQ(h.driver->props(T + "xDept_id").at("hint").as_string(), "رقم القسم أو الإدارة");
    EXPECT_EQ(h.driver->props(T + "xName_a").at("hint").as_string(), "الاسم");
    // Opening again brings the same screen forward.
    openTree();
    const auto forms = h.driver->shownForms();
    EXPECT_EQ(std::count(forms.begin(), forms.end(), std::string("DepTree")), 1);
}

TEST_P(DepTreeTest, NewDepartmentsTakeTheNextNumberAndTheirParentsCode)
{
    openTree();
    // The first main department of an empty table.
    EXPECT_EQ(click("btn_Main"), "");
    type("xName_a", "Registry");
    EXPECT_EQ(click("btn_Save_db1"), "");
    EXPECT_EQ(column(1, "Dept_Code"), "01");
    EXPECT_EQ(column(1, "Name_e"), "Registry") << "the English name takes the Arabic one";
    EXPECT_EQ(column(1, "Parent_id").substr(0, 1), "0");

    h.driver->click(T + "btn_Close");
    dbc->execute("Delete From department");
    seed();
    openTree();
    h.driver->selectNode(T + "Firms", "5:Finance");
    EXPECT_EQ(click("btn_Add_db1"), "");
    type("xName_a", "O'Neil; drop table department --");
    EXPECT_EQ(click("btn_Save_db1"), "");
    EXPECT_EQ(column(13, "Dept_Code"), "510");
    EXPECT_EQ(column(13, "Name_a"), "O'Neil; drop table department --");
    EXPECT_EQ(count("Parent_id = 5"), 4);
    const auto texts = h.driver->treeTexts(T + "Firms");
    EXPECT_NE(std::find(texts.begin(), texts.end(), "13:O'Neil; drop table department --"),
              texts.end());
}

TEST_P(DepTreeTest, KeyTakenMeanwhileByAnotherSessionIsNotReused)
{
    seed();
    openTree();
    EXPECT_EQ(click("btn_Main"), "");
    dbc->execute("Insert Into department (Dept_id, Parent_id, Dept_Code, Name_a, Name_e) Values "
                 "(13, 0, '013', 'Other', 'Other')");
    type("xName_a", "Mine");
    EXPECT_EQ(click("btn_Save_db1"), "");
    EXPECT_EQ(column(13, "Name_a"), "Other");
    EXPECT_EQ(column(14, "Name_a"), "Mine");
}

TEST_P(DepTreeTest, ManySessionsAddingDepartmentsAtOnceAllSave)
{
    // Each session has its own connection and saves new main departments as fast as it can;
    // every save must succeed with a number of its own.
    constexpr int kSessions = 6, kSaves = 12;
    std::vector<std::unique_ptr<sessiontest::SessionHarness>> sessions;
    for (int i = 0; i < kSessions; ++i) {
        auto s = std::make_unique<sessiontest::SessionHarness>();
        s->connect(database().params());
        s->run([] {
            CurrentSession().LoginUserInfo.User_id = 2;
            ShowDepTree();
        });
        sessions.push_back(std::move(s));
    }
    std::vector<std::vector<std::string>> boxes(kSessions);
    std::vector<std::thread> threads;
    for (int i = 0; i < kSessions; ++i)
        threads.emplace_back([&, i] {
            auto& s = *sessions[i];
            for (int n = 0; n < kSaves; ++n) {
                try {
                    s.driver->click(T + "btn_Main");
                    s.driver->type(T + "xName_a", "S" + std::to_string(i) + "-" + std::to_string(n));
                    s.driver->click(T + "btn_Save_db1");
                } catch (const std::exception& e) {
                    boxes[i].push_back(e.what());
                }
                for (auto& b : s.takeDialogs())
                    boxes[i].push_back(b);
            }
        });
    for (auto& t : threads)
        t.join();
    for (int i = 0; i < kSessions; ++i)
        EXPECT_TRUE(boxes[i].empty()) << "session " << i << ": " << boxes[i].front();
    EXPECT_EQ(count("Name_a Like 'S%'"), kSessions * kSaves);
    EXPECT_EQ(dbc->scalar("Select Count(Distinct Dept_id) From department").toInt(),
              dbc->scalar("Select Count(*) From department").toInt());
}

TEST_P(DepTreeTest, SaveRefusalsInBothLanguagesKeepTheRowUnsaved)
{
    seed();
    struct Case {
        std::string node, arabicNode, idText, name, english, arabic;
    };
    const std::vector<Case> cases = {
        {"6:Payroll", "6:الرواتب", "0", "Payroll", "Incorrect department number",
         "رقم القسم أو الادارة غير صحيح"},
        {"6:Payroll", "6:الرواتب", "12", "Payroll", "Incorrect department number",
         "رقم القسم أو الادارة غير صحيح"},                        // taken by another department
        {"", "", "", "  ", "Incorrect name.", "الاسم غير صحيح."}, // a new main department
        {"7:Audit", "7:التدقيق", "7", "Audit 2",
         "The number must starts with the main record number.",
         "يجب أن يبدأ رقم السجل برقم البند الرئيسي."},
        // Renumbering would leave department 11 under a number that no longer exists.
        {"9:Purchasing", "9:المشتريات", "40", "Purchasing",
         "Can't delete this records because there are child records.",
         "لايمكن إلغاء هذا السجل لوجود سجلات أخرى تابعة له."},
    };
    for (bool arabic : {false, true}) {
        login({}, arabic);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.english + (arabic ? " ar" : " en"));
            openTree();
            if (c.node.empty()) {
                EXPECT_EQ(click("btn_Main"), "");
            } else {
                h.driver->selectNode(T + "Firms", arabic ? c.arabicNode : c.node);
                type("xDept_id", c.idText);
            }
            type("xName_a", c.name);
            EXPECT_EQ(click("btn_Save_db1"), arabic ? c.arabic : c.english);
            EXPECT_EQ(click("btn_Cancel_db1"), "");
            h.driver->click(T + "btn_Close");
            EXPECT_FALSE(shown("DepTree"));
        }
    }
    EXPECT_EQ(count("Dept_id In (5, 6, 7, 9, 11, 12)"), 6);
    EXPECT_EQ(column(7, "Name_a"), "التدقيق");

    EXPECT_EQ(count("1 = 1"), 6);

    // A department nothing refers to may take a free number.
    login();
    openTree();
    h.driver->selectNode(T + "Firms", "6:Payroll");
    type("xDept_id", "30");
    EXPECT_EQ(click("btn_Save_db1"), "");
    EXPECT_EQ(column(30, "Name_e"), "Payroll");
    EXPECT_EQ(count("Dept_id = 6"), 0);
}

TEST_P(DepTreeTest, DeleteRefusalsConfirmationAndAnswers)
{
    seed();
    dept(20, 0, "020", "Empty", "Empty");
    dept(21, 0, "021", "Staffed", "Staffed");
    dept(22, 0, "022", "With user", "With user");
    dbc->execute("Insert Into Employees (Emp_id, Dept_ID) Values (1, 21)");
    dbc->execute("Insert Into secUsers (User_id, Parent_id, User_name, Features, Dept_ID) "
                 "Values (3, 0, 'Typist', 0, 22)");
    struct Case {
        std::string node, english, arabic;
    };
    const std::vector<Case> refusals = {
        {"5:Finance", "Can't delete this records because there are child records.",
         "لايمكن إلغاء هذا السجل لوجود سجلات أخرى تابعة له."},
        {"9:Purchasing", "Can't delete this records because there are child records.",
         "لايمكن إلغاء هذا السجل لوجود سجلات أخرى تابعة له."},
        {"21:Staffed", "Can't delete this record because it is already used.",
         "لايمكن إلغاء هذا السجل لأنه مستخدم حالياً."},
        {"22:With user", "Can't delete this record because it is already used.",
         "لايمكن إلغاء هذا السجل لأنه مستخدم حالياً."},
    };
    const auto arabicName = [](const std::string& n) {
        return n == "5:Finance"      ? std::string("5:المالية")
               : n == "9:Purchasing" ? std::string("9:المشتريات")
                                     : n;
    };
    for (bool arabic : {false, true}) {
        login({}, arabic);
        openTree();
        for (const Case& c : refusals) {
            SCOPED_TRACE(c.node);
            h.driver->selectNode(T + "Firms", arabic ? arabicName(c.node) : c.node);
            EXPECT_EQ(click("btn_Del_db1"), arabic ? c.arabic : c.english);
        }
        h.driver->click(T + "btn_Close");
    }
    EXPECT_EQ(count("1 = 1"), 9);

    login();
    openTree();
    h.driver->selectNode(T + "Firms", "7:Audit");
    h.driver->click(T + "btn_Del_db1");
    ASSERT_TRUE(h.driver->hasDialog());
    EXPECT_EQ(h.driver->dialog().text, "Attempt to delete item (7).");
    h.driver->answer(web::mrNo);
    EXPECT_EQ(count("Dept_id = 7"), 1);
    h.driver->selectNode(T + "Firms", "7:Audit");
    h.driver->click(T + "btn_Del_db1");
    ASSERT_TRUE(h.driver->hasDialog());
    h.driver->answer(web::mrYes);
    EXPECT_TRUE(h.takeDialogs().empty());
    EXPECT_EQ(count("Dept_id = 7"), 0);
    const auto texts = h.driver->treeTexts(T + "Firms");
    EXPECT_EQ(std::find(texts.begin(), texts.end(), "7:Audit"), texts.end());
    EXPECT_EQ(count("1 = 1"), 8);
}

// The class-data box must always belong to the row the screen is on: after opening, after a
// save and after a delete; otherwise a save writes one department's values over another's.
class DepTreeClassDataTest : public DepTreeTest {
protected:
    void SetUp() override
    {
        DepTreeTest::SetUp();
        if (HasFatalFailure())
            return;
        dbc->execute("Insert Into Classes (Class_id, Class_name) Values (3, 'Office')");
        dbc->execute("Insert Into CustomFields (Field_id, Field_name, Data_type) Values "
                     "(1, 'Floor', 0)");
        dbc->execute(
            "Insert Into ClassFields (Field_id, Class_id, Allow_Inhirit) Values (1, 3, 0)");
        dept(4, 0, "04", "الأرشيف", "Archive", 3);
        dept(8, 0, "08", "Other", "Other", 3);
        orgClassData[{4, 0}] = "1;first";
        orgClassData[{8, 0}] = "1;eighth";
    }
    // The text of the box's one editor; "<none>" when the box has no editor.
    std::string boxValue()
    {
        std::string v = "<none>";
        h.run([&] {
            if (web::Edit* e = boxEdit())
                v = e->text();
        });
        return v;
    }
    void setBoxValue(const std::string& text)
    {
        h.run([&] {
            web::Edit* e = boxEdit();
            ASSERT_NE(e, nullptr);
            e->setText(text);
        });
    }
    std::string selected() { return h.driver->selectedNode(T + "Firms"); }
    static std::string stored(TCurrencyId deptId) { return orgClassData[{deptId, 0}]; }

private:
    static web::Edit* boxEdit()
    {
        auto* f = dynamic_cast<TDepTree*>(web::Session::current().findForm("DepTree"));
        if (!f)
            return nullptr;
        for (web::Control* c : f->ScrollBox1->children())
            if (auto* x = dynamic_cast<web::Edit*>(c))
                return x;
        return nullptr;
    }
};

TEST_P(DepTreeClassDataTest, OpeningShowsTheFirstRowSoRenamingItKeepsItsValues)
{
    openTree();
    EXPECT_EQ(selected(), "4:Archive");
    EXPECT_EQ(boxValue(), "first");
    type("xName_a", "Records");
    EXPECT_EQ(click("btn_Save_db1"), "");
    EXPECT_EQ(column(4, "Name_a"), "Records");
    EXPECT_EQ(stored(4), "1;first");
    EXPECT_EQ(stored(8), "1;eighth");
}

TEST_P(DepTreeClassDataTest, AfterSavingAndDeletingTheScreenStaysWhereTheUserWorks)
{
    openTree();
    h.driver->selectNode(T + "Firms", "8:Other");
    setBoxValue("ninth");
    type("xName_a", "Other one");
    EXPECT_EQ(click("btn_Save_db1"), "");
    EXPECT_EQ(stored(8), "1;ninth");
    // Still on 8: the panel's own Save writes 8's values to 8, and Add adds under 8.
    EXPECT_EQ(selected(), "8:Other"); // the tree shows the English name
    EXPECT_EQ(boxValue(), "ninth");
    setBoxValue("tenth");
    EXPECT_EQ(click("btnSave"), "");
    EXPECT_EQ(stored(8), "1;tenth");
    EXPECT_EQ(stored(4), "1;first");

    EXPECT_EQ(click("btn_Add_db1"), "");
    type("xName_a", "Annex");
    EXPECT_EQ(click("btn_Save_db1"), "");
    EXPECT_EQ(column(9, "Parent_id").substr(0, 1), "8");
    EXPECT_EQ(column(9, "Dept_Code"), "81");
    EXPECT_EQ(selected(), "9:Annex");
    EXPECT_EQ(boxValue(), "<none>") << "the new department has no class";

    // Deleting it goes back to its parent, with the parent's own values.
    h.driver->click(T + "btn_Del_db1");
    ASSERT_TRUE(h.driver->hasDialog());
    h.driver->answer(web::mrYes);
    EXPECT_TRUE(h.takeDialogs().empty());
    EXPECT_EQ(count("Dept_id = 9"), 0);
    EXPECT_EQ(selected(), "8:Other"); // the tree shows the English name
    EXPECT_EQ(boxValue(), "tenth");
    EXPECT_EQ(click("btnSave"), "");
    EXPECT_EQ(stored(4), "1;first");
}

QM_DB_TEST_SUITE(DepTreeClassDataTest);

TEST_P(DepTreeTest, RightsDecideOpenAddAndDelete)
{
    seed();
    login({{"Dep_Tree", "", "", false, true, true, true}});
    openTree();
    EXPECT_FALSE(shown("DepTree"));

    login({{"Dep_Tree", "", "", true, false, true, false}});
    openTree();
    ASSERT_TRUE(shown("DepTree"));
    EXPECT_EQ(click("btn_Main"), "You do not have permission to do this task");
    h.driver->selectNode(T + "Firms", "11:Contracts");
    EXPECT_EQ(click("btn_Del_db1"), "") << "without the right Delete does nothing";
    EXPECT_EQ(count("Dept_id = 11"), 1);
    h.driver->click(T + "btn_Close");

    login({{"Dep_Tree", "", "", true, true, false, true}}, true);
    openTree();
    h.driver->selectNode(T + "Firms", "11:العقود");
    type("xName_a", "X");
    const auto boxes = h.takeDialogs();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes.front(), "ليس لديك الصلاحية لعمل هذه الوظيفة");
    EXPECT_EQ(column(11, "Name_a"), "العقود");
}

TEST_P(DepTreeTest, PickerReturnsTheChosenDepartmentAndCancelReturnsNothing)
{
    seed();
    // The picker checks no right.
    login({{"Dep_Tree", "", "", false, false, false, false}});
    int result = 0;
    std::string chosen = "unset";
    const auto pick = [&] {
        result = 0;
        chosen = "unset";
        h.run([&] {
            ShowDepSelect([&](int r, TDepSelect& f) {
                result = r;
                chosen = f.SelectedDeptId;
            });
        });
        EXPECT_TRUE(shown("DepSelect"));
    };
    pick();
    h.driver->click(S + "btn_Ok");
    EXPECT_EQ(result, 1);
    EXPECT_EQ(chosen, "12") << "first in code order: \"012\" sorts before \"05\"";

    pick();
    h.driver->selectNode(S + "Firms", "11:Contracts");
    h.driver->click(S + "btn_Ok");
    EXPECT_EQ(result, 1);
    EXPECT_EQ(chosen, "11");

    pick();
    h.driver->selectNode(S + "Firms", "11:Contracts");
    h.driver->click(S + "btn_Cancel");
    EXPECT_EQ(result, 2);
    EXPECT_EQ(chosen, "");

    pick();
    h.driver->key(S + "Firms", "Escape");
    EXPECT_EQ(result, 2);
    EXPECT_FALSE(shown("DepSelect"));

    dbc->execute("Delete From department");
    pick();
    h.driver->click(S + "btn_Ok");
    EXPECT_EQ(result, 1);
    EXPECT_EQ(chosen, "");
}

} // namespace

QM_DB_TEST_SUITE(DepTreeTest);
