#include "domain/correspondence/CorrSearch.h"

#include "common/TextUtils.h"
#include "domain/correspondence/CorrRecord.h"
#include "platform/db/Currency.h"

#include <sstream>

namespace db = platform::db;

namespace corr {

namespace {

struct Where {
    std::string text;
    db::Params params;
    void add(const std::string& cond, db::Params p = {})
    {
        text += text.empty() ? "(" + cond + ")" : " And (" + cond + ")";
        for (auto& v : p)
            params.push_back(std::move(v));
    }
};

std::string marks(std::size_t n)
{
    std::string s;
    for (std::size_t i = 0; i < n; ++i)
        s += i ? ", ?" : "?";
    return s;
}

} // namespace

std::string LikePattern(const std::string& typed)
{
    std::string out;
    for (char ch : typed) {
        if (ch == '*')
            out += '%';
        else if (ch == '%' || ch == '_' || ch == '\\')
            out += std::string("\\") + ch;
        else
            out += ch;
    }
    return out;
}

TCorrSearchSql BuildCorrSearch(db::Connection& conn, const TCorrSearchCriteria& c, int userId,
                               int groupId, const std::vector<int>& managedUserIds)
{
    Where w;
    // Keywords: any of the typed words, as they are stored (normalised).
    std::vector<std::string> words;
    {
        std::istringstream in(c.keywords);
        for (std::string word; in >> word;) {
            std::string n;
            NormalizeArabicText(word, n);
            if (!n.empty())
                words.push_back(n);
        }
    }
    if (!words.empty()) {
        db::Params p;
        for (const auto& word : words)
            p.push_back(word);
        w.add("Exists (Select 1 From Keywords Where Keywords.Treatment_id = "
              "Doc_TreatmentStore.Treatment_id And Keywords.Keyword In (" +
                  marks(words.size()) + "))",
              std::move(p));
    }
    if (c.folderId != 0)
        w.add("Doc_TreatmentStore.Folder_id = ?", {c.folderId});
    if (c.classId != 0) {
        // On PostgreSQL a value without "*" is compared as it stands, so the few records are
        // found through the value index (the column ignores case, as Like does there); SQLite
        // plans the Like form faster.
        for (const auto& [field, value] : c.customValues) {
            const bool wild = value.find('*') != std::string::npos ||
                              conn.engine() != db::Engine::PostgreSQL;
            w.add("Doc_TreatmentStore.Treatment_id In (Select QuarrimelInfo.Treatment_id From "
                  "QuarrimelInfo Where QuarrimelInfo.Field_id = ? And QuarrimelInfo.Field_data " +
                      std::string(wild ? "Like ? Escape '\\'" : "= ?") + ")",
                  {field, wild ? db::Variant(LikePattern(value)) : db::Variant(value)});
        }
    }
    if (!c.name.empty())
        w.add("Doc_TreatmentStore.Treatment_Name Like ? Escape '\\'", {LikePattern(c.name) + "%"});
    if (c.classId != 0)
        w.add("Doc_TreatmentStore.Class_id = ?", {c.classId});
    if (c.lastModified)
        w.add("Doc_TreatmentStore.Status_date = ?", {*c.lastModified});
    if (c.checkedIn)
        w.add("Doc_TreatmentStore.Treatment_id In (Select Doc_Ver.Treatment_id From Doc_Ver "
              "Where Doc_Ver.Date_in = ?)",
              {*c.checkedIn});
    if (c.statusId)
        w.add("Doc_TreatmentStore.Status_id = ?", {*c.statusId});
    if (c.locked)
        w.add("Doc_TreatmentStore.Locked = ?", {*c.locked});
    const auto lookup = [&](const std::optional<int>& v, const char* column) {
        if (v)
            w.add(std::string("Doc_TreatmentStore.") + column + " = ?",
                  {column == std::string("Dept_id") ? db::Variant(db::Currency::fromInt(*v))
                                                    : db::Variant(*v)});
    };
    lookup(c.deptId, "Dept_id");
    lookup(c.typeId, "Treat_type_Id");
    lookup(c.initEntity, "Init_Entity");
    lookup(c.receiptEntity, "Receipt_Entity");
    lookup(c.fromEntity, "From_Entity");
    lookup(c.toEntity, "To_Entity");
    lookup(c.priority, "priority_level_Id");
    lookup(c.savedFile, "File_OF_Saved");
    lookup(c.direction, "Treat_Direction_ID");
    lookup(c.sourceType, "Treat_Source_type_ID");
    if (c.treatmentId != 0)
        w.add("Doc_TreatmentStore.Treatment_id = ?", {db::Currency::fromInt(c.treatmentId)});
    if (c.needFollow)
        w.add("Doc_TreatmentStore.NeedFollow = 1");
    if (c.mustReply)
        w.add("Doc_TreatmentStore.FollowMustReplyDate Between ? And ?",
              {c.mustReply->first, c.mustReply->second});
    if (c.replied)
        w.add("Doc_TreatmentStore.FollowReplyDate Between ? And ?",
              {c.replied->first, c.replied->second});

    // What the user may see, whatever else was asked. Group 0 is no group: it must not match
    // the "none" entries of rights rows or assignment lists.
    std::vector<int> who{userId};
    if (groupId > 0)
        who.push_back(groupId);
    for (int m : managedUserIds)
        if (m > 0 && m != userId && m != groupId)
            who.push_back(m);
    db::Params users;
    for (int id : who)
        users.push_back(id);
    // The folders the users hold rights on, and the assignments naming them, are read first
    // and named in the WHERE: the engines then find the records through the indexes of their
    // folder and current assignment. Under an Or, a set given as "In (Select ...)" is instead
    // tested against every record (PostgreSQL reads all of them even for a few visible ones).
    // A set too long to name stays a sub-select.
    constexpr std::size_t kNamed = 500;
    std::vector<std::string> halves;
    db::Params rights;
    const auto half = [&](const std::string& column, const std::string& select) {
        const auto r =
            conn.query(select + " Limit " + std::to_string(kNamed + 1), users);
        if (r.rowCount() == 0)
            return;
        if (r.rowCount() > kNamed) {
            halves.push_back(column + " In (" + select + ")");
            for (const auto& u : users)
                rights.push_back(u);
            return;
        }
        halves.push_back(column + " In (" + marks(r.rowCount()) + ")");
        for (std::size_t i = 0; i < r.rowCount(); ++i)
            rights.push_back(static_cast<int>(r.value(i, 0).toInt64()));
    };
    half("Doc_TreatmentStore.Folder_id",
         "Select Distinct SecFolderDoc.Folder_ID From SecFolderDoc Where SecFolderDoc.User_id "
         "In (" + marks(who.size()) + ")");
    half("Doc_TreatmentStore.Current_Assignment_Id",
         "Select Distinct Doc_Assignent.Assignment_Id From Doc_Assignent_Users Inner Join "
         "Doc_Assignent On Doc_Assignent.Assignment_Id = Doc_Assignent_Users.Assignment_Id "
         "Where Doc_Assignent_Users.User_id In (" + marks(who.size()) +
             ") And Doc_Assignent.Treatment_id > 0 And Doc_Assignent.Doc_ID = 0");
    if (halves.empty())
        w.add("1 = 0"); // no folder and no assignment: nothing to see
    else
        w.add(halves.size() == 1 ? halves[0] : halves[0] + " Or " + halves[1], std::move(rights));
    TCorrSearchSql out{" Where " + w.text, std::move(w.params)};
    // PostgreSQL's statistics tell when walking the id index back finds a page sooner than
    // sorting what the other indexes find (a department holding a tenth of the archive).
    if (conn.engine() == db::Engine::PostgreSQL)
        out.order = "Doc_TreatmentStore.Treatment_id";
    return out;
}

long long CountCorrSearch(db::Connection& conn, const TCorrSearchSql& s)
{
    return conn.scalar("Select Count(*) From Doc_TreatmentStore" + s.where, s.params).toInt64();
}

std::string PageCorrSearchSql(const TCorrSearchSql& s)
{
    // The page's records are found and ordered first and only then named: the names are then
    // read for the page, not for every record found. On SQLite, ordering by walking
    // the id index would visit every record to find the few a narrow search matches.
    static const std::string from = " From Doc_TreatmentStore ";
    const std::string& sel = RecordListSelect();
    const std::size_t at = sel.find(from);
    return sel.substr(0, at) + " From (Select * From Doc_TreatmentStore" + s.where +
           " Order By " + s.order + " Desc Limit ? Offset ?) "
           "Doc_TreatmentStore " +
           sel.substr(at + from.size()) + " Order By Doc_TreatmentStore.Treatment_id Desc";
}

db::Params PageCorrSearchParams(const TCorrSearchSql& s, int offset, int limit)
{
    db::Params p = s.params;
    p.push_back(limit);
    p.push_back(offset);
    return p;
}

db::QueryResult PageCorrSearch(db::Connection& conn, const TCorrSearchSql& s, int offset,
                               int limit)
{
    return conn.query(PageCorrSearchSql(s), PageCorrSearchParams(s, offset, limit));
}

} // namespace corr
