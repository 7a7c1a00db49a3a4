#pragma once
// The page and button logic the connection wizards share: step 1 the engine page, step 2 the
// server page (or the embedded page, the last step for an embedded database), step 3 the
// database page; Prev, Next and Finish sit at the reading end of the bar.
namespace platform::web {
class Button;
class PageControl;
class TabSheet;
} // namespace platform::web

struct TWizardPages {
    platform::web::PageControl* pages;
    platform::web::TabSheet *engine, *server, *database, *embedded;
    platform::web::Button *cancel, *prev, *next, *finish;
};

void ShowWizardStep(const TWizardPages& w, int step, bool serverEngine, bool rtl);
