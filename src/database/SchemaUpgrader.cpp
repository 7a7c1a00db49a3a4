#include "database/SchemaUpgrader.h"

#include "schema/SearchIndexes.h"

#include "platform/db/Catalog.h"
#include "platform/db/Dialect.h"
#include "platform/db/Error.h"
#include "platform/db/Transaction.h"
#include "schema/DdlGenerator.h"
#include "schema/SchemaDescription.h"
#include "schema/SchemaInstaller.h"
#include "security/PasswordHash.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <stdexcept>

using platform::db::Catalog;
using platform::db::Connection;
using platform::db::Engine;
using platform::db::Params;
using platform::db::quoteExact;
using platform::db::Transaction;
using platform::db::TransactionMode;
using platform::db::Variant;

namespace {

const schema::SchemaDescription& description()
{
    return schema::SchemaDescription::current();
}

std::string trim(std::string_view s)
{
    std::size_t b = 0, e = s.size();
    while (b < e && std::isspace(static_cast<unsigned char>(s[b])))
        ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1])))
        --e;
    return std::string(s.substr(b, e - b));
}

std::string versionText(int patch)
{
    return "1.0." + std::to_string(patch);
}

} // namespace

// One step: from any patch level in [fromLow, fromHigh] of "1.0.x" to "1.0.<to>".
struct SchemaUpgrader::Step {
    int fromLow;
    int fromHigh;
    int to;
    void (*work)(SchemaUpgrader&);
};

SchemaUpgrader::SchemaUpgrader(Connection& conn) : conn_(conn) {}

// --- existence tests ---------------------------------------------------------------------------

bool SchemaUpgrader::TableExists(std::string_view table) const
{
    return Catalog(conn_).hasTable(table);
}

bool SchemaUpgrader::ColumnExists(std::string_view table, std::string_view column) const
{
    return Catalog(conn_).hasColumn(table, column);
}

bool SchemaUpgrader::IndexExists(std::string_view table, std::string_view index) const
{
    Catalog catalog(conn_);
    if (!catalog.hasTable(table))
        return false;
    for (const auto& i : catalog.indexes(table))
        if (platform::db::equalsNoCase(i.name, index))
            return true;
    return false;
}

// --- versions ----------------------------------------------------------------------------------

std::optional<std::vector<int>> SchemaUpgrader::parseVersion(std::string_view text)
{
    const std::string t = trim(text);
    std::vector<int> parts;
    std::size_t pos = 0;
    while (true) {
        const std::size_t dot = t.find('.', pos);
        const std::string_view piece = std::string_view(t).substr(
            pos, dot == std::string::npos ? std::string::npos : dot - pos);
        if (piece.empty() || piece.size() > 6 ||
            !std::all_of(piece.begin(), piece.end(),
                         [](char c) { return std::isdigit(static_cast<unsigned char>(c)); }))
            return std::nullopt;
        int n = 0;
        std::from_chars(piece.data(), piece.data() + piece.size(), n);
        parts.push_back(n);
        if (dot == std::string::npos)
            break;
        pos = dot + 1;
    }
    return parts;
}

std::optional<std::string> SchemaUpgrader::storedVersion() const
{
    const auto r = conn_.query(
        "SELECT Setting_value FROM Settings WHERE Setting_id = 1 ORDER BY User_ID, Dept_ID");
    if (r.rowCount() == 0)
        return std::nullopt;
    const Variant v = r.value(0, 0);
    return v.isNullOrEmpty() ? std::string() : v.toString();
}

void SchemaUpgrader::saveSetting(int settingId, std::string_view name, std::string_view value)
{
    const std::int64_t n =
        conn_.execute("UPDATE Settings SET Setting_value = ? WHERE Setting_id = ?",
                      {std::string(value), settingId});
    if (n == 0) {
        conn_.execute("INSERT INTO Settings (Setting_id, Setting_name, Setting_value, Dept_ID, "
                      "User_ID) VALUES (?, ?, ?, 0, 0)",
                      {settingId, std::string(name), std::string(value)});
        return;
    }
    // A row another writer made without a name takes this one; an existing name stays.
    conn_.execute("UPDATE Settings SET Setting_name = ? WHERE Setting_id = ? AND "
                  "(Setting_name IS NULL OR Setting_name = '')",
                  {std::string(name), settingId});
}

