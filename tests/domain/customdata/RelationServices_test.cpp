// Relations between documents and between correspondence records, and the custom-data
// definition services, on both engines.
#include "domain/correspondence/CorrStoreFixture.h"
#include "domain/customdata/RelationServices.h"

using namespace corrtest;
using namespace storetest;
using platform::db::Currency;

// The correspondence fixture with the relation services on its context.
class RelationStoreTest : public CorrStoreTest {
protected:
    TRelationStore rel() { return TRelationStore(*ctx); }
};

class Relations : public RelationStoreTest {};
QM_DB_TEST_SUITE(Relations);

TEST_P(Relations, DocumentRelationRoad)
{
    int folder = newFolder(1, "Letters");
    int a = insert(folder, "a.txt", "a"), b = insert(folder, "b.txt", "b");
    s->log.clear();
    // The caller's folder is wrong: the rights are asked on the document's stored folder.
    rights.asked.clear();
    ASSERT_TRUE(rel().AddDocRelation(a, b, 1, 6)) << s->lastError;
    ASSERT_FALSE(rights.asked.empty());
    EXPECT_EQ(rights.asked.front(), std::make_tuple(6, folder, a));
    EXPECT_EQ(count("Doc_RelationShips", "Doc_id=? And Rel_Doc_ID=?", {a, b}), 1);
    EXPECT_TRUE(rel().DocRelationExists(a, b));
    EXPECT_FALSE(rel().DocRelationExists(b, a));
    ASSERT_EQ(s->log.size(), 1u);
    EXPECT_EQ(s->log[0].doc, 64);
    EXPECT_EQ(s->log[0].remark, "Update Document Reltionshiips Of Doc Id:" + std::to_string(a));

    // The same relation again: the key refuses it.
    s->lastError.clear();
    EXPECT_FALSE(rel().AddDocRelation(a, b, folder, 6));
    EXPECT_FALSE(s->lastError.empty());
    EXPECT_EQ(count("Doc_RelationShips"), 1);

    ASSERT_TRUE(rel().DeleteDocRelation(a, b, folder, 6)) << s->lastError;
    EXPECT_FALSE(rel().DocRelationExists(a, b));
    EXPECT_EQ(s->log.size(), 1u); // removing writes no user-log row
}

TEST_P(Relations, DocumentRelationRefusals)
{
    int folder = newFolder(1, "Letters"), open = newFolder(1, "Open");
    int a = insert(folder, "a.txt", "a"), b = insert(open, "b.txt", "b");
    ASSERT_TRUE(rel().AddDocRelation(b, a, open, 6));
    s->log.clear();
    rights.refusedFolders = {folder};
    const std::string before = snapshot();

    EXPECT_FALSE(rel().AddDocRelation(a, b, open, 6));
    EXPECT_EQ(s->lastError, "You have no premission to do this task");
    rights.refusedFolders = {open};
    EXPECT_FALSE(rel().DeleteDocRelation(b, a, folder, 6));
    EXPECT_EQ(s->lastError, "You have no premission to do this task");
    rights.refusedFolders.clear();
    EXPECT_FALSE(rel().AddDocRelation(a, 555, folder, 6));
    EXPECT_EQ(s->lastError, "The required document (555) not found in database!.");
    EXPECT_FALSE(rel().AddDocRelation(556, a, folder, 6));
    EXPECT_EQ(s->lastError, "The required document (556) not found in database!.");
    EXPECT_EQ(snapshot(), before);
    EXPECT_TRUE(s->log.empty());
}

