#include "shell/TAppAbout.h"

#include "common/DecorateForm.h"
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
    setHint(Text("معلومات"));
    setBounds(0, 0, 460, 270);
    ImgLogo = new Image(this, "ImgLogo");
    ImgLogo->setBounds(20, 20, 64, 64);
    ImgLogo->setStretch(true);
    ImgLogo->setUrl(AppLogoUrl(s));
    LTitle = new Label(this, "LTitle", Text("نظام الأرشفة ومتابعة المراسلات", "Quarrimel"));
    LTitle->setHint(Text("نظام الأرشفة ومتابعة المراسلات"));
    LTitle->setBounds(100, 18, 340, 28);
    LTitle->setFontBold(true);
    LDescription = new Label(
        this, "LDescription",
        Text("أرشفة الوثائق ومتابعة المراسلات", "Document archiving and correspondence tracking"));
    LDescription->setBounds(100, 46, 340, 26);
    LDescription->setWordWrap(true);
    LVer = new Label(this, "LVer", Text("Ver: 1.0.47"));
    LVer->setHint(Text("الإصدار: 1.0.47"));
    LVer->setBounds(100, 72, 200, 26);
    LVer->setFontColor("#667383");
    auto* lblMaker =
        new Label(this, "lblMaker",
                  Text("© Quarrimel. جميع الحقوق محفوظة.", "© Quarrimel. All rights reserved."));
    lblMaker->setBounds(20, 112, 420, 26);
    auto* lblContact = new Label(this, "lblContact",
                                 Text("للدعم الفني راجع مسؤول النظام لديك.",
                                      "For support, please contact your system administrator."));
    lblContact->setBounds(20, 138, 420, 26);
    lblContact->setFontColor("#667383");
    btnOk = new Button(this, "btnOk", Text("موافق", "Ok"));
    btnOk->setHint(Text("موافق"));
    btnOk->setBounds(180, 180, 100, 34);
    btnOk->setModalResult(mrOk);
    setDefaultButton(btnOk);
    setCancelButton(btnOk); // Escape closes the box too
    DecorateForm(this, bsDialog, fsNormal, static_cast<TPosition>(4));
    // A Latin text read left to right in Arabic too, kept to the right edge like the rest (set
    // after the decoration, which flips right-justified labels).
    if (s.arabic()) {
        LVer->setRightToLeft(false);
        LVer->setAlignment(TextAlign::Right);
    }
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