void SchemaUpgrader::stampVersion(std::string_view version)
{
    saveSetting(1, "Version", version);
}

void SchemaUpgrader::runInTransaction(const std::function<void()>& work)
{
    Transaction tx(conn_, TransactionMode::Immediate);
    work();
    tx.commit();
}

// --- the chain ---------------------------------------------------------------------------------

SchemaUpgrader::Outcome SchemaUpgrader::run()
{
    Outcome out;
    const std::string current(CurrentVersion);
    if (!TableExists("Settings"))
        throw TUpgradeError("قاعدة البيانات ليست من قواعد بيانات البرنامج، لا يوجد جدول الإعدادات.",
                            "The database is not one of this program: it has no Settings table.",
                            "");

    const std::optional<std::string> stored = storedVersion();
    if (!stored) {
        // A database without a version row is taken as current, as the creation script
        // writes the row together with the tables.
        runInTransaction([&] { stampVersion(current); });
        out.toVersion = current;
        hashEmployeePasswords();
        return out;
    }
    out.fromVersion = *stored;
    out.toVersion = *stored;

    const auto parsed = parseVersion(*stored);
    const auto target = *parseVersion(current);
    if (parsed && *parsed == target) {
        hashEmployeePasswords();
        return out;
    }
    if (parsed && *parsed > target)
        throw TUpgradeError("قاعدة البيانات من إصدار أحدث (" + *stored + ") من إصدار البرنامج (" +
                                current + "). الرجاء تحديث البرنامج قبل فتحها.",
                            "The database is of a newer version (" + *stored +
                                ") than this program (" + current +
                                "). Please update the program before opening it.",
                            *stored);
    const bool known = parsed && parsed->size() == 3 && (*parsed)[0] == 1 && (*parsed)[1] == 0 &&
                       (*parsed)[2] < target[2];
    if (!known)
        throw TUpgradeError("إصدار قاعدة البيانات (" + *stored +
                                ") غير معروف، لا يمكن تحديثها إلى الإصدار " + current + ".",
                            "The database version (" + *stored +
                                ") is unknown; it cannot be upgraded to " + current + ".",
                            *stored);

    // Statements that must precede any table work and cannot run inside it.
    try {
        for (const std::string& sql : schema::SchemaInstaller::generatorFor(conn_).prelude())
            conn_.execute(sql);
    } catch (const std::exception& e) {
        throw TUpgradeError("فشل فى التحديث." + std::string(" ") + e.what(),
                            "Upgrade Fail." + std::string(" ") + e.what(), *stored);
    }

    int patch = (*parsed)[2];
    while (patch < target[2]) {
        const Step* step = nullptr;
        for (const Step& s : steps())
            if (patch >= s.fromLow && patch <= s.fromHigh) {
                step = &s;
                break;
            }
        if (!step)
            throw std::logic_error("upgrade chain has no step from " + versionText(patch));
        const std::string to = versionText(step->to);
        std::optional<std::vector<int>> movedTo;
        try {
            runInTransaction([&] {
                // Another session connecting at the same time may have climbed meanwhile: the
                // lock makes the sessions take turns, and the version read under it decides.
                conn_.dialect().lockKey(conn_, "Settings", "Setting_value");
                const auto now = storedVersion();
                const auto nowParsed = now ? parseVersion(*now) : std::nullopt;
                if (nowParsed != std::optional<std::vector<int>>(std::vector<int>{1, 0, patch})) {
                    movedTo = nowParsed ? *nowParsed : std::vector<int>{};
                    return;
                }
                step->work(*this);
                stampVersion(to);
            });
        } catch (const std::exception& e) {
            const std::string from = versionText(patch);
            throw TUpgradeError(
                "فشل فى التحديث." + std::string(" ") + e.what() + "\n(" + from + " → " + to + ")",
                "Upgrade Fail." + std::string(" ") + e.what() + "\n(" + from + " → " + to + ")",
                from);
        }
        if (movedTo) {
            const bool known = movedTo->size() == 3 && (*movedTo)[0] == 1 && (*movedTo)[1] == 0 &&
                               (*movedTo)[2] > patch && (*movedTo)[2] <= target[2];
            if (!known)
                throw TUpgradeError("تغير إصدار قاعدة البيانات أثناء التحديث.",
                                    "The database version changed during the upgrade.",
                                    storedVersion().value_or(""));
            patch = (*movedTo)[2];
            out.toVersion = versionText(patch);
            continue;
        }
        patch = step->to;
        out.toVersion = to;
        ++out.stepsRun;
        if (onStep)
            onStep(to);
    }
    hashEmployeePasswords();
    return out;
}

