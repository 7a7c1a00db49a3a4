#pragma once
// The general search: any query's rows in a grid; the user picks one. Its answer is
// SelectedKey (the row's KeyField as an integer, 0 when null) and SelectedName (its NameField
// as text, "0" when null).
#include "platform/web/Form.h"

#include <functional>
#include <memory>
#include <string>

namespace platform::web {
class Button;
class Grid;
} // namespace platform::web
namespace common::detail {
class CaptionPanel;
}
class Tx60ADODataSet;

class TGeneralSearch : public platform::web::Form {
public:
    static constexpr const char* kFormName = "GeneralSearch";

    // Closes itself at once when nobody is logged in.
    explicit TGeneralSearch(platform::web::Session& session);
    ~TGeneralSearch() override;

    std::string SearchSQL, KeyField, NameField, KeyTitle, NameTitle;
    int SelectedKey = 0;
    std::string SelectedName;

    std::unique_ptr<Tx60ADODataSet> dbgen;
    common::detail::CaptionPanel* FormCap = nullptr;
    platform::web::Grid* GValueList = nullptr;
    platform::web::Button* btnOk = nullptr;
    platform::web::Button* btnCancel = nullptr;

    // Opens SearchSQL into dbgen and lays out the grid's columns. A query that cannot be
    // opened shows its error; the grid stays empty.
    void OpenSearch();

private:
    void Choose();
};

using TGeneralSearchCallback = std::function<void(TGeneralSearch& form, int modalResult)>;

// Opens the session's search dialog over sql and returns at once; callBack gets the form and
// the modal result (1 OK, 2 Cancel). keyTitle and nameTitle head the first two columns.
void ShowGeneralSearch(TGeneralSearchCallback callBack, const std::string& sql,
                       const std::string& keyField, const std::string& nameField,
                       const std::string& keyTitle, const std::string& nameTitle);
