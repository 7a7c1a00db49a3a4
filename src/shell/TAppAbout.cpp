#include "shell/TAppAbout.h"

#include "common/DecorateForm.h"
#include "platform/web/Button.h"
#include "platform/web/Label.h"
#include "platform/web/Panel.h"
#include "platform/web/Session.h"

using namespace platform::web;

TAppAbout::TAppAbout(Session& s) : Form(s, "AppAbout")
{
    setCaption("معلومات", "About");
    setBounds(0, 0, 420, 230);
    LTitle = new Label(this, "LTitle", Text("نظام الأرشفة ومتابعة المراسلات", "Quarrimel"));
    LTitle->setHint(Text("نظام الأرشفة ومتابعة المراسلات"));
    LTitle->setBounds(20, 16, 380, 26);
    LTitle->setFontBold(true);
    LDescription =
        new Label(this, "LDescription", Text("Document archiving and correspondence tracking"));
    LDescription->setBounds(20, 48, 380, 40);
    LDescription->setWordWrap(true);
    LVer = new Label(this, "LVer", Text("Ver: 1.0.47"));
    LVer->setHint(Text("الإصدار: 1.0.47"));
    LVer->setBounds(20, 96, 200, 22);
    auto* lblMaker = new Label(this, "lblMaker", Text("Quarrimel"));
    lblMaker->setBounds(20, 124, 380, 22);
    btnOk = new Button(this, "btnOk", Text("موافق", "Ok"));
    btnOk->setBounds(160, 160, 100, 30);
    btnOk->setModalResult(mrOk);
    setDefaultButton(btnOk);
    setCancelButton(btnOk); // Escape closes the box too
    DecorateForm(this, bsDialog, fsNormal, static_cast<TPosition>(4));
}

void ShowAppAbout()
{
    Session& s = Session::current();
    auto* f = dynamic_cast<TAppAbout*>(s.findForm("AppAbout"));
    if (!f)
        f = s.create<TAppAbout>();
    f->showModal();
}