int SchemaUpgrader::hashEmployeePasswords()
{
    if (!ColumnExists("Employees", "Password"))
        return 0;
    struct Plain {
        Variant id;
        std::string text;
    };
    std::vector<Plain> plain;
    try {
        const auto r = conn_.query("SELECT Emp_id, Password FROM Employees WHERE Password IS NOT "
                                   "NULL AND Password <> ''");
        for (std::size_t i = 0; i < r.rowCount(); ++i) {
            std::string text = r.value(i, 1).toString();
            if (!IsPasswordHash(text))
                plain.push_back({r.value(i, 0), std::move(text)});
        }
    } catch (const std::exception& e) {
        throw TUpgradeError("فشل فى التحديث. " + std::string(e.what()),
                            "Upgrade Fail. " + std::string(e.what()),
                            storedVersion().value_or(""));
    }
    int done = 0;
    for (const Plain& p : plain) {
        // The hash is slow on purpose: it is made before the write lock is taken.
        const std::string hash = HashPassword(p.text);
        runInTransaction([&] {
            conn_.execute("UPDATE Employees SET Password = ? WHERE Emp_id = ? AND Password = ?",
                          {hash, p.id, p.text});
        });
        ++done;
    }
    return done;
}

// --- step work ---------------------------------------------------------------------------------

void SchemaUpgrader::createTableAs(const schema::Table& table)
{
    const schema::DdlGenerator gen = schema::SchemaInstaller::generatorFor(conn_);
    conn_.execute(gen.createTable(table));
    for (const schema::Index& index : table.indexes)
        conn_.execute(gen.createIndex(table, index));
    for (const std::string& insert : gen.seedInserts(table))
        conn_.execute(insert);
}

bool SchemaUpgrader::createTable(std::string_view table)
{
    if (TableExists(table))
        return false;
    createTableAs(description().table(table));
    return true;
}

bool SchemaUpgrader::addColumn(std::string_view table, std::string_view column,
                               std::optional<std::string> stepDefault)
{
    if (!TableExists(table))
        return createTable(table);
    if (ColumnExists(table, column))
        return false;
    schema::Table t = description().table(table);
    schema::Column c = description().column(table, column);
    if (!c.defaultSql && stepDefault)
        c.defaultSql = std::move(stepDefault);
    if (t.requiresValue(c) && !c.defaultSql) {
        // Rows already there would have no value: the column is added nullable.
        c.notNull = false;
        std::erase_if(t.primaryKey,
                      [&](const std::string& k) { return schema::sameName(k, column); });
    }
    const schema::DdlGenerator gen = schema::SchemaInstaller::generatorFor(conn_);
    const std::string actual = *Catalog(conn_).findTable(table);
    conn_.execute("ALTER TABLE " + quoteExact(actual) + " ADD COLUMN " +
                  gen.columnDefinition(t, c));
    return true;
}

void SchemaUpgrader::createIndex(std::string_view table, std::string_view index)
{
    if (IndexExists(table, index))
        return;
    const schema::Table& t = description().table(table);
    const schema::Index* i = t.findIndex(index);
    if (!i)
        throw std::logic_error("no index " + std::string(index) + " in the schema description");
    conn_.execute(schema::SchemaInstaller::generatorFor(conn_).createIndex(t, *i));
}

