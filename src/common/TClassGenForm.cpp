#include "common/TClassGenForm.h"

#include "common/DecorateForm.h"
#include "common/ScreenKit.h"
#include "common/detail/SessionAccess.h"
#include "common/detail/SessionDialog.h"
#include "platform/web/Button.h"
#include "platform/web/FrameRegistry.h"
#include "platform/web/Panel.h"
#include "platform/web/Session.h"

namespace web = platform::web;
namespace detail = common::detail;

namespace {
constexpr int kButtonsHeight = 44;
}

TClassGenForm::TClassGenForm(web::Session& session) : Form(session, kFormName)
{
    setWidth(480);
    setHeight(360);
    const kit::OkCancel bar = kit::AddOkCancel(this);
    pnlButtons = bar.bar;
    btnOk = bar.ok;
    btnOk->setModalResult(web::mrOk);
    btnCancel = bar.cancel;
    UniScrollBox1 = new web::ScrollBox(this, "UniScrollBox1");
    UniScrollBox1->setAlign(web::Align::Client);

    DecorateForm(this, bsSizeable, fsNormal, poScreenCenter);
    if (detail::loggedInUserId(session) == 0)
        close();
}

void ShowClassGenForm(TClassGenCallback callBack, const std::string& frameClassName)
{
    if (!web::frameClassRegistered(frameClassName))
        throw EClassNotFound("Class " + frameClassName + " not found");
    web::Session& s = web::Session::current();
    TClassGenForm* f = detail::sessionDialog<TClassGenForm>(s);
    if (f->Frame) // a host still open from an earlier call gets the new frame
        delete f->Frame;
    std::string name = frameClassName;
    if (name.size() > 1 && (name[0] == 'T' || name[0] == 't'))
        name.erase(0, 1);
    f->FrameClass = frameClassName;
    f->Frame = web::createFrame(frameClassName, f->UniScrollBox1, name);
    f->Frame->setAlign(web::Align::Client);
    f->Frame->setLeft(0);
    f->Frame->setTop(0);
    if (f->Frame->width() > 0)
        f->setWidth(f->Frame->width());
    if (f->Frame->height() > 0)
        f->setHeight(f->Frame->height() + kButtonsHeight);
    DecorateForm(f, bsSizeable, fsNormal, poScreenCenter);
    if (detail::loggedInUserId(s) == 0) {
        f->close();
        return;
    }
    f->showModal([f, cb = std::move(callBack)](int result) {
        if (cb)
            cb(*f, result);
    });
}
