#pragma once
// The editing frame of the correspondence lookup tables: one frame class, registered under the
// class name of each of the seven tables, so that the setup window (or the frame host) creates
// it by name. Without the "Open" right of the table's screen key it stays empty; only a user
// with the folder right CanAssign sees its record buttons, and the server tests the same
// rights again behind every button.
#include "domain/correspondence/CorrLookups.h"
#include "platform/web/Frame.h"

#include <string>

namespace platform::web {
class Button;
class Edit;
class Grid;
class Panel;
} // namespace platform::web
namespace kit {
class CaptionFrame;
}

class TTreatLookupEdit : public platform::web::Frame {
public:
    TTreatLookupEdit(platform::web::Control* parent, std::string name,
                     const corr::TLookupTable& table);

    const corr::TLookupTable& Table;
    kit::CaptionFrame* FormCap = nullptr;
    platform::web::Grid* G = nullptr;
    platform::web::Edit* xName = nullptr;
    platform::web::Panel* P2 = nullptr;
    platform::web::Button *btnSave_db = nullptr, *btnDel_db = nullptr, *btnAdd_db = nullptr,
                          *btn_cancel_db = nullptr, *btnRefresh = nullptr;

    void btnAdd_dbClick();
    void btnSave_dbClick();
    void btnDel_dbClick();
    void btnRefreshClick();

private:
    void load(int select);
    void dbAfterScroll();
    void requireChangeRight(const char* action) const;
    int rowId_ = 0;       // the row shown; 0 while a new one is typed
    bool adding_ = false; // "Add" was pressed and the new row is not saved yet
};

// The lookup frame of the class name in the frame host (after the "Open" right of its key).
void ShowTreatLookupEdit(const std::string& frameClass);
