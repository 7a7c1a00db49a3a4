#include "domain/customdata/ObjectTableServices.h"

#include "domain/customdata/RowsetXml.h"
#include "domain/customdata/TTable_Operation.h"
#include "library/Tx11AdoConnection.h"
#include "platform/db/Catalog.h"
#include "platform/db/Dataset.h"
#include "platform/db/Dialect.h"
#include "platform/db/Field.h"
#include "platform/db/ScriptSplitter.h"
#include "platform/db/Transaction.h"
#include "domain/documents/DocStoreFiles.h"
#include "session/SessionContext.h"

#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>

using platform::db::Catalog;
using platform::db::ColumnDef;
using platform::db::Dataset;
using platform::db::Dialect;
using platform::db::FieldType;
using platform::db::quoteExact;
using platform::db::Transaction;
using platform::db::TransactionMode;
using platform::db::Variant;

namespace {

std::string lower(std::string s)
{
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string readFileBytes(const std::string& file)
{
    std::ifstream in(file, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + file);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// ADO type code and domain name of a live column, as the schema rows keep them.
std::pair<int, std::string> adoTypeOf(const ColumnDef& c)
{
    switch (c.type) {
    case FieldType::SmallInt:
        return {2, {}};
    case FieldType::Integer:
    case FieldType::LargeInt:
        return {3, {}};
    case FieldType::AutoInc:
        return {140, {}};
    case FieldType::Boolean:
        return {11, {}};
    case FieldType::Currency:
        return {6, {}};
    case FieldType::Float:
        return {5, {}};
    case FieldType::Blob:
        return {128, {}};
    case FieldType::DateTime: {
        const std::string d = lower(c.declaredType);
        if (d == "date")
            return {7, "Date"};
        if (d.rfind("time", 0) == 0 && d.rfind("timestamp", 0) != 0)
            return {134, "Time"};
        return {135, {}};
    }
    default:
        return {200, {}};
    }
}

// Removes the storage files written for a transaction that did not commit. The root is taken
// once, before the first file is written.
struct StoredFiles {
    TStoreContext& ctx;
    std::string root;
    std::vector<std::string> names;
    bool keep = false;

    explicit StoredFiles(TStoreContext& c) : ctx(c) {}
    ~StoredFiles()
    {
        if (keep)
            return;
        for (const auto& n : names)
            if (IsStoredFileName(n)) {
                std::error_code ec;
                std::filesystem::remove(root + n, ec);
            }
    }
    // Writes the bytes through a temporary file into the storage; the stored name.
    std::string save(const platform::db::Blob& bytes, const std::string& tmp, int rowId, int userId,
                     const std::string& table, const std::string& field)
    {
        if (root.empty())
            root = docstore::storageRoot(ctx);
        {
            std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
            out.write(reinterpret_cast<const char*>(bytes.data()),
                      static_cast<std::streamsize>(bytes.size()));
            if (!out.flush())
                throw std::runtime_error("cannot write " + tmp);
        }
        std::string name;
        TDocStore(ctx).SaveFileToStorage(rowId, userId, table, field, tmp, nullptr, {}, name);
        std::error_code ec;
        std::filesystem::remove(tmp, ec);
        if (name.empty())
            throw docstore::StoreError(ctx.LastErrorText); // the store's own text, kept
        names.push_back(name);
        // The picture column is dropped afterwards: the file must hold the picture whole.
        std::ifstream in(root + name, std::ios::binary);
        const platform::db::Blob back((std::istreambuf_iterator<char>(in)),
                                      std::istreambuf_iterator<char>());
        if (!in.good() && !in.eof())
            throw docstore::StoreError(ctx.text("تعذر قراءة الملف المحفوظ " + name,
                                                "The stored file " + name + " cannot be read"));
        if (back != bytes)
            throw docstore::StoreError(
                ctx.text("الملف المحفوظ " + name + " لا يطابق الصورة",
                         "The stored file " + name + " does not match the picture"));
        return name;
    }
};

} // namespace

TObjectTableServices::TObjectTableServices(TStoreContext& ctx, std::string tempFolder,
                                           Dataset* designerRows)
    : ctx_(ctx), tempFolder_(std::move(tempFolder)), designerRows_(designerRows)
{
}

void TObjectTableServices::secLog(int userId, const std::string& remark)
{
    if (ctx_.SecLog)
        ctx_.SecLog(userId, 0, 0, 0, remark);
}

bool TObjectTableServices::registered(const std::string& tableName)
{
    const auto& d = ctx_.Conn.dialect();
    const Variant n = ctx_.Conn.scalar("SELECT COUNT(*) FROM Table_List WHERE " +
                                           d.equalsIgnoringCase("Table_Name", "?"),
                                       {tableName});
    return !n.isNullOrEmpty() && n.toInt() > 0;
}

void TObjectTableServices::loadDesigner(Dataset& designer, const std::string& file)
{
    if (!designerRows_ || designerRows_ == &designer)
        return;
    if (designerRows_->active())
        designerRows_->emptyDataSet();
    rowsetxml::LoadFile(file, *designerRows_);
}

int TObjectTableServices::addNewTable(const std::string& tableName, int classId,
                                      const std::string& schemaFile, const std::string& lists,
                                      const std::string& parentField)
{
    TTable_Operation::CheckName(tableName, true);
    auto& conn = ctx_.Conn;
    conn.dialect().lockKey(conn, "Table_List", "Table_id");
    if (registered(tableName))
        throw TTableOperationError("يوجد جدول بالاسم " + tableName + " بالفعل",
                                   "A table named " + tableName + " already exists");
    const Variant m = conn.scalar("SELECT MAX(Table_id) FROM Table_List");
    const int id = m.isNullOrEmpty() ? 1 : m.toInt() + 1;
    if (id > 32767)
        throw TTableOperationError("لا يمكن تسجيل جداول أخرى", "No more tables can be registered");
    conn.execute("INSERT INTO Table_List (Table_id, Class_ID, Table_Name, Table_Display_Name) "
                 "VALUES (?, ?, ?, ?)",
                 {id, classId, tableName, tableName});
    updateSchema(tableName, schemaFile, lists, parentField, classId);
    return id;
}

void TObjectTableServices::updateSchema(const std::string& tableName, const std::string& schemaFile,
                                        const std::string& lists, const std::string& parentField,
                                        int classId)
{
    auto& conn = ctx_.Conn;
    const Variant id = conn.scalar("SELECT Table_id FROM Table_List WHERE " +
                                       conn.dialect().equalsIgnoringCase("Table_Name", "?"),
                                   {tableName});
    if (id.isNullOrEmpty())
        return;
    Variant schema = Variant::null();
    if (!schemaFile.empty()) {
        const std::string bytes = readFileBytes(schemaFile);
        schema = Variant(platform::db::Blob(bytes.begin(), bytes.end()));
    }
    // Lists and ParentField keep their old text when no new one is given.
    auto textOrNull = [](const std::string& t) { return t.empty() ? Variant::null() : Variant(t); };
    conn.execute("UPDATE Table_List SET Class_ID = ?, TableSchemab = ?, "
                 "Lists = COALESCE(?, Lists), ParentField = COALESCE(?, ParentField) "
                 "WHERE Table_id = ?",
                 {classId, schema, textOrNull(lists), textOrNull(parentField), id});
}

int TObjectTableServices::AddNewTable(const std::string& tableName, int classId,
                                      const std::string& schemaFile, const std::string& lists,
                                      const std::string& parentField)
{
    try {
        if (ctx_.Conn.inTransaction())
            return addNewTable(tableName, classId, schemaFile, lists, parentField);
        Transaction tx(ctx_.Conn, TransactionMode::Immediate);
        const int id = addNewTable(tableName, classId, schemaFile, lists, parentField);
        tx.commit();
        return id;
    } catch (...) {
        return ctx_.failed(0, "AddNewTable");
    }
}

void TObjectTableServices::Update_Schema(const std::string& tableName,
                                         const std::string& schemaFile, const std::string& lists,
                                         const std::string& parentField, int classId)
{
    try {
        if (ctx_.Conn.inTransaction()) {
            updateSchema(tableName, schemaFile, lists, parentField, classId);
            return;
        }
        Transaction tx(ctx_.Conn, TransactionMode::Immediate);
        updateSchema(tableName, schemaFile, lists, parentField, classId);
        tx.commit();
    } catch (...) {
        ctx_.noteFailure("Update_Schema");
    }
}

bool TObjectTableServices::CreateObjectTable(const std::string& tableName, int classId, int userId,
                                             Dataset& designer)
{
    try {
        TTable_Operation::CheckName(tableName, true);
        TTable_Operation op(tempFolder_);
        const std::string file = op.GenFilename(".xml", true);
        rowsetxml::SaveFile(designer, file);
        loadDesigner(designer, file);
        op.GenerateSchemaDataSet(designerRows_ ? designerRows_ : &designer);
        const auto script = op.GenerateSChemaSQLText(ctx_.Conn.dialect(), tableName);

        Transaction tx(ctx_.Conn, TransactionMode::Immediate);
        if (registered(tableName) || Catalog(ctx_.Conn).hasTable(tableName))
            throw TTableOperationError("يوجد جدول بالاسم " + tableName + " بالفعل",
                                       "A table named " + tableName + " already exists");
        TTable_Operation::RunScript(ctx_.Conn, script);
        addNewTable(tableName, classId, file, op.ListFields, op.ParentField);
        tx.commit();
        secLog(userId, "New  Table Created :" + tableName);
        return true;
    } catch (...) {
        ctx_.noteFailure("CreateObjectTable");
        secLog(userId, "New  Table Failed :" + tableName);
        return false;
    }
}

bool TObjectTableServices::MigrateTableData(const std::string& tableName, int classId, int userId,
                                            const Progress& progress, std::istream* dataStream,
                                            const std::string& createSql)
{
    StoredFiles stored(ctx_);
    try {
        TTable_Operation::CheckName(tableName, true);
        auto& conn = ctx_.Conn;
        TTable_Operation op(tempFolder_);
        Transaction tx(conn, TransactionMode::Immediate);
        const bool exists = registered(tableName);
        if (!exists) {
            // Only the table's own CREATE script is run: one CREATE TABLE of this table and
            // its unique indexes.
            const auto statements = platform::db::splitSqlScript(createSql);
            const std::string head =
                "create table " + lower(conn.dialect().quoteIdentifier(tableName));
            bool valid = !statements.empty();
            for (std::size_t i = 0; valid && i < statements.size(); ++i) {
                const std::string s = lower(statements[i]);
                valid = i == 0 ? s.rfind(head + " ", 0) == 0 || s.rfind(head + "(", 0) == 0
                               : s.rfind("create unique index ", 0) == 0;
            }
            if (!valid)
                throw TTableOperationError("نص إنشاء الجدول " + tableName + " غير صالح",
                                           "The creation script of the table " + tableName +
                                               " is not valid");
            for (const auto& s : statements)
                conn.execute(s);
        }
        if (dataStream) {
            auto saveImage = [&](const platform::db::Blob& bytes) {
                return stored.save(bytes, op.GenFilename(".Temp", true), 0, userId, tableName, {});
            };
            op.MigrateDataFromXML(tableName, *dataStream, conn, progress, userId, exists,
                                  saveImage);
        }
        if (!exists)
            addNewTable(tableName, classId, {}, {}, {});
        tx.commit();
        stored.keep = true;
        secLog(userId, "Migrated and New  Table Created :" + tableName);
        return true;
    } catch (...) {
        ctx_.noteFailure("MigrateTableData");
        secLog(userId, "Migrate and New  Table Failed :" + tableName);
        return false;
    }
}

bool TObjectTableServices::UpdateObjectTable(const std::string& tableName, int classId, int userId,
                                             const Progress& progress,
                                             const std::string& deletedField,
                                             const std::string& fieldNameChange, Dataset& designer)
{
    try {
        TTable_Operation::CheckName(tableName, true);
        auto& conn = ctx_.Conn;
        TTable_Operation op(tempFolder_);
        const std::string file = op.GenFilename(".xml", true);
        rowsetxml::SaveFile(designer, file);
        loadDesigner(designer, file);
        op.GenerateSchemaDataSet(designerRows_ ? designerRows_ : &designer);

        Transaction tx(conn, TransactionMode::Immediate);
        const auto drops =
            op.GenerateDeleteRenameSQLText(conn, tableName, deletedField, fieldNameChange);
        TTable_Operation::RunScript(conn, drops);
        if (progress)
            progress(1, 2);
        // Read after the drops and renames ran, so renamed columns count as present.
        const auto changes = op.GenerateSChemaUpdateSQLText(conn, tableName);
        TTable_Operation::RunScript(conn, changes);
        updateSchema(tableName, file, op.ListFields, op.ParentField, classId);
        tx.commit();
        if (progress)
            progress(2, 2);
        secLog(userId, "Update Successfully to Table  :" + tableName);
        return true;
    } catch (...) {
        ctx_.noteFailure("UpdateObjectTable");
        secLog(userId, "Update Failed to Table:" + tableName);
        return false;
    }
}

namespace {

// Appends one schema row per live column; the marks need the table's registration.
void columnRows(TTable_Operation& op, Tx11AdoConnection& conn, const std::string& table,
                bool withMarks, const std::string& lists, const std::string& parentField)
{
    std::vector<std::pair<std::string, int>> listed;
    std::size_t pos = 0;
    while (withMarks && pos < lists.size()) {
        const auto bar = lists.find('|', pos);
        const std::string e = lists.substr(pos, bar == std::string::npos ? bar : bar - pos);
        const auto semi = e.find(';');
        if (semi != std::string::npos)
            listed.emplace_back(lower(e.substr(0, semi)), std::atoi(e.c_str() + semi + 1));
        if (bar == std::string::npos)
            break;
        pos = bar + 1;
    }
    auto& s = *op.TbSchema;
    int n = 0;
    for (const auto& c : Catalog(conn).columns(table)) {
        const auto [ado, domain] = adoTypeOf(c);
        const int size = isTextType(c.type) ? c.size : 0;
        s.append();
        s["Field_id"].setAsInteger(++n);
        s["DOMAIN_NAME"].setAsString(domain);
        s["COLUMN_NAME"].setAsString(c.name);
        s["DATA_TYPE"].setAsString(std::to_string(ado));
        s["CHARACTER_MAXIMUM_LENGTH"].setAsInteger(size);
        s["NUMERIC_SCALE"].setAsInteger(0);
        if (withMarks) {
            bool unique = false;
            TTable_Operation::CheckIf_FieldIs_Unique(conn, table, c.name, unique);
            int listId = 0;
            bool isList = false;
            if (size == 1024)
                for (const auto& [name, id] : listed)
                    if (name == lower(c.name)) {
                        isList = true;
                        listId = id;
                    }
            s["IsImage"].setAsBoolean(size == 2048);
            s["ISUnique"].setAsBoolean(unique);
            s["ISList"].setAsBoolean(isList);
            s["List_ID"].setAsInteger(listId);
            s["IsParentF"].setAsBoolean(size == 1024 && lower(c.name) == lower(parentField));
            if (isList)
                s["DATA_TYPE"].setAsString("8");
        }
        s.post();
    }
}

} // namespace

void TObjectTableServices::BuildTableSchemaFile(const std::string& tableName, int& classId,
                                                std::string& fileName)
{
    fileName.clear();
    try {
        TTable_Operation::CheckName(tableName, true);
        auto& conn = ctx_.Conn;
        const auto table = Catalog(conn).findTable(tableName);
        if (!table)
            throw TTableOperationError("الجدول " + tableName + " غير موجود",
                                       "The table " + tableName + " does not exist");
        auto r = conn.query("SELECT ParentField, Lists, Class_ID FROM Table_List WHERE " +
                                conn.dialect().equalsIgnoringCase("Table_Name", "?"),
                            {tableName});
        std::string parent, lists;
        if (r.rowCount() > 0) {
            parent = r.value(0, 0).isNullOrEmpty() ? "" : r.value(0, 0).toString();
            lists = r.value(0, 1).isNullOrEmpty() ? "" : r.value(0, 1).toString();
            classId = r.value(0, 2).isNullOrEmpty() ? 0 : r.value(0, 2).toInt();
        }
        TTable_Operation op(tempFolder_);
        columnRows(op, conn, *table, true, lists, parent);
        op.SaveSchemaTO_Xml_File();
        fileName = op.Schema_FileName;
    } catch (...) {
        ctx_.noteFailure("BuildTableSchemaFile");
    }
}

void TObjectTableServices::GetDBColumnsSchemaFile(const std::string& tableName,
                                                  std::string& fileName)
{
    fileName.clear();
    try {
        TTable_Operation::CheckName(tableName, true);
        const auto table = Catalog(ctx_.Conn).findTable(tableName);
        if (!table)
            throw TTableOperationError("الجدول " + tableName + " غير موجود",
                                       "The table " + tableName + " does not exist");
        TTable_Operation op(tempFolder_);
        columnRows(op, ctx_.Conn, *table, false, {}, {});
        op.SaveSchemaTO_Xml_File();
        fileName = op.Schema_FileName;
    } catch (...) {
        ctx_.noteFailure("GetDBColumnsSchemaFile");
    }
}

bool TObjectTableServices::ConvertTableImagesToFiles(const std::string& tableName, int classId,
                                                     const Progress& progress)
{
    StoredFiles stored(ctx_);
    try {
        TTable_Operation::CheckName(tableName, true);
        auto& conn = ctx_.Conn;
        const Dialect& d = conn.dialect();
        const bool postgres = conn.engine() == platform::db::Engine::PostgreSQL;
        TTable_Operation op(tempFolder_);
        Transaction tx(conn, TransactionMode::Immediate);
        const auto table = Catalog(conn).findTable(tableName);
        if (registered(tableName) && table &&
            !TTable_Operation::CompareText(tableName, "Employee")) {
            std::vector<ColumnDef> pictures;
            for (const auto& c : Catalog(conn).columns(*table))
                if (c.type == FieldType::Blob)
                    pictures.push_back(c);
            // The row's own address: rows of an object table need not have a key.
            const std::string where = postgres ? "ctid = ?::tid" : "rowid = ?";
            const std::string locator = postgres ? "ctid::text" : "rowid";
            int done = 0;
            for (const auto& pic : pictures) {
                Catalog cat(conn);
                const std::string fileColumn = pic.name + "_1";
                TTable_Operation::CheckName(fileColumn, false);
                if (!cat.hasColumn(*table, fileColumn))
                    conn.execute(
                        d.addColumn(*table, fileColumn, d.typeName(FieldType::String, 2048)));
                if (!cat.hasColumn(*table, "AutoNo"))
                    conn.execute(d.addColumn(*table, "AutoNo", d.typeName(FieldType::Integer)));
                const std::string fileCol = cat.findColumn(*table, fileColumn)->name;
                const std::string autoCol = cat.findColumn(*table, "AutoNo")->name;
                auto rows = conn.query("SELECT " + locator + ", " + quoteExact(autoCol) + ", " +
                                       quoteExact(pic.name) + " FROM " + quoteExact(*table) +
                                       " ORDER BY " + (postgres ? "ctid" : "rowid"));
                std::int64_t next = 1;
                for (std::size_t i = 0; i < rows.rowCount(); ++i)
                    if (!rows.value(i, 1).isNullOrEmpty())
                        next = std::max(next, rows.value(i, 1).toInt64() + 1);
                for (std::size_t i = 0; i < rows.rowCount(); ++i) {
                    Variant autoNo = rows.value(i, 1);
                    if (autoNo.isNullOrEmpty())
                        autoNo = Variant(next++);
                    const Variant picture = rows.value(i, 2);
                    if (picture.isNullOrEmpty()) {
                        conn.execute("UPDATE " + quoteExact(*table) + " SET " +
                                         quoteExact(autoCol) + " = ? WHERE " + where,
                                     {autoNo, rows.value(i, 0)});
                        continue;
                    }
                    const std::string name =
                        stored.save(picture.toBlob(), op.GenFilename(".Temp", true), autoNo.toInt(),
                                    0, tableName, pic.name);
                    conn.execute("UPDATE " + quoteExact(*table) + " SET " + quoteExact(autoCol) +
                                     " = ?, " + quoteExact(fileCol) + " = ? WHERE " + where,
                                 {autoNo, name, rows.value(i, 0)});
                }
                for (const auto& ix : Catalog(conn).indexes(*table))
                    for (const auto& c : ix.columns)
                        if (lower(c) == lower(pic.name) && !ix.primary) {
                            conn.execute(d.dropIndex(*table, ix.name));
                            break;
                        }
                conn.execute(d.dropColumn(*table, pic.name));
                if (progress)
                    progress(++done, static_cast<int>(pictures.size()));
            }
        }
        updateSchema(tableName, {}, {}, {}, classId);
        tx.commit();
        stored.keep = true;
        return true;
    } catch (...) {
        return ctx_.failed(false, "GetLocalTableSchema");
    }
}
