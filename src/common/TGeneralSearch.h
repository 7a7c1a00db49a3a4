#pragma once
// The general search: any query's rows in a grid; the user picks one. Its answer is
// SelectedKey (the row's KeyField as an integer, 0 when null) and SelectedName (its NameField
// as text, "0" when null).
#include "common/GridPicker.h"
#include "platform/db/Criteria.h"

#include <functional>
#include <memory>
#include <string>


class TGeneralSearch : public TGridPicker {
public:
    static constexpr const char* kFormName = "GeneralSearch";

    // Closes itself at once when nobody is logged in.
    explicit TGeneralSearch(platform::web::Session& session);
    ~TGeneralSearch() override;

    std::string SearchSQL, KeyField, NameField, KeyTitle, NameTitle;
    platform::db::Params SearchParams; // bound to the "?" placeholders of SearchSQL
    int SelectedKey = 0;
    std::string SelectedName;

    Tx60ADODataSet* dbgen;
    platform::web::Grid* GValueList;

    // Opens SearchSQL with SearchParams into dbgen and lays out the grid's columns. A query
    // that cannot be opened shows an error box (the statement goes to the log only); the grid
    // stays empty.
    void OpenSearch();

protected:
    void Accept() override;
};

using TGeneralSearchCallback = std::function<void(TGeneralSearch& form, int modalResult)>;

// Opens the session's search dialog over a query and returns at once; callBack gets the form
// and the modal result (1 OK, 2 Cancel). keyTitle and nameTitle head the first two columns.
// Conditions from what the user typed come as a query with its parameters (Criteria::where).
void ShowGeneralSearch(TGeneralSearchCallback callBack, const platform::db::Query& query,
                       const std::string& keyField, const std::string& nameField,
                       const std::string& keyTitle, const std::string& nameTitle);
// The same over a statement of the program's own, without parameters.
void ShowGeneralSearch(TGeneralSearchCallback callBack, const std::string& sql,
                       const std::string& keyField, const std::string& nameField,
                       const std::string& keyTitle, const std::string& nameTitle);
