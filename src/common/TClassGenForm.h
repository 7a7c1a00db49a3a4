#pragma once
// The frame host: a dialog that shows any frame class registered by name at start, with OK
// and Cancel below it. The frame does its own work while shown.
#include "platform/web/Form.h"

#include <functional>
#include <stdexcept>
#include <string>

namespace platform::web {
class Button;
class Panel;
class ScrollBox;
} // namespace platform::web

// A frame class name that no module registered.
class EClassNotFound : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class TClassGenForm : public platform::web::Form {
public:
    static constexpr const char* kFormName = "ClassGenForm";

    // Closes itself at once when nobody is logged in.
    explicit TClassGenForm(platform::web::Session& session);

    std::string FrameClass;                // the registered class name hosted
    platform::web::Frame* Frame = nullptr; // the frame made from it

    platform::web::ScrollBox* UniScrollBox1 = nullptr;
    platform::web::Panel* pnlButtons = nullptr;
    platform::web::Button* btnOk = nullptr;
    platform::web::Button* btnCancel = nullptr;
};

using TClassGenCallback = std::function<void(TClassGenForm& form, int modalResult)>;

// Makes the frame of that registered class in the session's frame host and shows it modally;
// returns at once, callBack gets the form and the modal result (1 OK, 2 Cancel). An unknown
// class name throws EClassNotFound and shows nothing.
void ShowClassGenForm(TClassGenCallback callBack, const std::string& frameClassName);
