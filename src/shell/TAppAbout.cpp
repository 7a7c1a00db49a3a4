#include "shell/TAppAbout.h"

#include "common/DecorateForm.h"
#include "common/ScreenKit.h"
#include "platform/web/Button.h"
#include "platform/web/Image.h"
#include "platform/web/Label.h"
#include "platform/web/Panel.h"
#include "platform/web/Session.h"
#include "shell/TUniMainModule.h"

#include <filesystem>

using namespace platform::web;

TAppAbout::TAppAbout(Session& s) : Form(s, "AppAbout")
{
    setCaption("معلومات", "About");
    setHint(Text("معلومات", "About"));
    setBounds(0, 0, 480, 300);
    setAutoSize(true);

    auto* bar = new kit::ButtonBar(this);
    btnOk = bar->addPrimary("btnOk", kit::texts::Ok);
    btnOk->setHint(Text("موافق", "Ok"));
    btnOk->setModalResult(mrOk);
    setCancelButton(btnOk); // Escape closes the box too

    // The logo beside the title, the description and the version; the notices under them.
    auto* body = kit::AddContent(this, "pnlBody", 16);
    ImgLogo = new Image(body, "ImgLogo");
    ImgLogo->setWidth(64);
    ImgLogo->setHeight(64);
    ImgLogo->setStretch(true);
    ImgLogo->setUrl(AppLogoUrl(s));
    auto* about = new Panel(body, "pnlAbout");
    about->setAlign(Align::Client);
    about->setChildLayout(ChildLayout::Flow, 0);
    LTitle = new Label(about, "LTitle", Text("نظام الأرشفة ومتابعة المراسلات", "Quarrimel"));
    LTitle->setHint(Text("نظام الأرشفة ومتابعة المراسلات", "Archive and correspondence"));
    LTitle->setFontBold(true);
    LDescription = new Label(
        about, "LDescription",
        Text("أرشفة الوثائق ومتابعة المراسلات", "Document archiving and correspondence tracking"));
    LDescription->setWordWrap(true);
    LVer = new Label(about, "LVer", Text("الإصدار: 1.0.47", "Ver: 1.0.47"));
    LVer->setHint(Text("الإصدار: 1.0.47", "Version: 1.0.47"));
    LVer->setFontColor("#667383");
    auto* lblMaker =
        new Label(body, "lblMaker",
                  Text("© Quarrimel. جميع الحقوق محفوظة.", "© Quarrimel. All rights reserved."));
    auto* lblContact = new Label(body, "lblContact",
                                 Text("للدعم الفني راجع مسؤول النظام لديك.",
                                      "For support, please contact your system administrator."));
    lblContact->setFontColor("#667383");
    for (Label* l : {LTitle, LDescription, LVer, lblMaker, lblContact})
        l->setWidth(kit::kWholeLine);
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

std::string AppLogoUrl(Session& s)
{
    const std::filesystem::path logo =
        std::filesystem::path(UniMainModule().StartFolder) / "Imgs/LOGO.GIF";
    std::error_code ec;
    if (std::filesystem::is_regular_file(logo, ec))
        return s.cacheFileFrom(logo, "LOGO.GIF");
    return "/web/imgs/logo.svg";
}
