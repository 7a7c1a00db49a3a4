#pragma once
// The document-store fixture with rights that can be refused per document or per folder, and
// helpers that make correspondence records and take a snapshot of the rows the services change.
#include "domain/correspondence/CorrespondenceServices.h"
#include "domain/documents/DocStoreFixture.h"

#include <map>
#include <set>
#include <string>

namespace corrtest {

// Every right granted, except all document rights on the listed documents and folders.
class PickyRights : public storetest::FakeRights {
public:
    std::set<int> refusedDocs, refusedFolders;
    TzSecUserInfo GetUserFolderDocPermissions(int u, int f, int d, TCurrencyId t) override
    {
        TzSecUserInfo r = FakeRights::GetUserFolderDocPermissions(u, f, d, t);
        if (refusedDocs.count(d) || refusedFolders.count(f))
            r.secDoc = TzSecDocPreviliges{};
        return r;
    }
};

class CorrStoreTest : public storetest::StoreTest {
protected:
    void SetUp() override
    {
        StoreTest::SetUp();
        ctx.reset(
            new TStoreContext{*s->conn, s->lastError, s->acting, rights, false, {}, {}, {}, {}});
        ctx->StorageRoot = s->ctx->StorageRoot;
        ctx->SecLog = s->ctx->SecLog;
        ctx->AppLog = [this](const std::string& line) { appLog.push_back(line); };
        ctx->FormatName = s->ctx->FormatName;
    }
    void TearDown() override
    {
        ctx.reset();
        StoreTest::TearDown();
    }

    TCorrStore corr() { return TCorrStore(*ctx); }

    // One Doc_TreatmentStore row (a record may have several: departments, employees, types).
    void addRecord(TCurrencyId id, int folder, int dept = 0, int owner = 1)
    {
        conn().execute("Insert Into Doc_TreatmentStore (Treatment_id, Dept_id, Emp_id, "
                       "Treat_type_Id, Folder_id, Locked, User_id, Owner_USer_ID) "
                       "Values (?,?,0,0,?,0,?,?)",
                       {platform::db::Currency::fromInt(id), platform::db::Currency::fromInt(dept),
                        folder, owner, owner});
    }
    // A stored document that belongs to the record.
    int addRecordDoc(TCurrencyId record, int folder, const std::string& content)
    {
        storetest::Upload u =
            storetest::makeUpload(tmp.path(), "r" + std::to_string(++uploads), content);
        int id =
            s->docs().InsertNewDoc("r.txt", "", record, folder, u.size, u.crc, 1, u.compressed);
        EXPECT_GT(id, 0) << s->lastError;
        return id;
    }

    // The rows the correspondence and relation services touch, as text, for "nothing changed".
    std::string snapshot()
    {
        std::string out;
        for (const char* sql :
             {"Select Doc_id, Folder_id, Locked, User_id, Doc_ver From Doc_Store Order By Doc_id",
              "Select Doc_id, Doc_ver, Folder_ID From Doc_Ver Order By Doc_id, Doc_ver",
              "Select Treatment_id, Dept_id, Folder_id, Locked, User_id From Doc_TreatmentStore "
              "Order By Treatment_id, Dept_id",
              "Select Folder_id, Doc_count From Folders Order By Folder_id",
              "Select Doc_id, Rel_Doc_ID From Doc_RelationShips Order By Doc_id, Rel_Doc_ID",
              "Select Treatment_id, Rel_Treatment_id From Treatment_RelationShips "
              "Order By Treatment_id"}) {
            auto r = conn().query(sql);
            for (std::size_t i = 0; i < r.rowCount(); ++i) {
                for (int c = 0; c < static_cast<int>(r.columns.size()); ++c)
                    out += r.value(i, c).toString() + ",";
                out += "\n";
            }
            out += "--\n";
        }
        return out;
    }

    PickyRights rights;
    std::unique_ptr<TStoreContext> ctx;
    std::vector<std::string> appLog;
};

} // namespace corrtest
