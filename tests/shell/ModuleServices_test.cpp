// The session module's forwarding methods to the domain services, with the session's rights
// and logs (the services themselves are tested in tests/domain/).
#include "common/SessionHarness.h"
#include "domain/correspondence/CorrStoreFixture.h"
#include "domain/customdata/CustomFieldServices.h"
#include "domain/customdata/ObjectTableFixture.h"
#include "domain/customdata/ObjectTableServices.h"
#include "domain/customdata/RelationServices.h"
#include "domain/customdata/RowsetXml.h"
#include "domain/customdata/TTable_Operation.h"
#include "domain/documents/DocStoreFixture.h"
#include "library/DateTimeUtils.h"
#include "library/DocCompression.h"
#include "library/IntDates.h"
#include "platform/db/Catalog.h"
#include "platform/db/Currency.h"
#include "platform/db/Dataset.h"
#include "platform/db/Field.h"
#include "schema/SchemaInstaller.h"
#include "shell/TUniMainModule.h"

#include <algorithm>
#include <atomic>
#include <functional>
#include <map>
#include <sstream>
#include <thread>

using namespace storetest;
using platform::db::Currency;
using platform::db::Blob;
using platform::db::Catalog;
using platform::db::Dataset;
using platform::db::Variant;
using namespace corrtest;
using namespace objecttabletest;
namespace fs = std::filesystem;

class CustomFieldModule : public testenv::DbTest {};
QM_DB_TEST_SUITE(CustomFieldModule);

TEST_P(CustomFieldModule, PropertiesWithRightsRowsAndUserLog)
{
    schema::SchemaInstaller::createWithInitialData(conn(), {"Admins", "admin", "hash", "/tmp/"});
    sessiontest::SessionHarness h;
    h.connect(database().params());
    int folder = 0;
    bool saved = false, refused = true;
    std::string err, refusal, keywords, data;
    h.run([&] {
        TUniMainModule& m = UniMainModule();
        ASSERT_TRUE(m.CreateRootFolder("Archive")) << m.LastErrorText;
        folder = TModuleStoreContext(m).folders().NewFolder(1, "Letters", "", 2);
        m.Conn.execute("Insert Into Doc_Store (Doc_id, Doc_name, Folder_id) Values (5, 'a', ?)",
                       {folder});
        saved = m.UpdateDocProperties(5, folder, 0, "remark", "k1 k2", "1;v", 0, 2);
        err = m.LastErrorText;
        refused = m.SaveDocKeywords(folder, 5, 0, "other", 77);
        refusal = m.LastErrorText;
        m.GetDocKeywords(5, keywords, 2);
        m.GetClassData(data, 5, folder, 0, 0, 0);
    });
    ASSERT_GT(folder, 0);
    EXPECT_TRUE(saved) << err;
    EXPECT_FALSE(refused);
    EXPECT_EQ(refusal, "You have no premission to do this task");
    EXPECT_EQ(keywords, "k1 k2");
    EXPECT_EQ(data, "1;v");
    EXPECT_EQ(conn()
                  .scalar("Select Count(*) From secLog Where Op_doc=64 And User_id=2 And "
                          "OP_Remarks=?",
                          {"Update properities Of Doc Id:5"})
                  .toInt(),
              1);
}

class ObjectTablesModule : public testenv::DbTest {};
QM_DB_TEST_SUITE(ObjectTablesModule);

