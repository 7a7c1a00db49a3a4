#pragma once
// The show procedures behind the main page's screen buttons, by procedure name
// ("ShowDocAdminForm", "ShowGroupsUsersSec", ...). Each screen registers its own, once, in its
// own .cpp while the program starts; the main page enables a button when its procedure is
// registered and the user may open the screen. Only read afterwards.
#include <functional>
#include <string>

struct TMainPageScreen {
    std::function<void()> show;
    std::string screenKey; // the screen right the button needs ("": the page's own key)
};

// "ShowTreatmentLate" is registered with its mode bound to True, the mode the page always
// opens it in. A name registered again replaces the earlier entry.
void RegisterMainPageScreen(const std::string& procName, std::function<void()> show,
                            const std::string& screenKey = {});
// Forgets every registration (tests).
void ClearMainPageScreens();
// nullptr when nothing is registered under procName.
const TMainPageScreen* FindMainPageScreen(const std::string& procName);
