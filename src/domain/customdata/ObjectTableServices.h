#pragma once
// The session's object-table services: create and register a table from the field designer's
// rows, register or re-register a table, copy rows into a table from a data file, change a
// table after a redesign, rebuild a designer schema from the live table, and move a table's
// picture columns out to files in the storage folder.
//
// Each change runs in one write transaction on the session connection: a refusal or a failure
// leaves neither a half-made table nor a Table_List row, answers False (0 for AddNewTable) and
// leaves the message, in the session's language, in LastErrorText. Table and field names are
// checked as identifiers and quoted; values are bound. A redesign drops only the columns named
// in its delete list; a rename keeps the column's data. Pictures moved to files are written
// through the store (temporary name, sync, rename; names of 32 hexadecimal digits); when the
// transaction fails the files written for it are removed again.
#include "domain/documents/DocStoreServices.h"

#include <functional>
#include <istream>
#include <string>

namespace platform::db {
class Dataset;
}

class TObjectTableServices {
public:
    using Progress = std::function<void(int done, int total)>;

    // tempFolder: where schema files are written (created when missing). designerRows: the
    // session's designer dataset that a create or update loads the designer's rows into, or
    // null.
    TObjectTableServices(TStoreContext& ctx, std::string tempFolder,
                         platform::db::Dataset* designerRows = nullptr);

    // Creates TableName from the designer's rows and registers it with the class.
    bool CreateObjectTable(const std::string& tableName, int classId, int userId,
                           platform::db::Dataset& designer);
    // A new Table_List row (Table_id = max + 1) with the schema file's bytes, lists and parent
    // field; the new Table_id, or 0 (an empty or bad name, a name already registered).
    int AddNewTable(const std::string& tableName, int classId, const std::string& schemaFile = {},
                    const std::string& lists = {}, const std::string& parentField = {});
    // Rewrites the registration of TableName (any case): Lists and ParentField when given,
    // Class_ID, and TableSchemab from the file (emptied when no file). Nothing for a name not
    // registered.
    void Update_Schema(const std::string& tableName, const std::string& schemaFile,
                       const std::string& lists, const std::string& parentField, int classId);
    // Creates (createSql: the CREATE script of GenerateSChemaSQLText, nothing else is run) and
    // registers the table when it is not registered, then copies the rows of the data file.
    bool MigrateTableData(const std::string& tableName, int classId, int userId,
                          const Progress& progress, std::istream* dataStream,
                          const std::string& createSql);
    // Drops the columns of deletedField ("a|b"), renames those of fieldNameChange
    // ("[old].new|..."), then adds or retypes columns to match the designer's rows.
    bool UpdateObjectTable(const std::string& tableName, int classId, int userId,
                           const Progress& progress, const std::string& deletedField,
                           const std::string& fieldNameChange, platform::db::Dataset& designer);
    // A schema file of the live table's columns with their list, parent, picture and unique
    // marks; classId from its registration. fileName '' on failure.
    void BuildTableSchemaFile(const std::string& tableName, int& classId, std::string& fileName);
    // A schema file of the live table's columns as the database reports them.
    void GetDBColumnsSchemaFile(const std::string& tableName, std::string& fileName);
    // Moves every picture column of a registered table (not "Employee") to files: a text
    // column <name>_1 gets the stored names, AutoNo numbers the rows that have none, the picture
    // column is dropped; the stored schema is emptied and the class set.
    bool ConvertTableImagesToFiles(const std::string& tableName, int classId,
                                   const Progress& progress);

private:
    std::string text(const std::string& arabic, const std::string& english) const
    {
        return ctx_.text(arabic, english);
    }
    int addNewTable(const std::string& tableName, int classId, const std::string& schemaFile,
                    const std::string& lists, const std::string& parentField);
    void updateSchema(const std::string& tableName, const std::string& schemaFile,
                      const std::string& lists, const std::string& parentField, int classId);
    bool registered(const std::string& tableName);
    void loadDesigner(platform::db::Dataset& designer, const std::string& file);
    void secLog(int userId, const std::string& remark);

    TStoreContext& ctx_;
    std::string tempFolder_;
    platform::db::Dataset* designerRows_;
};
