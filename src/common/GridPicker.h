#pragma once
// The base of the pickers that list rows in a grid and answer with one: an optional caption
// frame, the grid filling the window (saying so when it is empty), and Ok and Cancel. A double
// click on a row is Ok.
#include "common/ScreenKit.h"
#include "platform/web/Form.h"

#include <memory>
#include <string>

namespace platform::web {
class Button;
class Grid;
} // namespace platform::web
class Tx60ADODataSet;

class TGridPicker : public platform::web::Form {
public:
    ~TGridPicker() override;

    std::unique_ptr<Tx60ADODataSet> Data; // the grid's rows (named by the picker)
    kit::CaptionFrame* FormCap = nullptr;  // none when the picker has no title
    platform::web::Grid* List = nullptr;
    platform::web::Button* btnOk = nullptr;
    platform::web::Button* btnCancel = nullptr;

protected:
    struct Names {
        std::string form, grid, data;
        bool captionFrame = true;
    };
    TGridPicker(platform::web::Session& session, const Names& names,
                const platform::web::Text& title,
                const platform::web::Text& cancelCaption = kit::texts::Cancel);
    // Ok: reads the answer from the current row, then closes with mrOk.
    virtual void Accept() = 0;
};
