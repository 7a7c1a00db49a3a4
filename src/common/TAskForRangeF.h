#pragma once
// The date-range dialog: From and To, each picked in the date picker. Its answer is
// RangeFrom and RangeTo (integer dates).
#include "platform/web/Form.h"

#include <functional>

namespace platform::web {
class Button;
class Edit;
class Label;
} // namespace platform::web
namespace kit {
class CaptionFrame;
}

class TAskForRangeF : public platform::web::Form {
public:
    static constexpr const char* kFormName = "AskForRangeF";

    // Closes itself at once when nobody is logged in.
    explicit TAskForRangeF(platform::web::Session& session);

    int RangeFrom = 0, RangeTo = 0;

    kit::CaptionFrame* FormCap = nullptr;
    platform::web::Label* lblFrom = nullptr;
    platform::web::Label* lblTo = nullptr;
    platform::web::Edit* xDateFrom = nullptr;
    platform::web::Edit* xDateTo = nullptr;
    platform::web::Button* btnDateFrom = nullptr;
    platform::web::Button* BtnDateTo = nullptr;
    platform::web::Button* btnOk = nullptr;
    platform::web::Button* btnCancel = nullptr;

private:
    void PickDate(bool from);
    std::string DateText(int d) const;
};

using TAskForRangeCallback = std::function<void(TAskForRangeF& form, int modalResult)>;

// Opens the session's range dialog on today..today and returns at once; callBack gets the
// form and the modal result (1 OK, 2 Cancel).
void ShowAskForRange(TAskForRangeCallback callBack);