TEST_P(Relations, CorrespondenceRelationRoad)
{
    int folder = newFolder(1, "Letters"), other = newFolder(1, "Other");
    addRecord(70, folder);
    addRecord(71, other);
    s->log.clear();
    // Text a user typed, quotes included, is stored as typed.
    const std::string name = "رد على المعاملة 'O''Neil'", remark = "see -- ; drop table x";
    ASSERT_TRUE(rel().AddTreatmentRelation(other, 6, 70, 71, 2, name, remark)) << s->lastError;
    auto r = conn().query("Select Treatment_id, Rel_Treatment_id, Rel_id, Rel_Name, Rel_Remark "
                          "From Treatment_RelationShips");
    ASSERT_EQ(r.rowCount(), 1u);
    EXPECT_EQ(r.value(0, 0).toCurrency(), Currency::fromInt(70));
    EXPECT_EQ(r.value(0, 1).toCurrency(), Currency::fromInt(71));
    EXPECT_EQ(r.value(0, 2).toInt(), 2);
    EXPECT_EQ(r.value(0, 3).toString(), name);
    EXPECT_EQ(r.value(0, 4).toString(), remark);
    ASSERT_EQ(s->log.size(), 1u);
    EXPECT_EQ(s->log[0].doc, 64);
    EXPECT_EQ(s->log[0].remark, "Update Treatment Reltionshiips Of Treatment:70");
    // Rights on the record's stored folder with the record, not on the caller's folder.
    EXPECT_EQ(std::get<1>(rights.asked.back()), folder);

    EXPECT_FALSE(rel().AddTreatmentRelation(folder, 6, 70, 71, 1, "again", ""));
    EXPECT_FALSE(s->lastError.empty());
    EXPECT_FALSE(rel().AddTreatmentRelation(folder, 6, 70, 99, 1, "", ""));
    EXPECT_EQ(s->lastError, "The correspondence record (99) was not found");
    EXPECT_FALSE(rel().AddTreatmentRelation(folder, 6, 98, 70, 1, "", ""));
    EXPECT_EQ(s->lastError, "The correspondence record (98) was not found");

    rights.refusedFolders = {folder};
    EXPECT_FALSE(rel().DeleteTreatmentRelation(other, 6, 70, 71));
    EXPECT_EQ(s->lastError, "You have no premission to do this task");
    EXPECT_FALSE(rel().AddTreatmentRelation(other, 6, 70, 71, 1, "x", ""));
    EXPECT_EQ(count("Treatment_RelationShips"), 1);

    rights.refusedFolders.clear();
    ASSERT_TRUE(rel().DeleteTreatmentRelation(folder, 6, 70, 71)) << s->lastError;
    EXPECT_EQ(count("Treatment_RelationShips"), 0);
    EXPECT_EQ(s->log.size(), 1u);
}

// --- Definitions -------------------------------------------------------------------------------

class Definitions : public RelationStoreTest {
protected:
    void SetUp() override
    {
        CorrStoreTest::SetUp();
        conn().execute("Insert Into ValueLists (List_id, List_name) Values (1, 'Cities')");
        conn().execute("Insert Into ValueLists (List_id, List_name) Values (2, 'Unused')");
        conn().execute(
            "Insert Into ValueListsD (List_id, Row_id, Row_data) Values (1, 1, 'Riyadh')");
        conn().execute("Insert Into ValueListsD (List_id, Row_id, Row_data) Values (2, 1, 'x')");
        conn().execute("Insert Into ValueListsD (List_id, Row_id, Row_data) Values (2, 2, 'y')");
        conn().execute("Insert Into CustomFields (Field_id, Field_name, List_id) "
                       "Values (3, 'City', 1)");
        conn().execute("Insert Into CustomFields (Field_id, Field_name, List_id) "
                       "Values (7, 'رقم الصادر', 0)");
        conn().execute("Insert Into CustomFields (Field_id, Field_name, List_id) "
                       "Values (8, 'Spare', 0)");
        conn().execute("Insert Into Classes (Class_id, Class_name) Values (10, 'Letters')");
        conn().execute("Insert Into Classes (Class_id, Class_name) Values (11, 'Empty')");
        conn().execute("Insert Into ClassFields (Field_id, Class_id) Values (3, 10)");
        conn().execute("Insert Into ClassFields (Field_id, Class_id) Values (7, 10)");
        conn().execute("Insert Into ClassFields (Field_id, Class_id) Values (7, 11)");
        int folder = newFolder(1, "Letters");
        doc = insert(folder, "a.txt", "a");
        conn().execute("Update Doc_Store Set Class_id=10 Where Doc_id=?", {doc});
        conn().execute("Insert Into QuarrimelInfo (Doc_id, Field_id, Field_data) Values (?, 3, "
                       "'Riyadh')",
                       {doc});
        s->log.clear();
    }
    int doc = 0;
};
QM_DB_TEST_SUITE(Definitions);

