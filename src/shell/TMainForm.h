#pragma once
// The main page: the session's application form, shown before anybody logs in. Its first show
// connects the session (the new-connection wizard when there is no saved connection), brings
// the schema up to date and loads the settings; "Log  in " opens the login form; after a user
// login it shows the category bar, the button boxes and the tool bar.
//
// Each screen button calls its screen's show procedure, which the screen registers itself
// (RegisterMainPageScreen, common/MainPageScreens.h); a button is enabled after login when its
// procedure is registered and the user may open its screen.
#include "common/MainPageScreens.h"
#include "platform/web/Form.h"
#include "shell/MainPageJobs.h"

#include <functional>
#include <string>
#include <vector>

namespace platform::web {
class Button;
class CheckBox;
class Image;
class Label;
class Panel;
class Timer;
class ToolBar;
} // namespace platform::web

class TMainForm : public platform::web::Form {
public:
    explicit TMainForm(platform::web::Session& s);

    // One screen button of a box or of the tool bar.
    struct ScreenButton {
        platform::web::Button* button;
        std::string procName;
        std::string screenKey;
        platform::web::Text hint; // shown while the button is enabled
    };

    platform::web::Image* ImgLogo;
    platform::web::Button* UniSpeedButton1; // the language switch
    platform::web::Label* xappName;
    platform::web::Button* btnLogin;
    platform::web::Label* xLogedin;
    platform::web::Label* xFirmName;
    platform::web::Panel* PF1;
    platform::web::Button* btnc_Setupdata;
    platform::web::Button* btnc_Systemcontrol;
    platform::web::Button* btnc_Transactions;
    platform::web::Button* btnc_Utils;
    platform::web::Button* btn_Reports;
    platform::web::Button* UniImage1; // log off
    platform::web::CheckBox* xShowToolBar;
    platform::web::Panel* scr2;
    platform::web::Panel* scr3;
    platform::web::Panel* scr4;
    platform::web::Panel* scr5;
    platform::web::Panel* Scf5;
    platform::web::ToolBar* ToolBar;
    platform::web::Label* xFirmName2;
    platform::web::Label* Adress;
    platform::web::Label* Phone;
    platform::web::Label* Fax;
    // Timer1: the daily mail job every second; WorkflowT: the overdue pass and the button
    // counters every 50 seconds. Both start at login.
    platform::web::Timer* Timer1;
    platform::web::Timer* WorkflowT;
    // What the page shows before anybody logs in: what it is and how to start.
    platform::web::Panel* pnlWelcome;

    void UniFormCreate();
    void UniFormShow();
    void MakeLoginHR();
    void ShowBox(platform::web::Panel* box);
    void SwitchLanguage();
    // Enables each screen button whose procedure is registered and whose screen the user may
    // open; run after a login. The others stay disabled with a hint saying why.
    void RefreshScreenButtons();
    void Timer1Timer();
    void WorkflowTTimer();

    const std::vector<ScreenButton>& ScreenButtons() const { return screenButtons_; }

private:
    void LoginDone(int result);
    void AskRootFolder();
    void FillFirmLabels();
    platform::web::Button* addScreenButton(platform::web::Control* parent, const std::string& name,
                                           const std::string& en, const std::string& ar,
                                           const std::string& procName,
                                           const std::string& screenKey, const char* glyph,
                                           bool hidden = false);
    void updateScreenButton(const ScreenButton& sb, bool checkRight);

    std::vector<ScreenButton> screenButtons_;
    TMainPageJobs jobs_;
    bool connectTried_ = false;
};

// The session's main page (nullptr before it is made).
TMainForm* MainForm();

// What every browser session starts with: the session module, then the main page.
void MainFormSession(platform::web::Session& s);
