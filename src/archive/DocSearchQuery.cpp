#include "archive/DocSearchQuery.h"

#include "common/TextUtils.h"
#include "library/LibUtils.h"

#include <sstream>

namespace db = platform::db;

namespace {

std::size_t characters(const std::string& utf8)
{
    std::size_t n = 0;
    for (unsigned char c : utf8)
        n += (c & 0xC0) != 0x80;
    return n;
}

std::vector<std::string> words(const std::string& text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    std::string w;
    while (in >> w) {
        std::string n;
        NormalizeArabicText(w, n);
        if (!n.empty())
            out.push_back(n);
    }
    return out;
}

std::string placeholders(std::size_t n)
{
    std::string s;
    for (std::size_t i = 0; i < n; ++i)
        s += i ? ", ?" : "?";
    return s;
}

} // namespace

std::string DocSearchPattern(const std::string& typed)
{
    std::string out;
    for (char c : typed) {
        if (c == '*')
            out += '%';
        else {
            if (c == '%' || c == '_' || c == '!')
                out += '!';
            out += c;
        }
    }
    return out;
}

std::string DocNameFtsQuery(const std::string& typed)
{
    std::string q, run;
    auto flush = [&] {
        if (characters(run) >= 3) {
            std::string phrase = "\"";
            for (char c : run)
                phrase += c == '"' ? std::string("\"\"") : std::string(1, c);
            q += (q.empty() ? "" : " AND ") + phrase + "\"";
        }
        run.clear();
    };
    for (char c : typed) {
        if (c == '*')
            flush();
        else
            run += c;
    }
    flush();
    return q;
}

TDocSearchSql BuildDocSearch(const TDocSearchCriteria& c, int userId, int groupId,
                             db::Engine engine)
{
    TDocSearchSql q;
    q.columns = "s.Doc_id, s.Doc_type, s.Doc_name, s.Class_id, s.Folder_id, s.Remarks, "
                "s.Status_id, s.Status_date, s.Doc_path, s.Locked, s.User_id, s.Doc_ver, "
                "s.Link_id, s.Shortcut, f.Caption, cl.Class_name, s.Treatment_id";
    q.from = "Doc_Store s Left Join Folders f On f.Folder_id = s.Folder_id "
             "Left Join Classes cl On cl.Class_id = s.Class_id";
    std::vector<std::string> conds;
    auto add = [&](std::string sql, db::Params p = {}) {
        conds.push_back(std::move(sql));
        for (auto& v : p)
            q.params.push_back(std::move(v));
    };

    // The rights clause comes first and is never left out.
    add("Exists (Select 1 From SecFolderDoc r Where r.Folder_ID = s.Folder_id "
        "And r.User_id In (?, ?))",
        {userId, groupId});

    const auto kw = words(c.keywords);
    if (!kw.empty()) {
        db::Params p(kw.begin(), kw.end());
        add("s.Doc_id In (Select k.Doc_id From Keywords k Where k.Keyword In (" +
                placeholders(kw.size()) + "))",
            std::move(p));
    }
    if (c.folderId != 0)
        add("s.Folder_id = ?", {c.folderId});

    for (const auto& [fieldId, value] : c.customValues) {
        if (Trim(value).empty())
            continue;
        if (value.find('*') == std::string::npos)
            add("s.Doc_id In (Select q.Doc_id From QuarrimelInfo q Where q.Field_id = ? "
                "And q.Field_data = ?)",
                {fieldId, value});
        else
            add("s.Doc_id In (Select q.Doc_id From QuarrimelInfo q Where q.Field_id = ? "
                "And Lower(q.Field_data) Like Lower(?) Escape '!')",
                {fieldId, DocSearchPattern(value)});
    }

    if (!Trim(c.docName).empty()) {
        if (engine == db::Engine::SQLite) {
            const std::string fts = DocNameFtsQuery(c.docName);
            if (!fts.empty())
                add("s.Doc_id In (Select rowid From Doc_Name_Fts Where Doc_Name_Fts Match ?)",
                    {fts});
        }
        add("Lower(s.Doc_name) Like Lower(?) Escape '!'", {DocSearchPattern(c.docName) + "%"});
    }
    if (c.classId != 0)
        add("s.Class_id = ?", {c.classId});
    if (c.lastModify != 0)
        add("s.Status_date = ?", {c.lastModify});
    if (c.checkInDate != 0)
        add("s.Doc_id In (Select v.Doc_id From Doc_Ver v Where v.Date_in = ?)", {c.checkInDate});
    if (c.status >= 0)
        add("s.Status_id = ?", {c.status});
    if (c.locked >= 0)
        add("s.Locked = ?", {c.locked});

    for (std::size_t i = 0; i < conds.size(); ++i)
        q.where += (i ? " And " : "") + conds[i];
    return q;
}
