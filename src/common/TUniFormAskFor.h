#pragma once
// The one-value dialog: a caption, a prompt and one edit. Its answer is the text of F1.
#include "library/Tx60MsgHolder.h"
#include "platform/web/Form.h"

#include <functional>
#include <string>

namespace platform::web {
class Button;
class Edit;
class Label;
} // namespace platform::web

class TUniFormAskFor : public platform::web::Form {
public:
    static constexpr const char* kFormName = "UniFormAskFor";

    // Closes itself at once when nobody is logged in.
    explicit TUniFormAskFor(platform::web::Session& session);

    bool AllowEmpty = false;

    platform::web::Label* Prompt_1 = nullptr;
    platform::web::Edit* F1 = nullptr;
    platform::web::Button* btnOk = nullptr;
    platform::web::Button* btnCancel = nullptr;
    // 1: the blank-entry refusal; 2: the number-range refusal (not used by this dialog).
    Tx60MsgHolder Fx;

private:
    void btnOkClick();
};

using TAskForCallback = std::function<void(TUniFormAskFor& form, int modalResult)>;

// Opens the session's one-value dialog with value in F1 and returns at once; callBack gets
// the form and the modal result (1 OK, 2 Cancel). Without allowEmpty a blank entry is refused
// and the dialog stays open.
void ShowAskFor(TAskForCallback callBack, const std::string& caption, const std::string& prompt,
                const std::string& value, bool allowEmpty);