// Through the session module as the designer calls it: its designer dataset takes the rows,
// the user log is written, refusals read in the session's language.
TEST_P(ObjectTablesModule, DesignerRoad)
{
    schema::SchemaInstaller::createWithInitialData(conn(), {"Admins", "admin", "hash", "/tmp/"});
    sessiontest::SessionHarness h;
    h.connect(database().params());
    bool created = false, again = true, updated = false;
    int designRows = 0, classId = 0;
    std::string refusal, file;
    h.run([&] {
        TUniMainModule& m = UniMainModule();
        auto d = designer({{"Name", 0, 40}, {"Qty", 1}});
        created = m.CreateObjectTable("Parts", 4, 2, *d);
        designRows = m.DBSchem.recordCount();
        m.LangRTL = true;
        again = m.CreateObjectTable("Parts", 4, 2, *d);
        m.GetLastErrorText(refusal);
        auto r = designer({{"Name", 0, 40}, {"Count", 1}});
        updated = m.UpdateObjectTable("Parts", 4, 2, {}, "", "[Qty].Count", *r);
        m.BuildTableSchemaFile("Parts", classId, file);
    });
    EXPECT_TRUE(created);
    EXPECT_EQ(designRows, 2);
    EXPECT_FALSE(again);
    EXPECT_EQ(refusal, "يوجد جدول بالاسم Parts بالفعل");
    EXPECT_TRUE(updated);
    EXPECT_EQ(classId, 4);
    EXPECT_TRUE(std::filesystem::exists(file));
    EXPECT_TRUE(Catalog(conn()).hasColumn("Parts", "Count"));
    EXPECT_EQ(
        conn().scalar("SELECT COUNT(*) FROM secLog WHERE OP_Remarks LIKE 'New  Table%'").toInt(),
        2);
}

class CorrModule : public testenv::DbTest {};
QM_DB_TEST_SUITE(CorrModule);

TEST_P(CorrModule, ServicesWithTheSessionsRightsAndLogs)
{
    schema::SchemaInstaller::createWithInitialData(conn(), {"Admins", "admin", "hash", "/tmp/"});
    sessiontest::SessionHarness h;
    h.connect(database().params());
    int folder = 0;
    bool related = false, refused = true, deleted = false, lockedByStranger = true;
    std::string err, refusal, columns;
    h.run([&] {
        TUniMainModule& m = UniMainModule();
        ASSERT_TRUE(m.CreateRootFolder("Archive")) << m.LastErrorText;
        folder = TModuleStoreContext(m).folders().NewFolder(1, "Letters", "", 2);
        for (int id : {80, 81})
            m.Conn.execute("Insert Into Doc_TreatmentStore (Treatment_id, Folder_id, "
                           "Owner_USer_ID) Values (?, ?, 2)",
                           {Currency::fromInt(id), folder});
        // The screens reach the insert through the shared forwarder.
        related = AddTreatmentRelationship(folder, 2, 1, 80, 81, "ربط", "remark");
        err = m.LastErrorText;
        m.LastErrorText.clear();
        refused = m.DeleteTreatmentRelation(folder, 77, 80, 81);
        lockedByStranger = m.LockTreatment(77, 80);
        refusal = m.LastErrorText;
        m.AddSecLog(2, 64, "Table row deleted", "1", "3", "4");
        m.Conn.execute("Insert Into CustomFields (Field_id, Field_name) Values (3, 'City')");
        m.GetCustomFieldsPivotSQL("3", "", columns);
        deleted = m.DeleteTreatment(2, 81);
    });
    ASSERT_GT(folder, 0);
    EXPECT_TRUE(related) << err;
    EXPECT_FALSE(refused);
    EXPECT_FALSE(lockedByStranger);
    EXPECT_EQ(refusal, "You have no premission to do this task");
    EXPECT_TRUE(deleted);
    // The relation 80 -> 81 goes with the deleted record 81.
    EXPECT_EQ(conn().scalar("Select Count(*) From Treatment_RelationShips").toInt(), 0);
    EXPECT_EQ(conn().scalar("Select Locked From Doc_TreatmentStore Where Treatment_id=80").toInt(),
              0);
    EXPECT_EQ(
        conn().scalar("Select Count(*) From Doc_TreatmentStore Where Treatment_id=81").toInt(), 0);
    EXPECT_EQ(columns, "[City]");
    for (const char* remark :
         {"Update Treatment Reltionshiips Of Treatment:80", "Table row deleted"})
        EXPECT_EQ(
            conn()
                .scalar("Select Count(*) From secLog Where User_id=2 And OP_Remarks=?", {remark})
                .toInt(),
            1)
            << remark;
}
