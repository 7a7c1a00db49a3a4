#pragma once
// The form the browser tests drive: every control kind of the toolkit, captions in Arabic
// and English, and handlers that show what reached the server in labels.
#include "platform/web/Form.h"

#include <functional>

namespace platform::web {
class Label;
class Edit;
class Button;
class Timer;
class ProgressBar;
class StatusBar;
class Grid;
class UrlFrame;
} // namespace platform::web

namespace e2e {

class GeneratedRows;

class DemoForm : public platform::web::Form {
public:
    // switchLanguage remembers the other language for this browser and restarts the session.
    DemoForm(platform::web::Session& session, std::function<void(bool arabic)> switchLanguage);

private:
    void btnClickClick();
    void btnConfirmClick();
    void btnPromptClick();
    void btnModalClick();
    void btnDownloadClick();
    void btnTimerClick();
    void tmrTickTimer();

    std::function<void(bool)> switchLanguage_;
    platform::web::Label* lblEcho_ = nullptr;
    platform::web::Label* lblClicks_ = nullptr;
    platform::web::Label* lblAnswer_ = nullptr;
    platform::web::Label* lblTicks_ = nullptr;
    platform::web::Label* lblTree_ = nullptr;
    platform::web::Label* lblGrid_ = nullptr;
    platform::web::Label* lblUpload_ = nullptr;
    platform::web::Button* btnTimer_ = nullptr;
    platform::web::Timer* tmrTick_ = nullptr;
    platform::web::ProgressBar* pbTicks_ = nullptr;
    platform::web::StatusBar* sbMain_ = nullptr;
    platform::web::Grid* grdDocs_ = nullptr;
    platform::web::UrlFrame* ufPreview_ = nullptr;
    GeneratedRows* rows_ = nullptr;
    int clicks_ = 0;
    int ticks_ = 0;
};

// A small modal form with an edit and OK/Cancel buttons (Enter and Escape press them).
class DemoDialog : public platform::web::Form {
public:
    explicit DemoDialog(platform::web::Session& session);
    platform::web::Edit* edValue = nullptr;
};

} // namespace e2e
