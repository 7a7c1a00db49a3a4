#pragma once
// The object-table schema writer: designer rows to schema rows, the statements that create or
// change an object table on either engine, schema rows read back into designer rows, and the
// row copy from a data file. Names users typed are checked before any statement is built and
// then quoted by the engine's dialect; values are always bound.
//
// Rows are kept on disk in a small XML "rowset" file (see RowsetXml.h). The writer runs no
// transaction of its own: callers run its steps inside theirs.
#include "platform/base/Error.h"
#include "platform/db/Variant.h"

#include <filesystem>
#include <functional>
#include <istream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace platform::db {
class Connection;
class Dataset;
class Dialect;
} // namespace platform::db

// A refusal with its text in both languages; what() is the English text.
class TTableOperationError : public platform::UserError {
public:
    TTableOperationError(std::string arabic, std::string english)
        : platform::UserError(std::move(arabic), std::move(english))
    {
    }
};

// One step of a schema change: a statement, or (sql empty) a column type change that the
// dialect carries out itself because SQLite has no ALTER COLUMN.
struct TSchemaStep {
    std::string sql;
    std::string table, column, typeDecl;
};
using TSchemaScript = std::vector<TSchemaStep>;

class TTable_Operation {
public:
    // Designer type codes.
    enum : int {
        ctText = 0,
        ctNumber = 1,
        ctDate = 2,
        ctTime = 3,
        ctLogical = 4,
        ctAutoInc = 5,
        ctImage = 6,
        ctAutoNumber = 7, // a money column numbered by the data-entry form, not the database
        ctList = 8,
        ctNotChosen = 100,
    };

    // tempFolder: where GenFilename's full names go (created when missing).
    explicit TTable_Operation(std::filesystem::path tempFolder);
    ~TTable_Operation();

    std::string ListFields;  // "name;listId|name;listId" of the list columns
    std::string ParentField; // the list column marked as parent link (last one wins)
    std::unique_ptr<platform::db::Dataset> TbSchema; // schema rows
    std::string Schema_FileName;

    // 32 upper-case hexadecimal digits of a new random GUID; with fullPath the temporary
    // folder + digits + ext.
    std::string GenFilename(const std::string& ext, bool fullPath) const;
    // The ADO type name of a type code ("VarChar", "Integer", ... "<Unknown>").
    static std::string GetFieldDataType(int fieldType);
    // Equal after trimming and upper-casing (ASCII).
    static bool CompareText(const std::string& text1, const std::string& text2);

    // New, open, empty datasets of the schema-row and designer-row layouts.
    static void CreateExtDBasSchemaDataSet(platform::db::Dataset& db);
    static void CreateExtDBForSchema(platform::db::Dataset& db);

    // Appends one schema row per designer row to TbSchema; sets ListFields, ParentField and
    // Schema_FileName (no file written). Refuses (TTableOperationError) a design with a bad or
    // repeated field name or a type not chosen. Null db: only Schema_FileName is set.
    void GenerateSchemaDataSet(platform::db::Dataset* db);
    // Loads designer rows from a rowset file, then GenerateSchemaDataSet.
    void GenerateSchemaDataSetFromXMLFile(const std::string& xmlFileName);
    // Schema_FileName := a new ".Xml" temporary name; TbSchema saved there.
    void SaveSchemaTO_Xml_File();

    // The name of the first single-column index on the column (names compared ignoring case,
    // as PostgreSQL folds them) and whether it is unique or primary; "" and false when none.
    static std::string CheckIf_FieldIs_Unique(platform::db::Connection& conn,
                                              const std::string& tableName,
                                              const std::string& fieldName, bool& isUnique);

    // CREATE TABLE and its unique indexes for the schema rows. Refuses a bad table name or
    // an empty design.
    TSchemaScript GenerateSChemaSQLText(const platform::db::Dialect& dialect,
                                        const std::string& tbName) const;
    // Adds the columns the table lacks and changes the type of those whose type differs;
    // unique indexes the design asks for and the table lacks. The main columns (AutoNo,
    // Card_Date, ...) are left alone, and columns missing from the design are never dropped.
    TSchemaScript GenerateSChemaUpdateSQLText(platform::db::Connection& conn,
                                              const std::string& tbName) const;
    // Drops the named columns the table has (their indexes first) and renames columns
    // ("[old].new|..."); every name is checked.
    TSchemaScript GenerateDeleteRenameSQLText(platform::db::Connection& conn,
                                              const std::string& tbName,
                                              const std::string& deletedField,
                                              const std::string& fieldNameChange) const;

    // Designer rows (db recreated with the designer layout) from the schema file
    // Schema_FileName; result: a new ".Xml" file holding them.
    std::string GenerateDataSetFromSchema(platform::db::Dataset& db);

    // Appends the rows of a rowset data file to the table. Only fields the table has are
    // copied. With tableExist, AutoNo of the file is not taken, and a binary field whose
    // table has a text column field + "_1" is handed to saveImage (which answers the stored
    // file name) and the row gets AutoNo := next number; User_Id, Card_Date and Print_count
    // are set when the table has them. Returns the rows copied; errors rise.
    using ImageSaver = std::function<std::string(const platform::db::Blob&)>;
    int MigrateDataFromXML(const std::string& tableName, std::istream& xmlStream,
                           platform::db::Connection& conn,
                           const std::function<void(int, int)>& progress, int userId,
                           bool tableExist, const ImageSaver& saveImage);

    // Runs the steps in order; the first failure rises.
    static void RunScript(platform::db::Connection& conn, const TSchemaScript& script);
    // The steps as ";"-separated text (type changes as comments), for display and logs.
    static std::string ScriptText(const TSchemaScript& script);

    // The column type a designer code is created with ("" for a code outside the table).
    static std::string ColumnTypeOf(const platform::db::Dialect& dialect, int adoType, int length);
    // The longest table or column name, in characters.
    static constexpr std::size_t kMaxNameLength = 30;
    // Refuses a name that may not be used as a table or column name: letters (Arabic too),
    // digits and "_", not beginning with a digit, at most kMaxNameLength characters, not a
    // reserved word.
    static void CheckName(const std::string& name, bool isTable);
    // The main columns the update leaves alone.
    static bool IsMainColumn(const std::string& name);

private:
    std::filesystem::path tempFolder_;
};
