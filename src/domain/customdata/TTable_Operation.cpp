#include "domain/customdata/TTable_Operation.h"
#include "library/LibUtils.h"

#include "domain/customdata/RowsetXml.h"
#include "platform/db/Catalog.h"
#include "platform/db/Connection.h"
#include "platform/db/Dataset.h"
#include "platform/db/Dialect.h"
#include "platform/db/Error.h"
#include "platform/db/Field.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <set>
#include <utility>

using platform::db::Catalog;
using platform::db::ColumnDef;
using platform::db::Connection;
using platform::db::Dataset;
using platform::db::Dialect;
using platform::db::FieldDef;
using platform::db::FieldType;
using platform::db::Params;
using platform::db::quoteExact;
using platform::db::Variant;

namespace {

std::string upper(std::string s)
{
    for (char& c : s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

std::string lower(std::string s)
{
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

bool sameName(const std::string& a, const std::string& b)
{
    return lower(a) == lower(b);
}

std::vector<std::string> splitBars(const std::string& text)
{
    std::vector<std::string> out;
    std::size_t pos = 0;
    while (pos <= text.size()) {
        const auto bar = text.find('|', pos);
        const std::string piece =
            Trim(text.substr(pos, bar == std::string::npos ? std::string::npos : bar - pos));
        if (!piece.empty())
            out.push_back(piece);
        if (bar == std::string::npos)
            break;
        pos = bar + 1;
    }
    return out;
}

// The value of a named field in row pos; Null when the dataset has no such field.
Variant at(const Dataset& ds, int pos, const char* name)
{
    const auto* f = ds.findField(name);
    return f ? ds.valueAt(pos, f->index()) : Variant::null();
}

int intAt(const Dataset& ds, int pos, const char* name)
{
    const Variant v = at(ds, pos, name);
    if (v.isNullOrEmpty())
        return 0;
    try {
        return v.toInt();
    } catch (const platform::db::ConversionError&) {
        return 0; // a design row's number that is no number counts as unset
    }
}

bool boolAt(const Dataset& ds, int pos, const char* name)
{
    const Variant v = at(ds, pos, name);
    return !v.isNullOrEmpty() && v.toBool();
}

struct CodeType {
    int code; // the designer's type code
    int ado;
    int length; // -1: the designer's FSize, 400 when empty
};

constexpr CodeType codeTypes[] = {
    {TTable_Operation::ctText, 200, -1},     {TTable_Operation::ctNumber, 3, 0},
    {TTable_Operation::ctDate, 7, 0},        {TTable_Operation::ctTime, 134, 0},
    {TTable_Operation::ctLogical, 11, 0},    {TTable_Operation::ctAutoInc, 140, 0},
    {TTable_Operation::ctImage, 128, 0},     {TTable_Operation::ctAutoNumber, 6, 15},
    {TTable_Operation::ctList, 200, 1024},
};

// The column type of a designer's type code; null for a code of no type.
const CodeType* codeType(int code)
{
    for (const CodeType& t : codeTypes)
        if (t.code == code)
            return &t;
    return nullptr;
}

bool isTextName(const std::string& n)
{
    return n == "WChar" || n == "Char" || n == "VarChar" || n == "LongVarChar" || n == "VarWChar";
}

bool isTimeDecl(const std::string& declared)
{
    const std::string d = lower(declared);
    return d.rfind("time", 0) == 0 && d.rfind("timestamp", 0) != 0;
}

// The column type of a type name that is neither text, nor a date, nor a time; null for a
// name the tables have no column for.
std::optional<FieldType> plainType(const std::string& n)
{
    if (n == "Boolean")
        return FieldType::Boolean;
    if (n == "Integer")
        return FieldType::Integer;
    if (n == "SmallInt")
        return FieldType::SmallInt;
    if (n == "MONEY" || n == "numeric")
        return FieldType::Currency;
    if (n == "varbinary(max)")
        return FieldType::Blob;
    if (n == "AutoInc")
        return FieldType::AutoInc;
    return std::nullopt;
}

// Whether the live column already has the type the schema row asks for.
bool sameType(const ColumnDef& c, int ado, int length)
{
    const std::string n = TTable_Operation::GetFieldDataType(ado);
    if (isTextName(n)) {
        if (c.type == FieldType::Memo)
            return length <= 0;
        return (c.type == FieldType::String || c.type == FieldType::FixedChar) &&
               c.size == std::max(length, 0);
    }
    if (n == "Date")
        return lower(c.declaredType) == "date";
    if (n == "Time")
        return isTimeDecl(c.declaredType);
    if (n == "Integer") // a wider integer column holds the same numbers
        return c.type == FieldType::Integer || c.type == FieldType::LargeInt;
    const auto t = plainType(n);
    return t && c.type == *t;
}

// Makes db an empty, open dataset of these fields.
void layout(Dataset& db, std::initializer_list<FieldDef> fields)
{
    if (db.active())
        db.close();
    db.clearFieldDefs();
    for (const FieldDef& d : fields)
        db.addFieldDef(d);
    db.createDataSet();
}

void schemaLayout(Dataset& db)
{
    layout(db, {
             FieldDef{"Field_id", FieldType::Integer},
             FieldDef{"DOMAIN_NAME", FieldType::String, 60},
             FieldDef{"COLUMN_NAME", FieldType::String, 63},
             FieldDef{"DATA_TYPE", FieldType::String, 30},
             FieldDef{"CHARACTER_MAXIMUM_LENGTH", FieldType::Integer},
             FieldDef{"NUMERIC_PRECISION", FieldType::Integer},
             FieldDef{"NUMERIC_SCALE", FieldType::SmallInt},
             FieldDef{"IsImage", FieldType::Boolean},
             FieldDef{"ISUnique", FieldType::Boolean},
             FieldDef{"ISList", FieldType::Boolean},
             FieldDef{"List_ID", FieldType::SmallInt},
             FieldDef{"IsParentF", FieldType::Boolean},
         });
}

void designerLayout(Dataset& db)
{
    layout(db, {
             FieldDef{"Field_id", FieldType::Integer},
             FieldDef{"Data_type", FieldType::SmallInt},
             FieldDef{"Duplicate", FieldType::SmallInt},
             FieldDef{"ISDublicate", FieldType::Boolean},
             FieldDef{"Field_name", FieldType::String},
             FieldDef{"DataType", FieldType::String},
             FieldDef{"FSize", FieldType::Integer},
             FieldDef{"ISIMAge", FieldType::Boolean},
             FieldDef{"Design_order", FieldType::Integer},
             FieldDef{"AllowNull", FieldType::Boolean},
             FieldDef{"ISList", FieldType::Boolean},
             FieldDef{"List_ID", FieldType::SmallInt},
             FieldDef{"ListName", FieldType::String},
             FieldDef{"IsParentF", FieldType::Boolean},
         });
}

// Index names are one namespace per database (per schema on PostgreSQL), and "A_B"+"C" must
// not meet "A"+"B_C": the name is a digest of the lower-cased pair, short and ASCII.
std::string indexName(const std::string& table, const std::string& column)
{
    std::uint64_t h = 14695981039346656037ull; // FNV-1a
    for (const std::string& part : {lower(table), std::string(1, '\x1f'), lower(column)})
        for (unsigned char c : part) {
            h ^= c;
            h *= 1099511628211ull;
        }
    char buf[32];
    std::snprintf(buf, sizeof buf, "UX_%016llx", static_cast<unsigned long long>(h));
    return buf;
}

// Words either engine reserves (or reads as syntax) in a column or table position.
bool reservedWord(const std::string& name)
{
    static const std::set<std::string> words = {
        "abort", "action", "add", "all", "alter", "analyze", "and", "any", "array", "as", "asc",
        "asymmetric", "authorization", "begin", "between", "binary", "both", "by", "case",
        "cast", "check", "collate", "column", "commit", "constraint", "create", "cross",
        "current", "current_date", "current_time", "current_timestamp", "current_user",
        "database", "default", "deferrable", "delete", "desc", "distinct", "do", "drop", "each",
        "else", "end", "escape", "except", "exists", "false", "fetch", "for", "foreign", "from",
        "full", "glob", "grant", "group", "having", "if", "ilike", "in", "index", "initially",
        "inner", "insert", "intersect", "into", "is", "isnull", "join", "key", "lateral",
        "leading", "left", "like", "limit", "localtime", "localtimestamp", "match", "natural",
        "not", "notnull", "null", "of", "offset", "on", "only", "or", "order", "outer",
        "over", "overlaps", "placing", "pragma", "primary", "references", "regexp", "reindex",
        "rename", "replace", "returning", "right", "rollback", "row", "rowid", "select",
        "session_user", "set", "similar", "some", "symmetric", "table", "then", "to",
        "trailing", "transaction", "trigger", "true", "union", "unique", "update", "user",
        "using", "vacuum", "values", "variadic", "verbose", "view", "when", "where", "window",
        "with"};
    return words.count(lower(name)) > 0;
}

std::size_t characters(const std::string& s)
{
    return static_cast<std::size_t>(std::count_if(s.begin(), s.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

std::tm today()
{
    const std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    return tm;
}

std::string todayIso()
{
    const std::tm tm = today();
    char buf[40];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
    return buf;
}

int todayNumber()
{
    const std::tm tm = today();
    return (tm.tm_year + 1900) * 10000 + (tm.tm_mon + 1) * 100 + tm.tm_mday;
}

[[noreturn]] void noDataType(const std::string& field)
{
    throw TTableOperationError("اختر نوع البيانات للحقل " + field,
                               "Choose the data type of the field " + field);
}

// The catalog's name of an existing table.
std::string existingTable(Catalog& cat, const std::string& name)
{
    const auto table = cat.findTable(name);
    if (!table)
        throw TTableOperationError("الجدول " + name + " غير موجود",
                                   "The table " + name + " does not exist");
    return *table;
}

// The unique index of one column; named after the designer's table name, made on table.
std::string uniqueIndexSql(const Dialect& d, const std::string& tbName, const std::string& table,
                           const std::string& column)
{
    return "CREATE UNIQUE INDEX " + d.quoteIdentifier(indexName(tbName, column)) + " ON " +
           d.quoteIdentifier(table) + " (" + d.quoteIdentifier(column) + ")";
}

} // namespace

TTable_Operation::TTable_Operation(std::filesystem::path tempFolder)
    : TbSchema(std::make_unique<Dataset>()), tempFolder_(std::move(tempFolder))
{
    schemaLayout(*TbSchema);
}

TTable_Operation::~TTable_Operation() = default;

std::string TTable_Operation::GenFilename(const std::string& ext, bool fullPath) const
{
    static thread_local std::mt19937_64 rng{std::random_device{}()};
    unsigned char bytes[16];
    for (int i = 0; i < 16; i += 8) {
        const auto r = rng();
        for (int j = 0; j < 8; ++j)
            bytes[i + j] = static_cast<unsigned char>(r >> (8 * j));
    }
    bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0f) | 0x40);
    bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3f) | 0x80);
    static const char* hex = "0123456789ABCDEF";
    std::string digits;
    for (unsigned char b : bytes) {
        digits += hex[b >> 4];
        digits += hex[b & 15];
    }
    if (!fullPath)
        return digits;
    std::filesystem::create_directories(tempFolder_);
    return (tempFolder_ / (digits + ext)).string();
}

std::string TTable_Operation::GetFieldDataType(int t)
{
    static constexpr std::pair<int, const char*> names[] = {
        {0, "Empty"}, {2, "SmallInt"}, {3, "Integer"}, {4, "Single"}, {5, "numeric"}, {6, "MONEY"},
        {7, "Date"}, {8, "BSTR"}, {9, "IDispatch"}, {10, "Error"}, {11, "Boolean"},
        {12, "Variant"}, {13, "IUnknown"}, {14, "Decimal"}, {16, "TinyInt"}, {17, "numeric"},
        {18, "UnsignedSmallInt"}, {19, "UnsignedInt"}, {20, "BigInt"}, {21, "UnsignedBigInt"},
        {64, "FileTime"}, {72, "GUID"}, {128, "varbinary(max)"}, {129, "Char"}, {130, "WChar"},
        {131, "Numeric"}, {132, "UserDefined"}, {133, "Date"}, {134, "Time"}, {135, "Time"},
        {136, "Chapter"}, {137, "DBFileTime"}, {138, "PropVariant"}, {139, "VarNumeric"},
        {140, "AutoInc"}, {200, "VarChar"}, {201, "LongVarChar"}, {202, "VarWChar"},
        {203, "LongVarWChar"}, {204, "varbinary(max)"}, {205, "varbinary(max)"},
    };
    for (const auto& [code, name] : names)
        if (code == t)
            return name;
    return "<Unknown>";
}

bool TTable_Operation::CompareText(const std::string& a, const std::string& b)
{
    return upper(Trim(a)) == upper(Trim(b));
}

void TTable_Operation::CreateExtDBasSchemaDataSet(Dataset& db)
{
    schemaLayout(db);
}

void TTable_Operation::CreateExtDBForSchema(Dataset& db)
{
    designerLayout(db);
}

bool TTable_Operation::IsMainColumn(const std::string& name)
{
    for (const char* m :
         {"AutoNo", "Card_Date", "Print_Card_Before_Expire", "Exp_date", "Print_count", "User_Id"})
        if (CompareText(name, m))
            return true;
    return false;
}

void TTable_Operation::CheckName(const std::string& name, bool isTable)
{
    if (Trim(name).empty())
        throw TTableOperationError(isTable ? "اسم الجدول فارغ" : "اسم الحقل فارغ",
                                   isTable ? "Table Name Is empty" : "A field name is empty");
    if (!Dialect::isSafeIdentifier(name) || characters(name) > kMaxNameLength)
        throw TTableOperationError(
            "الاسم '" + name +
                "' غير صالح: استخدم الحروف والأرقام والشرطة السفلية فقط، وابدأ بحرف، ولا تتجاوز " +
                std::to_string(kMaxNameLength) + " حرفاً",
            "'" + name + "' is not a valid name: use letters, digits and '_' only, beginning " +
                "with a letter, at most " + std::to_string(kMaxNameLength) + " characters");
    if (reservedWord(name))
        throw TTableOperationError("الاسم '" + name + "' كلمة محجوزة في قاعدة البيانات",
                                   "'" + name + "' is a word the database reserves");
}

std::string TTable_Operation::ColumnTypeOf(const Dialect& d, int ado, int length)
{
    const std::string n = GetFieldDataType(ado);
    if (isTextName(n))
        return d.typeName(FieldType::String, std::max(length, 0));
    if (n == "Date")
        return "DATE";
    if (n == "Time")
        return "TIME";
    if (const auto t = plainType(n))
        return d.typeName(*t);
    return {};
}

void TTable_Operation::GenerateSchemaDataSet(Dataset* db)
{
    Schema_FileName = GenFilename(".Xml", true);
    if (!db)
        return;
    ListFields.clear();
    ParentField.clear();
    std::set<std::string> seen;
    for (int pos = 0; pos < db->recordCount(); ++pos) {
        const std::string name = Trim(at(*db, pos, "Field_name").toString());
        CheckName(name, false);
        if (!seen.insert(lower(name)).second)
            throw TTableOperationError("اسم الحقل " + name + " مكرر",
                                       "The field name " + name + " is repeated");
        const int code = intAt(*db, pos, "Data_type");
        const CodeType* t = codeType(code);
        if (!t)
            noDataType(name);
        int length = t->length;
        if (length < 0) {
            // No size given: 400. A size of 0 is a text of any length (a reopened TEXT
            // column), which must not come back as a shorter VARCHAR.
            const Variant size = at(*db, pos, "FSize");
            length = size.isNullOrEmpty() ? 400 : std::max(size.toInt(), 0);
        }
        auto& s = *TbSchema;
        s.append();
        s["COLUMN_NAME"].setAsString(name);
        s["ISList"].setAsBoolean(false);
        s["List_ID"].setAsInteger(0);
        s["IsParentF"].setAsBoolean(false);
        s["DATA_TYPE"].setAsString(std::to_string(t->ado));
        s["CHARACTER_MAXIMUM_LENGTH"].setAsInteger(length);
        s["NUMERIC_SCALE"].setAsInteger(0);
        if (code == ctList) {
            const int listId = intAt(*db, pos, "List_ID");
            if (!ListFields.empty())
                ListFields += "|";
            ListFields += name + ";" + std::to_string(listId);
            s["ISList"].setAsBoolean(true);
            s["List_ID"].setAsInteger(listId);
            const bool parent = boolAt(*db, pos, "IsParentF");
            s["IsParentF"].setAsBoolean(parent);
            if (parent)
                ParentField = name;
        }
        s["Field_id"].setAsInteger(intAt(*db, pos, "Field_id"));
        s["IsImage"].setAsBoolean(boolAt(*db, pos, "ISIMAge"));
        const Variant dup = at(*db, pos, "Duplicate");
        s["ISUnique"].setAsBoolean(!dup.isNullOrEmpty() && dup.toInt() == 0);
        s.post();
    }
}

void TTable_Operation::GenerateSchemaDataSetFromXMLFile(const std::string& xmlFileName)
{
    Dataset db;
    rowsetxml::LoadFile(xmlFileName, db);
    GenerateSchemaDataSet(&db);
}

void TTable_Operation::SaveSchemaTO_Xml_File()
{
    Schema_FileName = GenFilename(".Xml", true);
    rowsetxml::SaveFile(*TbSchema, Schema_FileName);
}

std::string TTable_Operation::CheckIf_FieldIs_Unique(Connection& conn, const std::string& tableName,
                                                     const std::string& fieldName, bool& isUnique)
{
    isUnique = false;
    for (const auto& ix : Catalog(conn).indexes(tableName))
        if (ix.columns.size() == 1 && sameName(ix.columns[0], fieldName)) {
            isUnique = ix.unique || ix.primary;
            return ix.name;
        }
    return {};
}

TSchemaScript TTable_Operation::GenerateSChemaSQLText(const Dialect& d,
                                                      const std::string& tbName) const
{
    CheckName(tbName, true);
    const auto& s = *TbSchema;
    if (s.recordCount() == 0)
        throw TTableOperationError("التصميم لا يحتوي على حقول", "The design has no fields");
    std::string columns;
    TSchemaScript indexes;
    for (int pos = 0; pos < s.recordCount(); ++pos) {
        const std::string col = at(s, pos, "COLUMN_NAME").toString();
        CheckName(col, false);
        const std::string type =
            ColumnTypeOf(d, intAt(s, pos, "DATA_TYPE"), intAt(s, pos, "CHARACTER_MAXIMUM_LENGTH"));
        if (type.empty())
            noDataType(col);
        if (!columns.empty())
            columns += ",\n";
        columns += "  " + d.quoteIdentifier(col) + " " + type;
        if (boolAt(s, pos, "ISUnique"))
            indexes.push_back({uniqueIndexSql(d, tbName, tbName, col), {}, {}, {}});
    }
    TSchemaScript script;
    script.push_back(
        {"CREATE TABLE " + d.quoteIdentifier(tbName) + " (\n" + columns + "\n)", {}, {}, {}});
    script.insert(script.end(), indexes.begin(), indexes.end());
    return script;
}

TSchemaScript TTable_Operation::GenerateSChemaUpdateSQLText(Connection& conn,
                                                            const std::string& tbName) const
{
    CheckName(tbName, true);
    const Dialect& d = conn.dialect();
    Catalog cat(conn);
    const std::string table = existingTable(cat, tbName);
    const auto& s = *TbSchema;
    TSchemaScript script, indexes;
    for (int pos = 0; pos < s.recordCount(); ++pos) {
        const std::string col = at(s, pos, "COLUMN_NAME").toString();
        if (IsMainColumn(col))
            continue;
        CheckName(col, false);
        const int ado = intAt(s, pos, "DATA_TYPE");
        const int length = intAt(s, pos, "CHARACTER_MAXIMUM_LENGTH");
        const std::string type = ColumnTypeOf(d, ado, length);
        if (type.empty())
            noDataType(col);
        if (auto existing = cat.findColumn(table, col)) {
            if (!sameType(*existing, ado, length))
                script.push_back({{}, table, existing->name, type});
        } else {
            script.push_back({d.addColumn(table, col, type), {}, {}, {}});
        }
        bool unique = false;
        if (!boolAt(s, pos, "ISUnique")) {
            // Duplicates allowed again: the column's own unique index goes.
            for (const auto& ix : cat.indexes(table))
                if (ix.unique && !ix.primary && ix.columns.size() == 1 &&
                    sameName(ix.columns[0], col))
                    script.push_back({d.dropIndex(table, ix.name), {}, {}, {}});
        } else {
            CheckIf_FieldIs_Unique(conn, table, col, unique);
            if (!unique)
                indexes.push_back({uniqueIndexSql(d, tbName, table, col), {}, {}, {}});
        }
    }
    script.insert(script.end(), indexes.begin(), indexes.end());
    return script;
}

TSchemaScript
TTable_Operation::GenerateDeleteRenameSQLText(Connection& conn, const std::string& tbName,
                                              const std::string& deletedField,
                                              const std::string& fieldNameChange) const
{
    CheckName(tbName, true);
    const Dialect& d = conn.dialect();
    Catalog cat(conn);
    const std::string table = existingTable(cat, tbName);
    TSchemaScript script;
    const auto deleted = splitBars(deletedField);
    const auto refuseMain = [](const std::string& name) {
        if (IsMainColumn(name))
            throw TTableOperationError("الحقل " + name + " من الحقول الاساسية ولا يمكن حذفه او تغيير اسمه",
                                       "The field " + name +
                                           " is a main field: it cannot be deleted or renamed");
    };
    for (const auto& name : deleted) {
        CheckName(name, false);
        refuseMain(name);
        const auto col = cat.findColumn(table, name);
        if (!col)
            continue;
        // SQLite refuses to drop an indexed column; PostgreSQL drops the index with it.
        for (const auto& ix : cat.indexes(table))
            if (!ix.primary && std::any_of(ix.columns.begin(), ix.columns.end(),
                                           [&](const std::string& c) { return sameName(c, name); }))
                script.push_back({d.dropIndex(table, ix.name), {}, {}, {}});
        script.push_back({d.dropColumn(table, col->name), {}, {}, {}});
    }
    for (const auto& entry : splitBars(fieldNameChange)) {
        // "old.new", or "[old].new" for an old name that holds a dot.
        const bool bracketed = entry.front() == '[';
        const auto sep = bracketed ? entry.find("].") : entry.find('.');
        if (sep == std::string::npos)
            throw TTableOperationError("تغيير الاسم غير صالح: " + entry,
                                       "Not a valid rename: " + entry);
        const std::string oldName =
            Trim(bracketed ? entry.substr(1, sep - 1) : entry.substr(0, sep));
        const std::string newName = Trim(entry.substr(sep + (bracketed ? 2 : 1)));
        CheckName(oldName, false);
        CheckName(newName, false);
        refuseMain(oldName);
        if (std::any_of(deleted.begin(), deleted.end(),
                        [&](const std::string& x) { return sameName(x, oldName); }))
            continue;
        const auto col = cat.findColumn(table, oldName);
        if (!col)
            throw TTableOperationError("الحقل " + oldName + " غير موجود في الجدول " + tbName,
                                       "The field " + oldName + " is not in the table " + tbName);
        if (col->name == newName)
            continue;
        script.push_back({d.renameColumn(table, col->name, newName), {}, {}, {}});
    }
    return script;
}

std::string TTable_Operation::GenerateDataSetFromSchema(Dataset& db)
{
    designerLayout(db);
    Dataset src;
    rowsetxml::LoadFile(Schema_FileName, src);
    for (int pos = 0; pos < src.recordCount(); ++pos) {
        const int n = pos + 1;
        std::string name = GetFieldDataType(intAt(src, pos, "DATA_TYPE"));
        if (name == "Time" || name == "Date")
            name = at(src, pos, "DOMAIN_NAME").toString();
        int code = ctNotChosen;
        if (isTextName(name))
            code = ctText;
        else if (name == "Boolean")
            code = ctLogical;
        else if (name == "DBTime" || name == "Time")
            code = ctTime;
        else if (name == "DBDate" || name == "Date")
            code = ctDate;
        else if (name == "Integer" || name == "SmallInt")
            code = ctNumber;
        else if (name == "MONEY")
            code = ctAutoNumber; // the one designer type made as a money column
        else if (name == "AutoInc")
            code = ctAutoInc;
        else if (name == "varbinary(max)")
            code = ctImage;
        db.append();
        db["Field_name"].setAsString(at(src, pos, "COLUMN_NAME").toString());
        const int size = intAt(src, pos, "CHARACTER_MAXIMUM_LENGTH");
        db["FSize"].setAsInteger(size);
        db["ISIMAge"].setAsBoolean(size == 2048);
        db["Design_order"].setAsInteger(n);
        const Variant id = at(src, pos, "Field_id");
        db["Field_id"].setAsInteger(id.isNullOrEmpty() ? n : id.toInt());
        const bool list = boolAt(src, pos, "ISList");
        db["ISList"].setAsBoolean(list);
        if (list)
            code = ctList;
        db["Data_type"].setAsInteger(code);
        db["List_ID"].setAsInteger(intAt(src, pos, "List_ID"));
        db["IsParentF"].setAsBoolean(boolAt(src, pos, "IsParentF"));
        const bool unique = boolAt(src, pos, "ISUnique");
        db["Duplicate"].setAsInteger(unique ? 0 : 1);
        db["ISDublicate"].setAsBoolean(!unique);
        db.post();
    }
    const std::string file = GenFilename(".Xml", true);
    rowsetxml::SaveFile(db, file);
    return file;
}

int TTable_Operation::MigrateDataFromXML(const std::string& tableName, std::istream& xmlStream,
                                         Connection& conn,
                                         const std::function<void(int, int)>& progress, int userId,
                                         bool tableExist, const ImageSaver& saveImage)
{
    CheckName(tableName, true);
    Catalog cat(conn);
    const std::string table = existingTable(cat, tableName);
    const auto columns = cat.columns(table);
    auto target = [&](const std::string& name) -> const ColumnDef* {
        for (const auto& c : columns)
            if (sameName(c.name, name))
                return &c;
        return nullptr;
    };

    const std::string text((std::istreambuf_iterator<char>(xmlStream)),
                           std::istreambuf_iterator<char>());
    Dataset src;
    rowsetxml::FromText(text, src);

    const ColumnDef* autoNo = target("AutoNo");
    std::int64_t nextNo = 1;
    if (autoNo) {
        // Numbers are taken under the key lock, so rows other sessions add meanwhile wait.
        conn.dialect().lockKey(conn, table, autoNo->name);
        const Variant m =
            conn.scalar("SELECT MAX(" + quoteExact(autoNo->name) + ") FROM " + quoteExact(table));
        nextNo = m.isNullOrEmpty() ? 1 : m.toInt64() + 1;
    }
    const int total = src.recordCount();
    for (int pos = 0; pos < total; ++pos) {
        std::vector<std::pair<const ColumnDef*, Variant>> values;
        auto put = [&](const ColumnDef* c, Variant v) {
            for (auto& [col, val] : values)
                if (col == c) {
                    val = std::move(v);
                    return;
                }
            values.emplace_back(c, std::move(v));
        };
        for (int f = 0; f < src.fieldCount(); ++f) {
            const auto& field = src.field(f);
            const Variant v = src.valueAt(pos, f);
            if (tableExist) {
                if (sameName(field.name(), "AutoNo"))
                    continue;
                const ColumnDef* fileCol = target(field.name() + "_1");
                if (field.type() == FieldType::Blob && fileCol && autoNo && saveImage &&
                    (fileCol->type == FieldType::String || fileCol->type == FieldType::Memo)) {
                    put(autoNo, Variant(nextNo + pos));
                    if (!v.isNullOrEmpty())
                        put(fileCol, Variant(saveImage(v.toBlob())));
                    continue;
                }
            }
            if (const ColumnDef* c = target(field.name()))
                put(c, v);
        }
        if (const ColumnDef* c = target("User_Id"))
            put(c, Variant(userId));
        if (const ColumnDef* c = target("Card_Date"))
            put(c, lower(c->declaredType) == "date" ? Variant(todayIso()) : Variant(todayNumber()));
        if (const ColumnDef* c = target("Print_count"))
            put(c, Variant(0));
        if (values.empty())
            continue;
        std::string cols, marks;
        Params params;
        for (auto& [col, val] : values) {
            if (!cols.empty()) {
                cols += ", ";
                marks += ", ";
            }
            cols += quoteExact(col->name);
            marks += "?";
            params.push_back(val);
        }
        conn.execute("INSERT INTO " + quoteExact(table) + " (" + cols + ") VALUES (" + marks + ")",
                     params);
        if (progress)
            progress(pos + 1, total);
    }
    return total;
}

void TTable_Operation::RunScript(Connection& conn, const TSchemaScript& script)
{
    for (const auto& step : script) {
        if (!step.sql.empty())
            conn.execute(step.sql);
        else
            conn.dialect().alterColumnType(conn, step.table, step.column, step.typeDecl);
    }
}

std::string TTable_Operation::ScriptText(const TSchemaScript& script)
{
    std::string out;
    for (const auto& step : script) {
        if (!step.sql.empty())
            out += step.sql + ";\n";
        else
            out += "-- " + step.table + "." + step.column + " becomes " + step.typeDecl + "\n";
    }
    return out;
}
