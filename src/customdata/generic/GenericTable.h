#pragma once
// The rows of one object table as the data-entry form works on them: its fields from the
// table's design, where each field's editor goes, and the reads and writes of its rows.
//
// Table and column names come only from the design (checked as identifiers, then quoted by the
// engine's dialect); every value the user typed is bound, typed by its column: a number column
// is compared with a number, a date column with a date. Each write is one transaction.
#include "platform/base/Error.h"
#include "platform/db/Connection.h"
#include "platform/db/Variant.h"

#include <map>
#include <string>
#include <vector>

namespace platform::db {
class Dataset;
}

namespace generic {

struct GenField {
    std::string name;
    int code = 0; // the designer's type code (TTable_Operation::ctText ...)
    bool unique = false;
    bool required = false;
    bool image = false;
    bool parent = false;
    bool pictureFile = false; // a picture kept as a file, its stored name in a text column
    int listId = 0;
};

// The design's rows (designer layout) in design order.
std::vector<GenField> FieldsFromDesigner(platform::db::Dataset& designer);
// The fields of a table from its design file, else from the design stored with its
// registration, else from the table's columns as the database reports them.
std::vector<GenField> LoadFields(platform::db::Connection& conn, const std::string& tableName,
                                 const std::string& designFile);
std::vector<GenField> LoadRegisteredFields(platform::db::Connection& conn,
                                           const std::string& tableName);

// The shown-columns setting: "*", "-1" or "" for all, else names joined by "|" or ",".
std::vector<std::string> ShownColumns(const std::string& setting);
// A memo or list of a field named "A_..." reads right to left, "E_..." left to right, any
// other as the session does.
bool FieldRightToLeft(const std::string& fieldName, bool arabicSession);

// Where one field's controls go in the editor box: three columns, dealt in turn; a field takes
// one row of 30 pixels, a picture six.
struct Place {
    int field = 0;  // index in the field list
    int column = 0; // 0, 1, 2
    int row = 0;    // first row in its column
    int top = 0;
    int labelLeft = 0, editorLeft = 0;
};
constexpr int kRowHeight = 30;
constexpr int kImageRows = 6;
// Fields not in shown (when shown is not empty) get no place. width: the editor box's width,
// used right to left.
std::vector<Place> Layout(const std::vector<GenField>& fields,
                          const std::vector<std::string>& shown, bool rightToLeft, int width);

// One search condition as the user gave it.
struct Criterion {
    std::string field;
    std::string op; // "Like", "=", "<", ">", "<=", ">=", "<>"
    std::string value;
};
const std::vector<std::string>& Operators();

using Values = std::map<std::string, platform::db::Variant>; // by field name

class GenericTable {
public:
    // Refuses (UserError) a table name or a field name that is not a plain identifier, and a
    // table that does not exist.
    GenericTable(platform::db::Connection& conn, std::string tableName,
                 std::vector<GenField> fields);

    const std::string& name() const { return name_; }
    const std::vector<GenField>& fields() const { return fields_; }
    const GenField* field(const std::string& name) const;
    bool hasColumn(const std::string& name) const;
    // The quoted name of a column of the design (or the table's AutoNo / User_Id).
    std::string quoted(const std::string& column) const;

    // The expression that tells rows apart: AutoNo when the table has it, else the engine's row
    // id (used in the writes' conditions); the grid reads it under keyName().
    const std::string& keyExpression() const { return keyExpr_; }
    const std::string& keyName() const { return keyName_; }
    // The columns the grid reads (the key first, then the design's fields, pictures left out).
    std::string gridColumns() const;
    // What the grid reads from, its key being keyName().
    std::string gridFrom() const;
    std::string quotedTable() const;

    // A condition and its bound values for the criteria; refuses (UserError) an operator that
    // does not suit the field's type, a value that is not of the field's type, an unknown field.
    // Empty where for no criteria.
    void Where(const std::vector<Criterion>& criteria, std::string& where,
               platform::db::Params& params) const;
    // The bound value of a typed text for the field (Null for a blank one); UserError when the
    // text is not of the field's type.
    platform::db::Variant Typed(const GenField& f, const std::string& text) const;

    // The values a new row starts with: the user's id, today in date fields, midnight in time
    // fields, and the next AutoNo.
    Values NewRowDefaults(int userId);
    // Inserts (key empty) or updates a row with the values by field name. Refuses a missing
    // required value ("Field must have value  :" + name) and a repeated unique value ("Main
    // Key value is repeated"). Returns the row's key.
    platform::db::Variant Save(const Values& values, const platform::db::Variant& key);
    // Refuses (RowGone) a row that is no longer there under its key.
    void Delete(const platform::db::Variant& key);
    // A picture field's value of a row: the picture's bytes, or the stored file's name.
    platform::db::Variant Picture(const platform::db::Variant& key, const std::string& field);
    // Writes a picture field of a row (bytes, a stored name, or Null to clear it).
    void SetPicture(const platform::db::Variant& key, const std::string& field,
                    const platform::db::Variant& value);
    // One row's values; empty when the row is gone.
    Values Read(const platform::db::Variant& key);
    // Sets the field to the typed text in every row of keys, all or none: on a failure nothing
    // changes and the UserError names the row (its position and key) and the reason.
    void BulkUpdate(const std::string& field, const std::string& text,
                    const std::vector<platform::db::Variant>& keys);

private:
    void checkRow(const Values& values, const platform::db::Variant& key);
    std::string keyWhere() const;
    platform::db::Variant keyParam(const platform::db::Variant& key) const;
    std::string placeholder(const GenField& f) const;

    platform::db::Connection& conn_;
    std::string name_;
    std::vector<GenField> fields_;
    std::vector<std::string> columns_; // the table's own column names
    std::string keyExpr_, keyName_;
};

// "Field must have value  :" + name, "Main Key value is repeated", ...
platform::UserError FieldMustHaveValue(const std::string& field);
platform::UserError KeyRepeated();
platform::UserError RowGone();

} // namespace generic