void SchemaUpgrader::redefineUniqueIndex(std::string_view table, std::string_view index,
                                         const std::vector<std::string>& columns)
{
    Catalog catalog(conn_);
    const auto actualTable = catalog.findTable(table);
    if (!actualTable)
        return;
    std::optional<std::string> actualIndex;
    for (const auto& i : catalog.indexes(*actualTable))
        if (platform::db::equalsNoCase(i.name, index))
            actualIndex = i.name;
    if (!actualIndex)
        return;
    conn_.execute(conn_.dialect().dropIndex(quoteExact(*actualTable), quoteExact(*actualIndex)));
    const schema::DdlGenerator gen = schema::SchemaInstaller::generatorFor(conn_);
    std::string sql =
        "CREATE UNIQUE INDEX " + gen.name(index) + " ON " + quoteExact(*actualTable) + " (";
    for (std::size_t k = 0; k < columns.size(); ++k)
        sql += (k ? ", " : "") + gen.name(columns[k]);
    conn_.execute(sql + ")");
}

void SchemaUpgrader::conformTable(std::string_view table)
{
    const schema::Table& target = description().table(table);
    Catalog catalog(conn_);
    const auto actual = catalog.findTable(table);
    if (!actual) {
        createTableAs(target);
        return;
    }
    const std::vector<platform::db::ColumnDef> oldColumns = catalog.columns(*actual);
    const std::vector<platform::db::IndexDef> oldIndexes = catalog.indexes(*actual);
    const bool postgres = conn_.engine() == Engine::PostgreSQL;
    const schema::DdlGenerator gen = schema::SchemaInstaller::generatorFor(conn_);

    // The old table steps aside under another name with its rows; on PostgreSQL its index
    // names, which share one name space with the new table's, step aside too.
    const std::string old = "qx_old_" + gen.name(target.name);
    conn_.execute("ALTER TABLE " + quoteExact(*actual) + " RENAME TO " + quoteExact(old));
    if (postgres)
        for (const auto& i : oldIndexes)
            conn_.execute("ALTER INDEX " + quoteExact(i.name) + " RENAME TO " +
                          quoteExact(("qx_old_" + i.name).substr(0, 63)));

    conn_.execute(gen.createTable(target));
    // Columns the description does not know keep their values under their old type.
    for (const auto& c : oldColumns)
        if (!target.findColumn(c.name))
            conn_.execute("ALTER TABLE " + gen.name(target.name) + " ADD COLUMN " +
                          quoteExact(c.name) + " " + c.declaredType);

    std::string into, select;
    for (const auto& c : oldColumns) {
        std::string expr = quoteExact(c.name);
        std::string name = quoteExact(c.name);
        if (const schema::Column* tc = target.findColumn(c.name)) {
            name = gen.name(tc->name);
            if (tc->defaultSql && target.requiresValue(*tc))
                expr = "COALESCE(" + expr + ", " + *tc->defaultSql + ")";
            if (postgres)
                expr = "CAST(" + expr + " AS " + gen.columnType(*tc) + ")";
        }
        into += (into.empty() ? "" : ", ") + name;
        select += (select.empty() ? "" : ", ") + expr;
    }
    if (!into.empty())
        conn_.execute("INSERT INTO " + gen.name(target.name) + " (" + into + ") SELECT " + select +
                      " FROM " + quoteExact(old));
    conn_.execute("DROP TABLE " + quoteExact(old));
    for (const schema::Index& index : target.indexes)
        conn_.execute(gen.createIndex(target, index));
}

// --- folder codes ------------------------------------------------------------------------------

namespace {

// The string functions of the original server, as the folder-code rule uses them.
std::string reversed(std::string s)
{
    std::reverse(s.begin(), s.end());
    return s;
}

std::size_t lengthWithoutTrailingBlanks(const std::string& s)
{
    std::size_t n = s.size();
    while (n > 0 && s[n - 1] == ' ')
        --n;
    return n;
}

// Text comparison with the shorter side padded with blanks.
int comparePadded(const std::string& a, const std::string& b)
{
    const std::size_t n = std::max(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        const unsigned char ca = i < a.size() ? static_cast<unsigned char>(a[i]) : ' ';
        const unsigned char cb = i < b.size() ? static_cast<unsigned char>(b[i]) : ' ';
        const int la = std::tolower(ca), lb = std::tolower(cb);
        if (la != lb)
            return la < lb ? -1 : 1;
    }
    return 0;
}

// The last two characters before the last "." of a child's code, as the rule reads them.
std::string childNumberText(const std::string& code)
{
    const std::string r = reversed(code);
    const std::size_t dot = r.find('.');
    const long ci = dot == std::string::npos ? 0 : static_cast<long>(dot) + 1;
    const long n = static_cast<long>(lengthWithoutTrailingBlanks(r)) - ci;
    // SUBSTRING(r, 0, n): positions 1 .. n-1.
    const std::string sub = n > 1 ? r.substr(0, static_cast<std::size_t>(n - 1)) : std::string();
    return reversed(sub.substr(0, std::min<std::size_t>(2, sub.size())));
}

} // namespace

