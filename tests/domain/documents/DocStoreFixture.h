#pragma once
// A database with the schema, a storage root in a scratch folder, and a store context whose
// rights are set per test and whose user-log rows are recorded.
#include "library/DocCompression.h"
#include "library/Tx11AdoConnection.h"
#include "platform/db/QueryResult.h"
#include "schema/SchemaInstaller.h"
#include "domain/documents/DocStoreServices.h"
#include "domain/documents/FolderServices.h"
#include "support/DbFixture.h"
#include "support/TestEnv.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace storetest {

// Grants every right unless a flag is switched off; records what was asked.
class FakeRights : public IStoreRights {
public:
    TzSecUserInfo granted;
    std::vector<std::tuple<int, int, int>> asked; // user, folder, doc
    std::vector<std::pair<int, int>> initialized; // user, folder
    std::vector<int> deletedFolders;
    std::mutex m;

    FakeRights()
    {
        auto& d = granted.secDoc;
        d.CanAdd = d.CanCopyOut = d.CanDel = d.CanCheck = d.CanUndo = d.CanMove = d.CanEdit =
            d.CanLock = true;
        auto& f = granted.secFolder;
        f.CanAdd = f.CanDel = f.CanMove = f.CanLock = f.CanAssign = true;
    }
    TzSecUserInfo GetUserFolderDocPermissions(int u, int f, int d, TCurrencyId) override
    {
        std::lock_guard lock(m);
        asked.emplace_back(u, f, d);
        TzSecUserInfo r = granted;
        r.User_id = u;
        return r;
    }
    bool IntilizeUserFolderPerm(int u, int f) override
    {
        std::lock_guard lock(m);
        initialized.emplace_back(u, f);
        return true;
    }
    bool DelUserDocPermAfetrDeleteDoc(int, int, int, TCurrencyId) override { return true; }
    bool DelUserFolderPermAfetrDeleteFolder(int, int f) override
    {
        deletedFolders.push_back(f);
        return true;
    }
    bool ChangeDocParentIDPerm(int, int, int, int) override { return true; }
    std::string ErrorMsg() const override { return {}; }
};

struct LogRow {
    int user, sec, folder, doc;
    std::string remark;
};

// One session's worth of store state on its own connection.
struct StoreSession {
    std::unique_ptr<Tx11AdoConnection> conn;
    std::string lastError;
    TzSecUserInfo acting;
    FakeRights rights;
    std::vector<LogRow> log;
    std::unique_ptr<TStoreContext> ctx;

    StoreSession(const platform::db::ConnectionParams& params, const std::string& root)
    {
        conn = std::make_unique<Tx11AdoConnection>(params);
        conn->Open();
        ctx.reset(new TStoreContext{*conn, lastError, acting, rights, false});
        ctx->StorageRoot = [root] { return root; };
        ctx->SecLog = [this](int u, int s, int f, int d, const std::string& r) {
            log.push_back({u, s, f, d, r});
        };
        ctx->AppLog = [](const std::string&) {};
        ctx->FormatName = [](const std::string& n, const std::string&, std::string& out) {
            out = n;
        };
    }
    TDocStore docs() { return TDocStore(*ctx); }
    TFolderStore folders() { return TFolderStore(*ctx); }
};

inline std::string readAll(const std::filesystem::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline void writeAll(const std::filesystem::path& p, const std::string& data)
{
    std::ofstream(p, std::ios::binary)
        .write(data.data(), static_cast<std::streamsize>(data.size()));
}

// An upload as the upload screen hands it over: the original, its compressed form, the
// compressed size and the original's CRC-32.
struct Upload {
    std::string original, compressed;
    std::int64_t size = 0;
    std::int32_t crc = 0;
};

inline Upload makeUpload(const std::filesystem::path& dir, const std::string& name,
                         const std::string& content)
{
    Upload u;
    u.original = (dir / name).string();
    u.compressed = (dir / (name + ".Temp")).string();
    writeAll(u.original, content);
    if (!CompressDocFile(u.original, u.compressed))
        throw std::runtime_error("compress failed");
    u.size = static_cast<std::int64_t>(std::filesystem::file_size(u.compressed));
    u.crc = CalcFileCrc32(u.original);
    return u;
}

// The bytes a stored file unpacks to.
inline std::string unpack(const std::filesystem::path& stored, const std::filesystem::path& tmp)
{
    if (!DecompressDocFile(stored.string(), tmp.string()))
        return "<damaged>";
    return readAll(tmp);
}

// Every regular file below dir (relative names).
inline std::set<std::string> filesBelow(const std::filesystem::path& dir)
{
    std::set<std::string> r;
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir))
        if (e.is_regular_file())
            r.insert(std::filesystem::relative(e.path(), dir).generic_string());
    return r;
}

class StoreTest : public testenv::DbTest {
protected:
    void SetUp() override
    {
        testenv::DbTest::SetUp();
        schema::SchemaInstaller::create(conn());
        root = (tmp.path() / "Archive").string() + "/";
        std::filesystem::create_directories(root);
        s = std::make_unique<StoreSession>(database().params(), root);
        // The archive's root folder: no storage directory of its own.
        conn().execute("Insert Into Folders (Folder_id, Parent_id, Caption, Doc_count, Map, "
                       "Locked, Owner_USer_ID, User_id, Folder_Code) "
                       "Values (1, 0, 'Archive', 0, '', 0, 1, 1, '0 . 1')");
    }
    void TearDown() override
    {
        s.reset();
        testenv::DbTest::TearDown();
    }

    platform::db::Variant one(const std::string& sql, const platform::db::Params& p = {})
    {
        return conn().scalar(sql, p);
    }
    int count(const std::string& table, const std::string& where = "1=1",
              const platform::db::Params& p = {})
    {
        return conn().scalar("Select Count(*) From " + table + " Where " + where, p).toInt();
    }
    std::string folderMap(int id)
    {
        auto v = one("Select Map From Folders Where Folder_id=?", {id});
        return v.isNullOrEmpty() ? "" : v.toString();
    }
    std::string dirOf(int folderId)
    {
        std::string m = folderMap(folderId);
        return m.empty() ? root : root + m + "/";
    }
    std::string docMap(int docId, int ver)
    {
        return one("Select Doc_map From Doc_Ver Where Doc_id=? And Doc_ver=?", {docId, ver})
            .toString();
    }
    // A child folder made through the service (user 1).
    int newFolder(int parent, const std::string& caption)
    {
        int id = s->folders().NewFolder(parent, caption, "", 1);
        EXPECT_GT(id, 0) << s->lastError;
        return id;
    }
    int insert(int folder, const std::string& name, const std::string& content, int user = 1)
    {
        Upload u = makeUpload(tmp.path(), "up" + std::to_string(++uploads), content);
        int id =
            s->docs().InsertNewDoc(name, "C:/docs", 0, folder, u.size, u.crc, user, u.compressed);
        EXPECT_GT(id, 0) << s->lastError;
        return id;
    }

    testenv::TempDir tmp{"docstore"};
    std::string root;
    std::unique_ptr<StoreSession> s;
    int uploads = 0;
};

} // namespace storetest
