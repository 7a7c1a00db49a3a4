#include "common/TFormUrlView.h"

#include "common/DecorateForm.h"
#include "common/ScreenKit.h"
#include "platform/web/Button.h"
#include "platform/web/Panel.h"
#include "platform/web/Session.h"
#include "platform/web/UrlFrame.h"
#include "session/SessionContext.h"

using namespace platform::web;

TFormUrlView::TFormUrlView(Session& s) : Form(s, "FormUrlView")
{
    setCaption("التقرير", "Report");
    setBounds(0, 0, 900, 640);
    auto* bar = new kit::ButtonBar(this, "UniPanel1");
    UniPanel1 = bar;
    btnClose = bar->addPrimary("btnClose", Text("خروج", "Close")); // the window's only action
    btnClose->setHint(Text("خروج [ESC]", "Close [ESC]"));
    btnClose->setCancel(true);
    btnClose->onClick = [this] { btnCloseClick(); };
    setCancelButton(btnClose);
    URLFrame = new UrlFrame(this, "URLFrame");
    URLFrame->setAlign(Align::Client);
    onShow = [this] { UniFormShow(); };
    UniFormCreate();
}

void TFormUrlView::UniFormCreate()
{
    DecorateForm(this, bsSizeable, fsNormal, poScreenCenter);
    if (CurrentSession().LoginUserInfo.User_id == 0)
        close();
}

void TFormUrlView::UniFormShow()
{
    const Form* page = session().mainForm();
    if (!page || page == this)
        return;
    // The main page fills the browser; its size is known only when it was given one.
    if (page->height() > 0 && page->height() < height()) {
        setPosition(FormPosition::None);
        setHeight(page->height());
        setTop(0);
    }
    if (page->width() > 0 && page->width() < width()) {
        setPosition(FormPosition::None);
        setWidth(page->width());
        setLeft(0);
    }
}

void TFormUrlView::btnCloseClick()
{
    close();
}