std::string SchemaUpgrader::GetNextFolderCode(int parentId)
{
    const auto children =
        conn_.query("SELECT Folder_Code FROM Folders WHERE Parent_ID = ?", {parentId});
    const auto parentRow =
        conn_.query("SELECT Folder_Code FROM Folders WHERE Folder_id = ?", {parentId});
    std::optional<std::string> parentCode;
    if (parentRow.rowCount() > 0 && !parentRow.value(0, 0).isNullOrEmpty())
        parentCode = parentRow.value(0, 0).toString();

    std::optional<std::string> maxValue;
    for (std::size_t i = 0; i < children.rowCount(); ++i) {
        const Variant v = children.value(i, 0);
        if (v.isNullOrEmpty())
            continue;
        const std::string t = childNumberText(v.toString());
        if (!maxValue || comparePadded(t, *maxValue) > 0)
            maxValue = t;
    }
    std::string working = "0";
    if (maxValue && !trim(*maxValue).empty())
        working = parentCode ? *parentCode + "." + *maxValue : std::string();

    const std::size_t lastDot = working.rfind('.');
    std::string number = trim(lastDot == std::string::npos ? working : working.substr(lastDot + 1));
    if (number.empty())
        number = "0";
    std::string prefix =
        working.size() > number.size() ? working.substr(0, working.size() - number.size()) : "";
    if (!number.empty() && std::isdigit(static_cast<unsigned char>(number.back()))) {
        std::size_t d = number.size();
        while (d > 0 && std::isdigit(static_cast<unsigned char>(number[d - 1])))
            --d;
        const std::string digits = number.substr(d);
        unsigned long long value = 0;
        std::from_chars(digits.data(), digits.data() + digits.size(), value);
        number = number.substr(0, d) + std::to_string(value + 1);
    }
    std::string code = trim(prefix) + " " + number;
    if (code == " 1")
        code =
            (parentRow.rowCount() > 0 ? (parentCode ? *parentCode : std::string()) : "0") + " . 1";
    return code;
}

void SchemaUpgrader::RebuildFolderCodes(int parentId)
{
    std::vector<int> path;
    rebuildFolderCodes(parentId, path);
}

void SchemaUpgrader::rebuildFolderCodes(int parentId, std::vector<int>& path)
{
    // A folder that is its own ancestor would never end the descent.
    if (std::find(path.begin(), path.end(), parentId) != path.end())
        return;
    path.push_back(parentId);
    conn_.execute("UPDATE Folders SET Folder_Code = '0' WHERE Parent_ID = ?", {parentId});
    const auto rows = conn_.query(
        "SELECT Folder_id FROM Folders WHERE Parent_ID = ? ORDER BY Folder_id", {parentId});
    for (std::size_t i = 0; i < rows.rowCount(); ++i) {
        const int id = rows.value(i, 0).toInt();
        if (id == parentId)
            continue;
        conn_.execute("UPDATE Folders SET Folder_Code = ? WHERE Folder_id = ?",
                      {GetNextFolderCode(parentId), id});
        rebuildFolderCodes(id, path);
    }
    path.pop_back();
}

// --- the steps ---------------------------------------------------------------------------------

