#pragma once
// Editors of custom fields ("properties"), built at run time: one label and one editor per field
// of a class inside a panel, filled from and read back into the class-data text
// (common/ClassDataText.h).
//
// Every editor knows its field (id, data type, name) on the server only: the browser sees no
// trace of it (ClassFieldOf). Data types: 0 text, 1 number, 2 date, 3 time, 4 check box, 5 value
// list, 6 automatic number; rows of any other type leave an empty row.
//
// Dates travel as dd/mm/yyyy. A stored Hijri date (year 1300 to 1499) is shown on the picker as
// its Gregorian day with the Hijri text beside it and is written back as Hijri. An unset date
// or time picker contributes nothing to the text.
#include "library/CurrencyId.h"

#include <string>

namespace platform::web {
class ComboBox;
class Control;
class Panel;
} // namespace platform::web

// What the editors use of the custom-field services (domain/customdata/, above this layer):
// the session's facade implements it, so the editors reach the services through the session
// context without knowing the layers above.
class ICustomFieldData {
public:
    virtual ~ICustomFieldData() = default;
    virtual bool SaveDeptEmpClassData(const std::string& classData, int userId, TCurrencyId deptId,
                                      TCurrencyId empId) = 0;
    virtual bool GetClassData(std::string& classData, TCurrencyId docId, TCurrencyId folderId,
                              TCurrencyId treatmentId, TCurrencyId deptId, TCurrencyId empId) = 0;
    virtual void GetNextClassFieldValue(int classId, int fieldId, bool& isFirst,
                                        std::string& value) = 0;
    virtual bool GetValueListItems(int listId, std::string& items) = 0;
    virtual bool GetCustomFieldsPivotSQL(const std::string& fieldIds, const std::string& filter,
                                         std::string& columns) = 0;
};

// The field an editor built by BuildClassDataEditors stands for.
struct TClassFieldTag {
    int fieldId = 0;
    int dataType = -1;
    std::string fieldName;
};
// The field of an editor built by BuildClassDataEditors; nullptr for any other control.
const TClassFieldTag* ClassFieldOf(const platform::web::Control& c);

// The short date format of every class-data date, whatever the session's language.
inline constexpr const char* kClassDataDateFormat = "dd/mm/yyyy";

// Builds a label and an editor per field of class ClassId (a decimal integer; anything else
// shows an error and builds nothing) in Panel, filled from Values. A failed query shows the
// opener's error box and builds nothing.
void BuildClassDataEditors(platform::web::Control* AOwner, platform::web::Panel* Panel,
                           const std::string& Values, const std::string& ClassId);
// Values := the class-data text of Panel's editors (pairs with an empty value are left out; a
// time "00:00" counts as empty; a check box always gives "True" or "False").
void CollectClassDataValues(platform::web::Panel* Panel, std::string& Values);
void GetClassDataValues(platform::web::Panel* Panel, std::string& Values);
// True when every editor of Panel holds a value its field accepts: a number for a number
// field, digits for an automatic number.
// Otherwise False with the first refusal in message, in the session's language.
bool CheckClassDataValues(platform::web::Panel* Panel, std::string& message);
// Value := the value of FieldId in Values; empty when absent.
void GetClassFieldValue(int FieldId, const std::string& Values, std::string& Value);
// Adds every non-blank, trimmed "|"-separated item of List to Combo's items.
void AddListItemsToCombo(platform::web::ComboBox* Combo, const std::string& List);

// Frees Panel's controls; when ClassId > 0 builds the editors with the values stored for
// department DeptId and employee EmpId. Errors are swallowed.
void ShowOrgClassData(platform::web::Control* Form, platform::web::Panel* Panel, int ClassId,
                      TCurrencyId EmpId, TCurrencyId DeptId);
// Frees Panel's controls; when ClassId is not 0 builds the editors with no values.
void ShowNewClassData(platform::web::Control* Form, platform::web::Panel* Panel, int ClassId,
                      TCurrencyId = 0, TCurrencyId = 0);
// When ClassId > 0 stores Panel's values for department DeptId and employee EmpId. A value its
// field refuses, or a failed save, is shown in an error box on the main page and gives False;
// nothing is stored then and the panel keeps its editors.
bool SaveOrgClassData(platform::web::Panel* Panel, int ClassId, int, TCurrencyId EmpId,
                      TCurrencyId DeptId);

// Columns := "[name]|[name]..." of the "|"-separated custom-field ids; on False the session's
// last error text is shown in the main error box.
bool BuildCustomFieldsPivotSQL(const std::string& FieldIds, const std::string& Condition,
                               std::string& Columns);
