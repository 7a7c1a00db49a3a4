#pragma once
// A small window that shows one URL (a report's PDF) in a frame filling it, with a close
// button below; Escape closes it too. Only a logged-in user sees it: made before a login, it
// closes itself at once.
#include "platform/web/Form.h"

namespace platform::web {
class Button;
class Panel;
class UrlFrame;
} // namespace platform::web

class TFormUrlView : public platform::web::Form {
public:
    explicit TFormUrlView(platform::web::Session& s);

    platform::web::UrlFrame* URLFrame;
    platform::web::Panel* UniPanel1;
    platform::web::Button* btnClose;

    void UniFormCreate();
    // A window larger than the main page takes the main page's height (at the top) or width
    // (at the left edge).
    void UniFormShow();
    void btnCloseClick();
};