namespace {

void nothing(SchemaUpgrader&) {}

// Before correspondence ids are made unique. Rows sharing an id cannot be told apart by anything that
// refers to them, so the step refuses, naming them, until someone has given each its own id.
void refuseDuplicateTreatmentIds(Connection& conn)
{
    const auto dup = conn.query("SELECT Treatment_id, COUNT(*) FROM Doc_TreatmentStore "
                                   "GROUP BY Treatment_id HAVING COUNT(*) > 1 "
                                   "ORDER BY Treatment_id");
    if (dup.rowCount() > 0) {
        std::string ar, en;
        for (std::size_t i = 0; i < dup.rowCount() && i < 50; ++i) {
            const std::string id = dup.value(i, 0).toString();
            const std::string n = dup.value(i, 1).toString();
            en += (i ? ", " : "") + id + " (" + n + " rows)";
            ar += (i ? "، " : "") + id + " (" + n + " سجلات)";
        }
        if (dup.rowCount() > 50) {
            en += ", ...";
            ar += "، ...";
        }
        throw platform::UserError(
            "أرقام معاملات مكررة: " + ar + ". أعط كل معاملة رقماً خاصاً بها ثم أعد التحديث.",
            "Correspondence ids held by more than one record: " + en +
                ". Give each record its own id, then upgrade again.");
    }
}

// The member rows of every assignment that has none yet, from its Assigned_to_IDS: each piece
// that is a whole number above 0, once.
void fillAssignmentMembers(Connection& conn)
{
    const auto rows = conn.query(
        "SELECT a.Assignment_Id, a.Assigned_to_IDS FROM Doc_Assignent a WHERE "
        "a.Assigned_to_IDS IS NOT NULL AND a.Assigned_to_IDS <> '' AND NOT EXISTS (SELECT 1 "
        "FROM Doc_Assignent_Users m WHERE m.Assignment_Id = a.Assignment_Id)");
    for (std::size_t i = 0; i < rows.rowCount(); ++i) {
        const Variant id = rows.value(i, 0);
        if (id.isNullOrEmpty())
            continue;
        const std::string list = rows.value(i, 1).toString();
        std::vector<int> seen;
        std::size_t start = 0;
        while (start <= list.size()) {
            std::size_t comma = list.find(',', start);
            if (comma == std::string::npos)
                comma = list.size();
            const std::string piece = trim(std::string_view(list).substr(start, comma - start));
            start = comma + 1;
            int user = 0;
            const auto [end, ec] =
                std::from_chars(piece.data(), piece.data() + piece.size(), user);
            if (piece.empty() || ec != std::errc() || end != piece.data() + piece.size() ||
                user <= 0 || std::find(seen.begin(), seen.end(), user) != seen.end())
                continue;
            seen.push_back(user);
            conn.execute("INSERT INTO Doc_Assignent_Users (Assignment_Id, User_id) VALUES (?, ?)",
                         {id, user});
        }
    }
}

void backupSettings(SchemaUpgrader& u)
{
    u.saveSetting(3, "DOBACKUP", "False");
    u.saveSetting(4, "BACKUPPATH", "");
    u.saveSetting(5, "BACKUPCOUNT", "1");
    u.saveSetting(6, "BACKUPLASTDATE", "0");
}

} // namespace

