#pragma once
// The state list: the system-wide names of workflow states. A frame, shown in the frame host
// ("StateEdit") or in a tab of the setup window; without the "Open" right of "State_Edit" it
// stays empty, and only a user with the folder right CanAssign sees its record buttons.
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

class TStateEdit : public platform::web::Frame {
public:
    static constexpr const char* kClassName = "TStateEdit";
    static constexpr const char* kScreenKey = "State_Edit";

    TStateEdit(platform::web::Control* parent, std::string name);

    kit::CaptionFrame* FormCap = nullptr;
    platform::web::Grid* G = nullptr;
    platform::web::Edit* xState_name = nullptr;
    platform::web::Panel* P2 = nullptr;
    platform::web::Button *btnAdd_db = nullptr, *btnSave_db = nullptr, *btn_cancel_db = nullptr,
                          *btnDel_db = nullptr, *btnRefresh = nullptr;

    void btnRefreshClick();
    void btnAdd_dbClick();
    void btnSave_dbClick();
    void btnDel_dbClick();

private:
    void load(int select);
    void dbAfterScroll();
    int stateId_ = 0; // the entry shown; 0 while a new one is typed
};

// Brings an open state list to the front; else, with the "Open" right of "State_Edit", shows
// one in the frame host.
void ShowStateEdit();
