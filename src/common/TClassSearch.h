#pragma once
// The class picker: every row of Classes in name order, in a grid. Its answer is ClassId and
// ClassName (0 and empty when no class is current: callers read 0 as "no class"). Document,
// search, workflow, correspondence and object-table screens all choose a class through it.
#include "common/GridPicker.h"

#include <functional>
#include <string>

class TClassSearch : public TGridPicker {
public:
    static constexpr const char* kFormName = "ClassSearch";

    // Closes itself at once when nobody is logged in.
    explicit TClassSearch(platform::web::Session& session);
    ~TClassSearch() override;

    Tx60ADODataSet* db;
    platform::web::Grid* GValueList;

    int ClassId = 0;
    std::string ClassName;

    void FormCreate();
    void FxBeforeOpen();

protected:
    void Accept() override;
};

using TClassSearchCallback = std::function<void(TClassSearch& form, int modalResult)>;

// Shows the session's class picker modally and returns at once; callBack gets the picker
// and the modal result (1 OK, 2 Cancel).
void ShowClassSearch(TClassSearchCallback callBack);
