#include "archive/DocListQuery.h"

#include "common/FileNames.h"
#include "common/FolderListQuery.h"
#include "library/LibUtils.h"
#include "platform/db/Criteria.h"
#include "platform/web/QueryRowSource.h"
#include "platform/web/Session.h"
#include "platform/web/Text.h"

namespace archive {

namespace web = platform::web;
namespace db = platform::db;

namespace {

const char* kColumns =
    "Doc_Store.Doc_id, Doc_Store.Treatment_id, Doc_Store.Doc_type, Doc_Store.Doc_name, "
    "Doc_Store.Folder_id, Doc_Store.Dept_id, Doc_Store.Emp_id, Doc_Store.Class_id, "
    "Doc_Store.Remarks, Doc_Store.Status_id, Doc_Store.Doc_path, Doc_Store.Locked, "
    "Doc_Store.User_id, Doc_Store.Doc_ver, Doc_Store.Flow_ID, Doc_Store.Current_Assignment_Id, "
    "Doc_Store.State, Doc_Store.State_ID, Doc_Ver.Doc_size, secUsers.User_name, "
    "Sec1.User_name AS lockUserName";
// Each join meets at most one row, so the list has one row per document of the folder and is
// counted on Doc_Store alone; a document whose version or user row is missing is still listed.
const char* kFrom =
    "Doc_Store LEFT OUTER JOIN Doc_Ver ON (Doc_Store.Doc_id = Doc_Ver.Doc_id AND "
    "Doc_Store.Doc_ver = Doc_Ver.Doc_ver AND Doc_Store.Folder_id = Doc_Ver.Folder_ID) LEFT OUTER "
    "JOIN secUsers ON Doc_Ver.User_id = secUsers.User_id LEFT OUTER JOIN secUsers AS Sec1 ON "
    "Doc_Store.User_id = Sec1.User_id";
// PostgreSQL would merge-join the whole version table from its first row to reach a window
// far down the list; a lateral join kept apart by its LIMIT reads the current version of each
// listed row only.
const char* kFromLateral =
    "Doc_Store LEFT OUTER JOIN LATERAL (SELECT Doc_Ver.Doc_size, Doc_Ver.User_id FROM Doc_Ver "
    "WHERE Doc_Ver.Doc_id = Doc_Store.Doc_id AND Doc_Ver.Doc_ver = Doc_Store.Doc_ver AND "
    "Doc_Ver.Folder_ID = Doc_Store.Folder_id LIMIT 1) AS Doc_Ver ON TRUE LEFT OUTER JOIN "
    "secUsers ON Doc_Ver.User_id = secUsers.User_id LEFT OUTER JOIN secUsers AS Sec1 ON "
    "Doc_Store.User_id = Sec1.User_id";
const char* kKey = "Doc_Store.Doc_id";

const web::Text kArchived{"في الأرشيف", "Archived"};
const web::Text kCheckedOut{"خارج الأرشيف", "Checked-out"};
const web::Text kLocked{"مغلق", "Locked"};

int intOf(const db::Variant& v)
{
    return v.isNullOrEmpty() ? 0 : static_cast<int>(v.toInt());
}

std::string pick(const web::Text& t)
{
    const web::Session* s = web::Session::currentOrNull();
    return t.pick(s && s->arabic());
}

} // namespace

void SetDocListQuery(web::QueryRowSource& source, db::Connection& conn, const DocListFilter& f)
{
    if (f.folderId <= 0) {
        source.setQuery(kColumns, kFrom, "1=0", {}, kKey);
        return;
    }
    std::string columns = kColumns;
    db::Params columnParams;
    folderlist::AddCustomFieldColumns(columns, columnParams, f.customFieldIds, "Doc_Store",
                                      "Doc_id");
    db::Criteria where;
    where.equals("Doc_Store.Folder_id", f.folderId);
    if (intOf(conn.scalar("Select Count(*) From SecFolderDoc Where Folder_ID=?", {f.folderId})) ==
        0)
        where.condition("1=0");
    folderlist::LimitToUser(where, "Doc_Store", f.userId, f.groupId, f.seeAll, f.onlyAssigned);
    const char* from = conn.engine() == db::Engine::PostgreSQL ? kFromLateral : kFrom;
    source.setQuery(columns, from, where.sql(), where.params(), kKey, columnParams, "Doc_Store");
}

void PrepareDocListSource(web::QueryRowSource& source)
{
    source.derive("Doc_SizeStr", [](const web::QueryRowSource::Row& r) {
        const db::Variant v = r.value("Doc_size");
        return FileSizeText(v.isNullOrEmpty() ? 0.0 : v.toDouble());
    });
    // The status while the document is free; a lock value other than 0 and 1 fills neither
    // the status, the user nor the lock text.
    source.derive("Statusstr", [](const web::QueryRowSource::Row& r) {
        if (intOf(r.value("Locked")) != 0)
            return std::string();
        const int s = intOf(r.value("Status_id"));
        return s == 0 ? pick(kArchived) : s == 1 ? pick(kCheckedOut) : std::string();
    });
    source.derive("UserStr", [](const web::QueryRowSource::Row& r) {
        return intOf(r.value("Locked")) == 0 ? Trim(r.value("User_name").toString())
                                             : std::string();
    });
    source.derive("Statestr", [](const web::QueryRowSource::Row& r) {
        return intOf(r.value("Locked")) == 1 ? pick(kLocked) : std::string();
    });
    source.allowSort("Doc_name", "Doc_Store.Doc_name");
    source.allowSort("Doc_SizeStr", "Doc_Ver.Doc_size");
    source.allowSort("Doc_ver", "Doc_Store.Doc_ver");
    source.allowSort("Statusstr", "Doc_Store.Status_id");
    source.allowSort("UserStr", "secUsers.User_name");
    source.allowSort("Statestr", "Doc_Store.Locked");
}

} // namespace archive
