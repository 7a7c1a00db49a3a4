#include "customdata/generic/GenericTable.h"

#include "domain/customdata/RowsetXml.h"
#include "domain/customdata/TTable_Operation.h"
#include "platform/db/Catalog.h"
#include "platform/db/Dataset.h"
#include "platform/db/Dialect.h"
#include "platform/db/Error.h"
#include "platform/db/ErrorText.h"
#include "platform/db/Field.h"
#include "platform/db/Transaction.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <ctime>

namespace db = platform::db;
using TO = TTable_Operation;

namespace generic {

namespace {

std::string trim(std::string s)
{
    const auto sp = [](unsigned char c) { return std::isspace(c) != 0; };
    while (!s.empty() && sp(static_cast<unsigned char>(s.back())))
        s.pop_back();
    std::size_t i = 0;
    while (i < s.size() && sp(static_cast<unsigned char>(s[i])))
        ++i;
    return s.substr(i);
}

bool sameName(const std::string& a, const std::string& b)
{
    return TO::CompareText(a, b);
}

bool fieldBool(db::Dataset& d, const char* name)
{
    const db::Field* f = d.findField(name);
    return f && !f->isNull() && f->value().toBool();
}

int fieldInt(db::Dataset& d, const char* name)
{
    const db::Field* f = d.findField(name);
    return f && !f->isNull() ? f->value().toInt() : 0;
}

// A design read from the table's columns: their types mapped to the designer's codes.
std::vector<GenField> fieldsFromColumns(db::Connection& conn, const std::string& table)
{
    std::vector<GenField> out;
    for (const db::ColumnDef& c : db::Catalog(conn).columns(table)) {
        GenField f;
        f.name = c.name;
        const std::string t = [&] {
            std::string s = c.declaredType;
            for (char& ch : s)
                ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
            return s;
        }();
        if (t.rfind("DATE", 0) == 0 && t.find("TIME") == std::string::npos)
            f.code = TO::ctDate;
        else if (t.rfind("TIME", 0) == 0 && t.find("STAMP") == std::string::npos)
            f.code = TO::ctTime;
        else
            switch (c.type) {
            case db::FieldType::Boolean:
                f.code = TO::ctLogical;
                break;
            case db::FieldType::SmallInt:
            case db::FieldType::Integer:
            case db::FieldType::LargeInt:
            case db::FieldType::Float:
            case db::FieldType::Currency:
                f.code = TO::ctNumber;
                break;
            case db::FieldType::AutoInc:
                f.code = TO::ctAutoInc;
                break;
            case db::FieldType::Blob:
                f.code = TO::ctImage;
                f.image = true;
                break;
            case db::FieldType::DateTime:
                f.code = TO::ctDate;
                break;
            default:
                f.code = TO::ctText;
                // A picture moved out to a file leaves its stored name in a column of this size.
                f.image = c.size == 2048;
            }
        if (f.code != TO::ctImage) {
            bool unique = false;
            if (!TO::CheckIf_FieldIs_Unique(conn, table, c.name, unique).empty())
                f.unique = unique;
        }
        f.required = !c.nullable && !c.primaryKey;
        out.push_back(f);
    }
    return out;
}

bool isDigits(const std::string& s)
{
    return !s.empty() && std::all_of(s.begin(), s.end(),
                                     [](unsigned char c) { return std::isdigit(c) != 0; });
}

bool validDate(int y, int m, int d)
{
    static const int days[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (y < 1 || y > 9999 || m < 1 || m > 12 || d < 1 || d > days[m - 1])
        return false;
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    return m != 2 || d <= 28 || leap;
}

// "yyyy-mm-dd", "yyyymmdd" or "dd/mm/yyyy" as "yyyy-mm-dd"; "" when not a date.
std::string dateText(const std::string& s)
{
    int y = 0, m = 0, d = 0;
    char tail = 0;
    if (isDigits(s) && s.size() == 8) {
        y = std::stoi(s.substr(0, 4));
        m = std::stoi(s.substr(4, 2));
        d = std::stoi(s.substr(6, 2));
    } else if (std::sscanf(s.c_str(), "%4d-%2d-%2d%c", &y, &m, &d, &tail) == 3) {
    } else if (std::sscanf(s.c_str(), "%2d/%2d/%4d%c", &d, &m, &y, &tail) == 3) {
    } else
        return {};
    if (!validDate(y, m, d))
        return {};
    char buf[40];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", y, m, d);
    return buf;
}

// "hh:mm", "hh:mm:ss" or "hhmm" as "hh:mm:ss"; "" when not a time.
std::string timeText(const std::string& s)
{
    int h = -1, m = -1, sec = 0;
    char tail = 0;
    if (isDigits(s) && s.size() <= 4) {
        const int v = std::stoi(s);
        h = v / 100;
        m = v % 100;
    } else if (std::sscanf(s.c_str(), "%2d:%2d:%2d%c", &h, &m, &sec, &tail) == 3) {
    } else if (std::sscanf(s.c_str(), "%2d:%2d%c", &h, &m, &tail) == 2) {
    } else
        return {};
    if (h < 0 || h > 23 || m < 0 || m > 59 || sec < 0 || sec > 59)
        return {};
    char buf[40];
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", h, m, sec);
    return buf;
}

bool isNumberCode(int code)
{
    return code == TO::ctNumber || code == TO::ctAutoInc || code == TO::ctAutoNumber;
}

bool blank(const db::Variant& v)
{
    return v.isNullOrEmpty() || (v.kind() == db::VariantKind::Text && trim(v.toString()).empty());
}

} // namespace

platform::UserError FieldMustHaveValue(const std::string& field)
{
    return {"يجب ادخال قيمة الحقل :" + field, "Field must have value  :" + field};
}

platform::UserError RowGone()
{
    return {"تم تغيير السجل أو حذفه من مستخدم آخر: أعد تحميل البيانات",
            "The row was changed or deleted by another user: reload the rows"};
}

platform::UserError KeyRepeated()
{
    return {"الحقل الرئيسى مكرر ", "Main Key value is repeated"};
}

std::vector<GenField> FieldsFromDesigner(db::Dataset& designer)
{
    struct Row {
        int order;
        GenField f;
    };
    std::vector<Row> rows;
    for (designer.first(); !designer.eof(); designer.next()) {
        GenField f;
        if (const db::Field* n = designer.findField("Field_name"); n && !n->isNull())
            f.name = trim(n->value().toString());
        if (f.name.empty())
            continue;
        f.code = fieldInt(designer, "Data_type");
        const db::Field* dup = designer.findField("Duplicate");
        f.unique = dup && !dup->isNull() && dup->value().toInt() == 0;
        const db::Field* an = designer.findField("AllowNull");
        f.required = an && !an->isNull() && !an->value().toBool();
        f.image = fieldBool(designer, "ISIMAge") || f.code == TO::ctImage;
        f.parent = fieldBool(designer, "IsParentF");
        f.listId = fieldInt(designer, "List_ID");
        rows.push_back({fieldInt(designer, "Design_order"), f});
    }
    std::stable_sort(rows.begin(), rows.end(),
                     [](const Row& a, const Row& b) { return a.order < b.order; });
    std::vector<GenField> out;
    for (Row& r : rows)
        out.push_back(std::move(r.f));
    return out;
}

std::vector<GenField> LoadFields(db::Connection& conn, const std::string& tableName,
                                 const std::string& designFile)
{
    if (!designFile.empty()) {
        try {
            db::Dataset d;
            rowsetxml::LoadFile(designFile, d);
            auto f = FieldsFromDesigner(d);
            if (!f.empty())
                return f;
        } catch (const std::exception&) {
            // an unreadable design falls back to the table's columns
        }
    }
    return LoadRegisteredFields(conn, tableName);
}

std::vector<GenField> LoadRegisteredFields(db::Connection& conn, const std::string& tableName)
{
    try {
        auto r = conn.query("SELECT TableSchemab FROM Table_List WHERE " +
                                conn.dialect().equalsIgnoringCase("Table_Name", "?"),
                            {tableName});
        if (r.rowCount() > 0 && !r.value(0, 0).isNullOrEmpty()) {
            const db::Blob b = r.value(0, 0).toBlob();
            db::Dataset d;
            rowsetxml::FromText(std::string_view(reinterpret_cast<const char*>(b.data()), b.size()), d);
            auto f = FieldsFromDesigner(d);
            if (!f.empty())
                return f;
        }
    } catch (const std::exception&) {
        // an unreadable design falls back to the table's columns
    }
    return fieldsFromColumns(conn, tableName);
}

std::vector<std::string> ShownColumns(const std::string& setting)
{
    const std::string s = trim(setting);
    std::vector<std::string> out;
    if (s.empty() || s == "*" || s == "-1")
        return out;
    std::string cur;
    for (char c : s + "|") {
        if (c == '|' || c == ',') {
            if (!trim(cur).empty())
                out.push_back(trim(cur));
            cur.clear();
        } else
            cur += c;
    }
    return out;
}

bool FieldRightToLeft(const std::string& name, bool arabicSession)
{
    if (name.size() >= 2 && name[1] == '_') {
        if (name[0] == 'A' || name[0] == 'a')
            return true;
        if (name[0] == 'E' || name[0] == 'e')
            return false;
    }
    return arabicSession;
}

std::vector<Place> Layout(const std::vector<GenField>& fields,
                          const std::vector<std::string>& shown, bool rtl, int width)
{
    static const int ltrL[] = {5, 370, 695}, ltrK[] = {130, 500, 820};
    static const int rtlL[] = {140, 485, 745}, rtlK[] = {270, 620, 870};
    std::vector<Place> out;
    int next[3] = {0, 0, 0};
    int column = 0;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const GenField& f = fields[i];
        if (!shown.empty() && std::find(shown.begin(), shown.end(), f.name) == shown.end())
            continue;
        Place p;
        p.field = static_cast<int>(i);
        p.column = column;
        p.row = next[column];
        p.top = p.row == 0 ? 5 : p.row * kRowHeight;
        p.labelLeft = rtl ? width - rtlL[column] : ltrL[column];
        p.editorLeft = rtl ? width - rtlK[column] : ltrK[column];
        next[column] += f.image ? kImageRows : 1;
        column = (column + 1) % 3;
        out.push_back(p);
    }
    return out;
}

const std::vector<std::string>& Operators()
{
    static const std::vector<std::string> ops = {"Like", "=", "<", ">", "<=", ">=", "<>"};
    return ops;
}

GenericTable::GenericTable(db::Connection& conn, std::string tableName,
                           std::vector<GenField> fields)
    : conn_(conn), name_(trim(std::move(tableName))), fields_(std::move(fields))
{
    TO::CheckName(name_, true);
    const auto table = db::Catalog(conn_).findTable(name_);
    if (!table)
        throw platform::UserError("الجدول " + name_ + " غير موجود",
                                  "The table " + name_ + " does not exist");
    name_ = *table;
    for (const db::ColumnDef& c : db::Catalog(conn_).columns(name_))
        columns_.push_back(c.name);
    // Only fields the table has are worked on; every name is checked before it is quoted.
    std::erase_if(fields_, [this](const GenField& f) { return !hasColumn(f.name); });
    for (GenField& f : fields_) {
        TO::CheckName(f.name, false);
        if (f.image) {
            const auto c = db::Catalog(conn_).findColumn(name_, f.name);
            f.pictureFile = c && c->type != db::FieldType::Blob;
        }
    }
    if (hasColumn("AutoNo")) {
        // Unquoted, so that the grid reads it under its own name (a checked identifier).
        for (const std::string& c : columns_)
            if (sameName(c, "AutoNo"))
                keyExpr_ = keyName_ = c;
    } else if (conn_.engine() == db::Engine::SQLite) {
        keyExpr_ = keyName_ = "rowid";
    } else {
        keyExpr_ = "CAST(ctid AS TEXT)";
        keyName_ = "rk";
    }
}

const GenField* GenericTable::field(const std::string& name) const
{
    for (const GenField& f : fields_)
        if (sameName(f.name, name))
            return &f;
    return nullptr;
}

bool GenericTable::hasColumn(const std::string& name) const
{
    return std::any_of(columns_.begin(), columns_.end(),
                       [&](const std::string& c) { return sameName(c, name); });
}

std::string GenericTable::quoted(const std::string& column) const
{
    for (const std::string& c : columns_)
        if (sameName(c, column))
            return db::quoteExact(c);
    throw platform::UserError("الحقل " + column + " غير موجود في الجدول",
                              "The field " + column + " is not in the table");
}

std::string GenericTable::quotedTable() const
{
    return db::quoteExact(name_);
}

std::string GenericTable::gridFrom() const
{
    if (keyName_ == "rk")
        return "(SELECT " + keyExpr_ + " AS rk, * FROM " + quotedTable() + ") q";
    return quotedTable();
}

std::string GenericTable::gridColumns() const
{
    std::string cols = keyName_;
    for (const GenField& f : fields_)
        if (!f.image && !sameName(f.name, keyName_))
            cols += ", " + quoted(f.name) + " AS " + db::quoteExact(f.name);
    return cols;
}

std::string GenericTable::keyWhere() const
{
    return keyExpr_ + " = ?";
}

std::string GenericTable::placeholder(const GenField& f) const
{
    // Dates and times are bound as ISO text: PostgreSQL is told their type, SQLite keeps them
    // as text, which orders the same way.
    if (conn_.engine() == db::Engine::PostgreSQL) {
        if (f.code == TO::ctDate)
            return "CAST(? AS DATE)";
        if (f.code == TO::ctTime)
            return "CAST(? AS TIME)";
    }
    return "?";
}

db::Variant GenericTable::keyParam(const db::Variant& key) const
{
    if (keyName_ == "rk")
        return db::Variant(key.toString());
    return db::Variant(key.toInt64());
}

db::Variant GenericTable::Typed(const GenField& f, const std::string& text) const
{
    const std::string v = trim(text);
    if (v.empty())
        return db::Variant::null();
    const auto refuse = [&](const char* ar, const char* en) {
        throw platform::UserError("القيمة '" + v + "' ليست " + ar + " للحقل " + f.name,
                                  "'" + v + "' is not " + en + " for the field " + f.name);
    };
    if (isNumberCode(f.code)) {
        std::size_t used = 0;
        try {
            if (v.find_first_of(".eE") == std::string::npos) {
                const long long n = std::stoll(v, &used);
                if (used == v.size())
                    return db::Variant(static_cast<std::int64_t>(n));
            } else {
                const double d = std::stod(v, &used);
                if (used == v.size())
                    return db::Variant(d);
            }
        } catch (const std::exception&) {
        }
        refuse("رقماً", "a number");
    }
    if (f.code == TO::ctDate) {
        const std::string d = dateText(v);
        if (d.empty())
            refuse("تاريخاً صحيحاً", "a date (yyyy-mm-dd)");
        return db::Variant(d);
    }
    if (f.code == TO::ctTime) {
        const std::string t = timeText(v);
        if (t.empty())
            refuse("وقتاً صحيحاً", "a time (hh:mm)");
        return db::Variant(t);
    }
    if (f.code == TO::ctLogical) {
        std::string l = v;
        for (char& c : l)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (l == "true" || l == "1" || l == "yes" || v == "نعم")
            return db::Variant(true);
        if (l == "false" || l == "0" || l == "no" || v == "لا")
            return db::Variant(false);
        refuse("صح أو خطأ", "True or False");
    }
    if (f.image)
        refuse("نصاً", "a text value");
    return db::Variant(v);
}

void GenericTable::Where(const std::vector<Criterion>& criteria, std::string& where,
                         db::Params& params) const
{
    where.clear();
    params.clear();
    for (const Criterion& c : criteria) {
        const GenField* f = field(c.field);
        if (!f)
            throw platform::UserError("الحقل " + c.field + " غير موجود في الجدول",
                                      "The field " + c.field + " is not in the table");
        const auto& ops = Operators();
        if (std::find(ops.begin(), ops.end(), c.op) == ops.end() || f->image)
            throw platform::UserError("فضلا اختر المعامل الصحيح", "Please serlect correct operator.");
        std::string cond;
        if (c.op == "Like") {
            // Like is a text comparison; a number, date, time or logical field is compared
            // with the other operators.
            if (f->code != TO::ctText && f->code != TO::ctList)
                throw platform::UserError("فضلا اختر المعامل الصحيح",
                                          "Please serlect correct operator.");
            std::string pattern = "%" + trim(c.value) + "%";
            std::replace(pattern.begin(), pattern.end(), '*', '%');
            cond = "(" + quoted(f->name) + " LIKE ?)";
            params.emplace_back(pattern);
        } else {
            const db::Variant v = Typed(*f, c.value);
            if (v.isNull())
                throw platform::UserError("أدخل قيمة للبحث في الحقل " + f->name,
                                          "Enter a value to search the field " + f->name);
            if (f->code == TO::ctLogical && c.op != "=" && c.op != "<>")
                throw platform::UserError("فضلا اختر المعامل الصحيح",
                                          "Please serlect correct operator.");
            // Dates and times are bound as text; the cast makes PostgreSQL compare them as such.
            const std::string param = placeholder(*f);
            cond = "(" + quoted(f->name) + " " + c.op + " " + param + ")";
            params.push_back(v);
        }
        where += (where.empty() ? "" : " AND ") + cond;
    }
}

Values GenericTable::NewRowDefaults(int userId)
{
    Values v;
    if (hasColumn("User_Id"))
        v["User_Id"] = db::Variant(userId);
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    char today[16];
    std::strftime(today, sizeof today, "%Y-%m-%d", &tm);
    for (const GenField& f : fields_) {
        if (f.code == TO::ctDate)
            v[f.name] = db::Variant(std::string(today));
        else if (f.code == TO::ctTime)
            v[f.name] = db::Variant(std::string("00:00:00"));
    }
    if (hasColumn("AutoNo")) {
        const db::Variant m =
            conn_.scalar("SELECT MAX(" + quoted("AutoNo") + ") FROM " + quotedTable());
        v["AutoNo"] = db::Variant(static_cast<std::int64_t>(m.isNullOrEmpty() ? 1 : m.toInt64() + 1));
    }
    return v;
}

void GenericTable::checkRow(const Values& values, const db::Variant& key)
{
    for (const GenField& f : fields_) {
        if (!f.required)
            continue;
        const auto it = values.find(f.name);
        if (it == values.end() || blank(it->second))
            throw FieldMustHaveValue(f.name);
    }
    for (const GenField& f : fields_) {
        if (!f.unique)
            continue;
        const auto it = values.find(f.name);
        if (it == values.end() || it->second.isNullOrEmpty())
            continue;
        std::string sql = "SELECT COUNT(*) FROM " + quotedTable() + " WHERE " + quoted(f.name) +
                          " = " + placeholder(f);
        db::Params p{it->second};
        if (!key.isNullOrEmpty()) {
            sql += " AND " + keyExpr_ + " <> ?";
            p.push_back(keyParam(key));
        }
        if (conn_.scalar(sql, p).toInt64() > 0)
            throw KeyRepeated();
    }
}

db::Variant GenericTable::Save(const Values& values, const db::Variant& key)
{
    Values row = values;
    try {
        db::Transaction tx(conn_, db::TransactionMode::Immediate);
        db::Variant result = key;
        if (key.isNullOrEmpty()) {
            if (hasColumn("AutoNo")) {
                conn_.dialect().lockKey(conn_, name_, "AutoNo");
                auto it = row.find("AutoNo");
                if (it == row.end() || it->second.isNullOrEmpty() ||
                    conn_.scalar("SELECT COUNT(*) FROM " + quotedTable() + " WHERE " +
                                     quoted("AutoNo") + " = ?",
                                 {it->second})
                            .toInt64() > 0) {
                    const db::Variant m = conn_.scalar("SELECT MAX(" + quoted("AutoNo") +
                                                       ") FROM " + quotedTable());
                    row["AutoNo"] = db::Variant(
                        static_cast<std::int64_t>(m.isNullOrEmpty() ? 1 : m.toInt64() + 1));
                }
            }
            checkRow(row, {});
            std::string cols, marks;
            db::Params p;
            for (const auto& [name, value] : row) {
                if (!hasColumn(name))
                    continue;
                if (!field(name) && !sameName(name, "AutoNo") && !sameName(name, "User_Id"))
                    continue;
                cols += (cols.empty() ? "" : ", ") + quoted(name);
                marks += marks.empty() ? "?" : ", ?";
                p.push_back(value);
            }
            if (cols.empty())
                throw platform::UserError("لا توجد بيانات للحفظ", "There is nothing to save");
            conn_.execute("INSERT INTO " + quotedTable() + " (" + cols + ") VALUES (" + marks + ")",
                          p);
            if (hasColumn("AutoNo"))
                result = row["AutoNo"];
            else
                result = conn_.scalar("SELECT MAX(" + keyExpr_ + ") FROM " + quotedTable());
        } else {
            checkRow(row, key);
            std::string sets;
            db::Params p;
            for (const auto& [name, value] : row) {
                if (!field(name) || sameName(name, keyName_))
                    continue;
                sets += (sets.empty() ? "" : ", ") + quoted(name) + " = ?";
                p.push_back(value);
            }
            if (!sets.empty()) {
                p.push_back(keyParam(key));
                if (conn_.execute("UPDATE " + quotedTable() + " SET " + sets + " WHERE " +
                                      keyWhere(),
                                  p) == 0)
                    throw RowGone();
            }
        }
        tx.commit();
        return result;
    } catch (const db::Error& e) {
        if (e.kind() == db::ErrorKind::UniqueViolation)
            throw KeyRepeated();
        throw;
    }
}

void GenericTable::Delete(const db::Variant& key)
{
    db::Transaction tx(conn_);
    if (conn_.execute("DELETE FROM " + quotedTable() + " WHERE " + keyWhere(), {keyParam(key)}) == 0)
        throw RowGone();
    tx.commit();
}

Values GenericTable::Read(const db::Variant& key)
{
    Values out;
    std::string cols = keyExpr_ + " AS " + keyName_;
    for (const GenField& f : fields_)
        cols += ", " + quoted(f.name);
    const db::QueryResult r = conn_.query(
        "SELECT " + cols + " FROM " + quotedTable() + " WHERE " + keyWhere(), {keyParam(key)});
    if (r.rowCount() == 0)
        return out;
    out[keyName_] = r.value(0, 0);
    for (std::size_t i = 0; i < fields_.size(); ++i)
        out[fields_[i].name] = r.value(0, static_cast<int>(i + 1));
    return out;
}

db::Variant GenericTable::Picture(const db::Variant& key, const std::string& fieldName)
{
    const GenField* f = field(fieldName);
    if (!f || !f->image)
        throw platform::UserError("الحقل " + fieldName + " ليس صورة",
                                  "The field " + fieldName + " is not a picture");
    const db::QueryResult r = conn_.query("SELECT " + quoted(f->name) + " FROM " + quotedTable() +
                                              " WHERE " + keyWhere(),
                                          {keyParam(key)});
    return r.rowCount() == 0 ? db::Variant::null() : r.value(0, 0);
}

void GenericTable::SetPicture(const db::Variant& key, const std::string& fieldName,
                              const db::Variant& value)
{
    const GenField* f = field(fieldName);
    if (!f || !f->image)
        throw platform::UserError("الحقل " + fieldName + " ليس صورة",
                                  "The field " + fieldName + " is not a picture");
    db::Transaction tx(conn_);
    if (conn_.execute("UPDATE " + quotedTable() + " SET " + quoted(f->name) + " = ? WHERE " +
                          keyWhere(),
                      {value, keyParam(key)}) == 0)
        throw RowGone();
    tx.commit();
}

void GenericTable::BulkUpdate(const std::string& fieldName, const std::string& text,
                              const std::vector<db::Variant>& keys)
{
    const GenField* f = field(fieldName);
    if (!f || f->image)
        throw platform::UserError("اختر حقلاً للتعديل", "Choose a field to update");
    const db::Variant value = Typed(*f, text);
    if (f->required && value.isNull())
        throw FieldMustHaveValue(f->name);
    db::Transaction tx(conn_, db::TransactionMode::Immediate);
    const std::string sql =
        "UPDATE " + quotedTable() + " SET " + quoted(f->name) + " = ? WHERE " + keyWhere();
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const auto rowText = [&](const platform::UserError& why) {
            const std::string n = std::to_string(i + 1), k = keys[i].toString();
            return platform::UserError("لم يتم تعديل أي سجل: السجل " + n + " (" + k + "): " +
                                           why.arabic(),
                                       "No row was changed: row " + n + " (" + k + "): " +
                                           why.english());
        };
        try {
            // Rows already changed in this transaction count too.
            if (f->unique && !value.isNull() &&
                conn_.scalar("SELECT COUNT(*) FROM " + quotedTable() + " WHERE " +
                                 quoted(f->name) + " = " + placeholder(*f) + " AND " +
                                 keyExpr_ + " <> ?",
                             {value, keyParam(keys[i])})
                        .toInt64() > 0)
                throw KeyRepeated();
            if (conn_.execute(sql, {value, keyParam(keys[i])}) == 0)
                throw RowGone();
        } catch (const platform::UserError& e) {
            throw rowText(e);
        } catch (const db::Error& e) {
            if (e.kind() == db::ErrorKind::UniqueViolation)
                throw rowText(KeyRepeated());
            throw rowText(platform::UserError(db::userText(e, true), db::userText(e, false)));
        }
    }
    tx.commit();
}

} // namespace generic