TEST_P(Definitions, UseTests)
{
    EXPECT_FALSE(rel().IsClassUsed(10)); // a document has it
    EXPECT_TRUE(rel().IsClassUsed(11));
    EXPECT_FALSE(rel().IsClassFieldUsed(10, 3)); // the document holds a value
    EXPECT_TRUE(rel().IsClassFieldUsed(10, 7));
    EXPECT_TRUE(rel().IsClassFieldUsed(11, 3));
    EXPECT_FALSE(rel().IsPropertyUsed(7)); // two classes list it
    EXPECT_TRUE(rel().IsPropertyUsed(8));
    EXPECT_FALSE(rel().IsValueListUsed(1));
    EXPECT_TRUE(rel().IsValueListUsed(2));

    // A failed question must not read as "not in use".
    conn().execute("Drop Table ClassFields");
    conn().execute("Drop Table CustomFields");
    conn().execute("Drop Table QuarrimelInfo");
    conn().execute("Drop Table Doc_Store");
    appLog.clear();
    EXPECT_FALSE(rel().IsClassUsed(11));
    EXPECT_FALSE(rel().IsClassFieldUsed(11, 3));
    EXPECT_FALSE(rel().IsPropertyUsed(8));
    EXPECT_FALSE(rel().IsValueListUsed(2));
    EXPECT_EQ(appLog.size(), 4u);
}

TEST_P(Definitions, DeleteClassPropertyAndList)
{
    ASSERT_TRUE(rel().DeleteClass(11, 5)) << s->lastError;
    EXPECT_EQ(count("Classes", "Class_id=11"), 0);
    EXPECT_EQ(count("ClassFields", "Class_id=11"), 0);
    EXPECT_EQ(count("ClassFields", "Class_id=10"), 2);
    ASSERT_TRUE(rel().DeleteProperty(8, 5)) << s->lastError;
    EXPECT_EQ(count("CustomFields", "Field_id=8"), 0);
    ASSERT_TRUE(rel().DeleteValueList(2, 5)) << s->lastError;
    EXPECT_EQ(count("ValueLists", "List_id=2"), 0);
    EXPECT_EQ(count("ValueListsD", "List_id=2"), 0);
    EXPECT_EQ(count("ValueListsD", "List_id=1"), 1);
    ASSERT_EQ(s->log.size(), 3u);
    EXPECT_EQ(s->log[0].sec, 64);
    EXPECT_EQ(s->log[0].user, 5);
    EXPECT_EQ(s->log[0].remark, "Delete Class ID :11");
    EXPECT_EQ(s->log[1].remark, "Delete properity Id :8");
    EXPECT_EQ(s->log[2].remark, "Delete value List Id  :2");
}

TEST_P(Definitions, DefinitionsInUseAreKept)
{
    // The screens ask first; a definition that came into use since is still refused.
    struct Case {
        std::function<bool()> call;
        std::string text;
        std::string table, where;
    };
    const Case cases[] = {
        {[&] { return rel().DeleteClass(10, 5); },
         "The class (10) is in use and cannot be deleted", "Classes", "Class_id=10"},
        {[&] { return rel().DeleteProperty(7, 5); },
         "The property (7) is used by classes and cannot be deleted", "CustomFields", "Field_id=7"},
        {[&] { return rel().DeleteValueList(1, 5); },
         "The value list (1) is in use and cannot be deleted", "ValueListsD",
         "List_id=1"},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(c.call());
        EXPECT_EQ(s->lastError, c.text);
        EXPECT_EQ(count(c.table, c.where), 1) << c.text;
    }
    EXPECT_EQ(count("ClassFields", "Class_id=10"), 2);
    EXPECT_TRUE(s->log.empty());
}

