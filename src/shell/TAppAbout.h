#pragma once
// The about box: product title, version and description; Ok or Escape closes it.
#include "platform/web/Form.h"

namespace platform::web {
class Button;
class Label;
} // namespace platform::web

class TAppAbout : public platform::web::Form {
public:
    explicit TAppAbout(platform::web::Session& s);
    platform::web::Label* LVer;
    platform::web::Label* LTitle;
    platform::web::Label* LDescription;
    platform::web::Button* btnOk;
};

// Shows the session's about box modally.
void ShowAppAbout();
