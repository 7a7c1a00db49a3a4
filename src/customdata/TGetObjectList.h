#pragma once
// The object-list dialog: an object table, then its key column and its text column; the
// columns offered are the table's own.
#include "platform/web/Form.h"

#include <functional>
#include <string>

namespace platform::web {
class Button;
class ComboBox;
class Label;
} // namespace platform::web

class TGetObjectList : public platform::web::Form {
public:
    static constexpr const char* kFormName = "GetObjectList";

    explicit TGetObjectList(platform::web::Session& session);
    ~TGetObjectList() override;

    platform::web::Label* xTableName;
    platform::web::Button* Button1;
    platform::web::ComboBox* LsListKey;
    platform::web::ComboBox* LsListText;
    platform::web::Button* btnOk;
    platform::web::Button* btnCancel;

    int TableId = 0;
    std::string TableName, ListKey, ListText;

    void Button1Click();
    void btnOkClick();
    // Takes the table and offers its columns (used by Button1's picker).
    void SetTable(int tableId, const std::string& tableName);
};

using TGetObjectListCallback = std::function<void(TGetObjectList& form, int modalResult)>;
void ShowGetObjectList(TGetObjectListCallback callBack);