const std::vector<SchemaUpgrader::Step>& SchemaUpgrader::steps()
{
    static const std::vector<Step> list = {
        {0, 0, 1,
         [](SchemaUpgrader& u) {
             Connection& c = u.conn_;
             if (u.addColumn("Doc_Ver", "Folder_ID", "0"))
                 c.execute("UPDATE Doc_Ver SET Folder_ID = (SELECT Doc_Store.Folder_ID FROM "
                           "Doc_Store WHERE Doc_Store.Doc_Id = Doc_Ver.Doc_Id) WHERE EXISTS "
                           "(SELECT 1 FROM Doc_Store WHERE Doc_Store.Doc_Id = Doc_Ver.Doc_Id)");
             u.addColumn("Doc_Ver", "Time_In", "0");
             u.redefineUniqueIndex("Doc_Ver", "Doc_Ver_K0", {"Folder_ID", "Doc_id", "Doc_ver"});
             u.createIndex("Doc_Ver", "Doc_Ver_K4");
             u.addColumn("Folders", "User_Id", "0");
         }},
        {1, 10, 11, nothing},
        {11, 11, 12,
         [](SchemaUpgrader& u) {
             u.createTable("Doc_RelationShips");
             if (!u.IndexExists("Doc_RelationShips", "Doc_RelationShips_K0")) {
                 const auto gen = schema::SchemaInstaller::generatorFor(u.conn_);
                 u.conn_.execute("CREATE UNIQUE INDEX " + gen.name("Doc_RelationShips_K0") +
                                 " ON " + gen.name("Doc_RelationShips") + " (" +
                                 gen.name("Doc_id") + ", " + gen.name("Rel_Doc_ID") + ")");
             }
         }},
        {12, 12, 13,
         [](SchemaUpgrader& u) {
             u.addColumn("Folders", "Folder_Code");
             u.conn_.execute("UPDATE Folders SET Folder_Code = '0' WHERE Parent_ID = 0");
             u.RebuildFolderCodes(0);
         }},
        {13, 13, 14,
         [](SchemaUpgrader& u) {
             // Doc_name grows to its current length; the table is rebuilt with its rows.
             if (u.ColumnExists("Doc_Store", "Doc_name"))
                 u.conformTable("Doc_Store");
         }},
        {14, 14, 15, nothing},
        {15, 15, 16, nothing},
        {16, 16, 17, nothing},
        {17, 17, 18, nothing},
        {18, 18, 19, backupSettings},
        {19, 19, 20,
         [](SchemaUpgrader& u) {
             u.addColumn("Doc_Store", "Parent_Class_ID", "0");
             u.addColumn("Folders", "Class_id", "0");
             u.addColumn("QuarrimelInfo", "Folder_ID", "0");
             u.addColumn("Keywords", "Folder_ID", "0");
             u.addColumn("ClassFields", "Allow_Inhirit", "0");
             backupSettings(u);
         }},
        {20, 20, 21,
         [](SchemaUpgrader& u) {
             u.redefineUniqueIndex("QuarrimelInfo", "QuarrimelInfo_K0",
                                   {"Doc_id", "Folder_ID", "Field_id"});
             u.redefineUniqueIndex("Keywords", "Keywords_K0", {"Keyword", "Folder_ID", "Doc_id"});
         }},
        {21, 21, 22,
         [](SchemaUpgrader& u) {
             u.conn_.execute("UPDATE Folders SET Folder_Code = '0 . 1' WHERE Parent_ID = 0");
             u.RebuildFolderCodes(0);
         }},
        {22, 22, 23, nothing},
        {23, 23, 24, nothing},
        {24, 32, 33, nothing},
        {33, 33, 34,
         [](SchemaUpgrader& u) {
             u.addColumn("secUsers", "Dept_ID", "0");
             u.addColumn("secUsers", "Emp_Id", "0");
             u.addColumn("QuarrimelInfo", "Emp_ID", "0");
             u.addColumn("QuarrimelInfo", "Dept_ID", "0");
             for (const char* t : {"department", "Employees", "Groups", "Treat_type",
                                   "Treat_Entity", "Treat_priority_level", "Treat_File_OF_Saved",
                                   "Treat_Direction", "Treat_Source_type", "Doc_TreatmentStore"})
                 u.createTable(t);
             for (const char* t : {"Doc_Store", "QuarrimelInfo", "Doc_Assignent", "Keywords"})
                 u.conformTable(t);
             u.addColumn("secUsers", "wFeatures");
             for (const char* t : {"Doc_Ver", "DocumentTransitionHistory", "WorkflowInbox",
                                   "WorkflowProcessInstance"})
                 u.addColumn(t, "Treatment_id", "0");
             for (const char* t : {"DocumentTransitionHistory", "WorkflowProcessInstance",
                                   "WorkflowInbox", "Doc_Assignent", "Doc_Ver", "Doc_Store"}) {
                 u.addColumn(t, "Dept_id", "0");
                 u.addColumn(t, "Emp_id", "0");
             }
             u.createTable("Treatment_RelationShips");
         }},
        {34, 34, 35,
         [](SchemaUpgrader& u) {
             if (!u.ColumnExists("Doc_TreatmentStore", "Treatment_id_") &&
                 u.addColumn("Doc_TreatmentStore", "Treatment_id_", "0"))
                 u.conn_.execute("UPDATE Doc_TreatmentStore SET Treatment_id_ = Treatment_id");
         }},
        {35, 35, 36,
         [](SchemaUpgrader& u) {
             if (!u.ColumnExists("SecFolderDoc", "Treat_Perm") &&
                 u.addColumn("SecFolderDoc", "Treat_Perm", "4095"))
                 u.conn_.execute("UPDATE SecFolderDoc SET Treat_Perm = Doc_perm");
             if (!u.ColumnExists("SecFolderDoc", "Treatment_id") &&
                 u.addColumn("SecFolderDoc", "Treatment_id", "0"))
                 u.conn_.execute("UPDATE SecFolderDoc SET Treatment_id = 0");
             if (!u.ColumnExists("secUsers", "Treat_Perm") &&
                 u.addColumn("secUsers", "Treat_Perm", "4095"))
                 u.conn_.execute("UPDATE secUsers SET Treat_Perm = Doc_perm");
         }},
        {36, 36, 37,
         [](SchemaUpgrader& u) {
             u.createTable("RelationShips_Type");
             if (!u.ColumnExists("Treatment_RelationShips", "Rel_id") &&
                 u.addColumn("Treatment_RelationShips", "Rel_id", "1"))
                 u.conn_.execute("UPDATE Treatment_RelationShips SET Rel_id = 1");
             u.addColumn("Treatment_RelationShips", "Rel_Name");
             u.addColumn("Treatment_RelationShips", "Rel_Remark");
         }},
        {37, 37, 38,
         [](SchemaUpgrader& u) {
             for (const char* c : {"sate_Period_Days", "sate_Expire_Action_AssignToUser",
                                   "sate_Expire_Action_AssignToUserIDs",
                                   "sate_Expire_Action_SendNotify", "sate_Expire_Action_Notify_ID"})
                 u.addColumn("workflowStates", c);
             if (!u.ColumnExists("workflowStates", "State_ID") &&
                 u.addColumn("workflowStates", "State_ID"))
                 u.conn_.execute("UPDATE workflowStates SET State_ID = StateID");
         }},
        {38, 38, 39, [](SchemaUpgrader& u) { u.addColumn("WorkflowInbox", "Message_Notify"); }},
        {39, 39, 40, nothing},
        {40, 40, 41, nothing},
        {41, 41, 42, nothing},
        {42, 42, 43, nothing},
        {43, 46, 47,
         [](SchemaUpgrader& u) {
             u.addColumn("Table_List", "TableSchemab");
             // Whatever table a database of this version lacks is made now, so that an
             // upgraded database has every table a new one has.
             for (const std::string& t : schema::SchemaInstaller::missingTables(u.conn_))
                 u.createTable(t);
             // The lookup indexes of columns earlier steps added; unique ones are left to the
             // steps that define them, since rows made before might not satisfy them.
             for (const schema::Table& t : description().tables())
                 for (const schema::Index& i : t.indexes)
                     if (!i.unique)
                         u.createIndex(t.name, i.name);
         }},
        {47, 47, 48,
         [](SchemaUpgrader& u) {
             u.createTable("Doc_Assignent_Users");
             u.createIndex("Doc_Store", "qx_Doc_Store_Assignment");
             fillAssignmentMembers(u.conn_);
         }},
        {48, 48, 49, [](SchemaUpgrader& u) { u.addColumn("Doc_Ver", "Doc_SHA256"); }},
        {49, 49, 50, [](SchemaUpgrader& u) { u.createIndex("Doc_Store", "qx_Doc_Store_FolderName"); }},
        {50, 50, 51, [](SchemaUpgrader& u) { u.createTable("KeyHighWater"); }},
        {51, 51, 52,
         [](SchemaUpgrader& u) {
             u.createTable("List_Names");
             u.createTable("Lists");
         }},
        {52, 52, 53,
         [](SchemaUpgrader& u) {
             // The document search's indexes: a custom value, and fragments of a name.
             u.createIndex("QuarrimelInfo", "qx_QuarrimelInfo_Value");
             if (!schema::hasSearchIndexes(u.conn_))
                 schema::createSearchIndexes(u.conn_, true);
         }},
        {53, 53, 54,
         [](SchemaUpgrader& u) {
             if (u.IndexExists("Doc_TreatmentStore", "Doc_TreatmentStore_UQ1"))
                 return;
             refuseDuplicateTreatmentIds(u.conn_);
             u.createIndex("Doc_TreatmentStore", "Doc_TreatmentStore_UQ1");
         }},
    };
    return list;
}
