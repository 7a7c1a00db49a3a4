#pragma once
// The table picker: the registered object tables (Table_List) by name, in a grid. Its answer
// is the chosen row's registration; TableId 0 means nothing was chosen.
#include "common/GridPicker.h"

#include <functional>
#include <string>

class TTableSearch : public TGridPicker {
public:
    static constexpr const char* kFormName = "TableSearch";

    // Closes itself at once when nobody is logged in.
    explicit TTableSearch(platform::web::Session& session);
    ~TTableSearch() override;

    int TableId = 0;
    std::string TableName;
    int ClassId = 0;
    std::string CustomSQL;
    std::string SchemaFile; // a new file in the session's temporary folder, or ""
    std::string ParentField;
    std::string Lists;

protected:
    void Accept() override;
};

using TTableSearchCallback = std::function<void(TTableSearch& form, int modalResult)>;

// Shows a new table picker modally and returns at once; callBack gets it and the modal result.
void ShowTableSearch(TTableSearchCallback callBack);