TEST_P(Definitions, AClassNamedAnywhereIsKept)
{
    // Each row names class 11 in one place; with it in place the class may not go.
    const std::vector<std::pair<std::string, std::string>> uses = {
        {"Update Doc_Store Set Parent_Class_ID=11", "Update Doc_Store Set Parent_Class_ID=0"},
        {"Update Folders Set Class_id=11 Where Folder_id=1", "Update Folders Set Class_id=0"},
        {"Insert Into department (Dept_id, Parent_id, Class_id) Values (1, 0, 11)",
         "Delete From department"},
        {"Insert Into Employees (Emp_id, Class_id) Values (1, 11)", "Delete From Employees"},
        {"Insert Into workflow (Flow_id, Use_In_Class_Id) Values (1, 11)", "Delete From workflow"},
        {"Insert Into Table_List (Table_id, Table_Name, Class_ID) Values (1, 'Cars', 11)",
         "Delete From Table_List"},
        {"Insert Into Settings (Setting_id, Setting_name, Setting_value) "
         "Values (90, 'EmployeeClass_Id', '11')",
         "Delete From Settings Where Setting_id=90"},
    };
    for (const auto& [use, undo] : uses) {
        conn().execute(use);
        EXPECT_FALSE(rel().IsClassUsed(11)) << use;
        EXPECT_FALSE(rel().DeleteClass(11, 5)) << use;
        EXPECT_EQ(count("Classes", "Class_id=11"), 1) << use;
        conn().execute(undo);
    }
    EXPECT_TRUE(rel().IsClassUsed(11));
    EXPECT_TRUE(rel().DeleteClass(11, 5)) << s->lastError;
}

TEST_P(Definitions, AListAnObjectTableColumnUsesIsKept)
{
    // List 2 is free of custom fields; an object table's list column names it.
    for (const char* lists : {"Kind;2", "City;1|Kind;2", "Kind;2|City;1"}) {
        conn().execute("Delete From Table_List");
        conn().execute("Insert Into Table_List (Table_id, Table_Name, Lists) Values (1, 'Cars', ?)",
                       {std::string(lists)});
        EXPECT_FALSE(rel().IsValueListUsed(2)) << lists;
        EXPECT_FALSE(rel().DeleteValueList(2, 5)) << lists;
        EXPECT_EQ(count("ValueLists", "List_id=2"), 1) << lists;
    }
    // Another list whose number starts the same is not this one.
    conn().execute("Update Table_List Set Lists='Kind;21|Other;12'");
    EXPECT_TRUE(rel().IsValueListUsed(2));
    EXPECT_TRUE(rel().DeleteValueList(2, 5)) << s->lastError;
}

TEST_P(Definitions, AFailedFirstDeleteKeepsTheRow)
{
    conn().execute("Drop Table ValueListsD");
    EXPECT_FALSE(rel().DeleteValueList(2, 5));
    EXPECT_FALSE(s->lastError.empty());
    EXPECT_EQ(count("ValueLists", "List_id=2"), 1);

    s->lastError.clear();
    conn().execute("Drop Table ClassFields");
    EXPECT_FALSE(rel().DeleteClass(11, 5));
    EXPECT_FALSE(s->lastError.empty());
    EXPECT_EQ(count("Classes", "Class_id=11"), 1);
    // The attempt is in the user log all the same.
    ASSERT_EQ(s->log.size(), 2u);
    EXPECT_EQ(s->log[1].remark, "Delete Class ID :11");
    EXPECT_EQ(appLog.size(), 2u);
}

TEST_P(Definitions, CustomFieldsPivotColumns)
{
    std::string cols = "old";
    ASSERT_TRUE(rel().GetCustomFieldsPivotSQL("3|7", "ignored", cols)) << s->lastError;
    EXPECT_EQ(cols, "[City]|[رقم الصادر]");
    ASSERT_TRUE(rel().GetCustomFieldsPivotSQL("|8| 3 |99|", "", cols));
    EXPECT_EQ(cols, "[Spare]|[City]|[0]");
    ASSERT_TRUE(rel().GetCustomFieldsPivotSQL("", "", cols));
    EXPECT_EQ(cols, "");
    EXPECT_FALSE(rel().GetCustomFieldsPivotSQL("3|1 or 1=1", "", cols));
    EXPECT_EQ(cols, "");
    EXPECT_EQ(s->lastError, "Invalid custom field id: 1 or 1=1");
}
