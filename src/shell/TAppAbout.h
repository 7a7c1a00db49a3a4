#pragma once
// The about box: logo, product title, version, description and the maker's lines; Ok or
// Escape closes it.
#include "platform/web/Form.h"

namespace platform::web {
class Button;
class Image;
class Label;
} // namespace platform::web

class TAppAbout : public platform::web::Form {
public:
    explicit TAppAbout(platform::web::Session& s);
    platform::web::Label* LVer;
    platform::web::Label* LTitle;
    platform::web::Label* LDescription;
    platform::web::Image* ImgLogo;
    platform::web::Button* btnOk;
};

// Shows the session's about box modally.
void ShowAppAbout();

// The firm's logo, start folder + "Imgs/LOGO.GIF", served to the current session; the
// product's own logo when there is none.
std::string AppLogoUrl(platform::web::Session& s);
