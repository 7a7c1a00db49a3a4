#pragma once
// The general search: any query's rows in a grid; the user picks one. Its answer is
// SelectedKey (the row's KeyField as an integer, 0 when null) and SelectedName (its NameField
// as text, "0" when null).
#include "common/GridPicker.h"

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
    int SelectedKey = 0;
    std::string SelectedName;

    Tx60ADODataSet* dbgen;
    platform::web::Grid* GValueList;

    // Opens SearchSQL into dbgen and lays out the grid's columns. A query that cannot be
    // opened shows its error; the grid stays empty.
    void OpenSearch();

protected:
    void Accept() override;
};

using TGeneralSearchCallback = std::function<void(TGeneralSearch& form, int modalResult)>;

// Opens the session's search dialog over sql and returns at once; callBack gets the form and
// the modal result (1 OK, 2 Cancel). keyTitle and nameTitle head the first two columns.
void ShowGeneralSearch(TGeneralSearchCallback callBack, const std::string& sql,
                       const std::string& keyField, const std::string& nameField,
                       const std::string& keyTitle, const std::string& nameTitle);
