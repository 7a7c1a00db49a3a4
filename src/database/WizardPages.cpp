#include "database/WizardPages.h"

#include "platform/web/Button.h"
#include "platform/web/PageControl.h"

using platform::web::Button;
using platform::web::TabSheet;

namespace {

void dockButtons(const TWizardPages& w, bool rtl)
{
    int x = rtl ? 8 : 470;
    for (Button* b : {w.finish, w.next, w.prev}) {
        if (!b->visible())
            continue;
        if (rtl) {
            b->setBounds(x, 6, 80, 28);
            x += 88;
        } else {
            x -= 88;
            b->setBounds(x, 6, 80, 28);
        }
    }
    w.cancel->setBounds(rtl ? 390 : 8, 6, 80, 28);
}

} // namespace

void ShowWizardStep(const TWizardPages& w, int step, bool serverEngine, bool rtl)
{
    for (TabSheet* t : {w.engine, w.server, w.database, w.embedded})
        t->setVisible(false);
    TabSheet* page = w.engine;
    if (step == 2)
        page = serverEngine ? w.server : w.embedded;
    else if (step == 3)
        page = w.database;
    page->setVisible(true);
    w.pages->setActivePage(page);
    const bool last = step == 3 || (step == 2 && !serverEngine);
    w.prev->setEnabled(step > 1);
    w.next->setVisible(!last);
    w.finish->setVisible(last);
    dockButtons(w, rtl);
}
