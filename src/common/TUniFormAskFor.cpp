#include "common/TUniFormAskFor.h"

#include "common/AppTexts.h"
#include "common/DecorateForm.h"
#include "common/ScreenKit.h"
#include "common/detail/SessionAccess.h"
#include "common/detail/SessionDialog.h"
#include "library/LibUtils.h"
#include "platform/web/Button.h"
#include "platform/web/Edit.h"
#include "platform/web/Label.h"
#include "platform/web/Panel.h"
#include "platform/web/Session.h"

namespace web = platform::web;
namespace detail = common::detail;

TUniFormAskFor::TUniFormAskFor(web::Session& session)
    : Form(session, kFormName), Fx("Fx", kFormName)
{
    setWidth(420);
    setHeight(200);
    Fx.LoadItems({
        {1, "من فضلك أدخل البيانات المطلوبة أو إضغط مفتاح [إهمال].",
         "Please enter specified data or press [Cancel] button."},
        {2, "القيمة المدخلة غير صحيحة. من فضلك أدخل رقم بين @1 و @2.",
         "Incorrect number. Please enter number between @1 and @2."},
    });

    setCaption(web::Text("إدخال", "Input")); // until the caller names the question
    const kit::OkCancel bar = kit::AddOkCancel(this);
    btnOk = bar.ok;
    btnOk->onClick = [this] { btnOkClick(); };
    btnCancel = bar.cancel;
    auto* body = kit::AddContent(this, "pnlBody", 12);
    Prompt_1 = new web::Label(body, "Prompt_1");
    Prompt_1->setWordWrap(true);
    Prompt_1->setWidth(kit::kWholeLine);
    F1 = new web::Edit(body, "F1");
    F1->setWidth(kit::kWholeLine);
    F1->setCaption(web::Text("القيمة", "Value")); // its name, until the caller's prompt

    DecorateForm(this, bsSizeable, fsNormal, poScreenCenter, {&Fx});
    if (detail::loggedInUserId(session) == 0)
        close();
}

void TUniFormAskFor::btnOkClick()
{
    F1->setFocus();
    if (!AllowEmpty && IsBlank(F1->text()))
        RaiseErrorMsg(Fx.GetItem(1), this);
    setModalResult(web::mrOk);
}

void ShowAskFor(TAskForCallback callBack, const std::string& caption, const std::string& prompt,
                const std::string& value, bool allowEmpty)
{
    web::Session& s = web::Session::current();
    TUniFormAskFor* f = detail::sessionDialog<TUniFormAskFor>(s);
    if (!caption.empty())
        f->setCaption(web::Text(caption));
    f->Prompt_1->setCaption(web::Text(prompt));
    if (!prompt.empty())
        f->F1->setCaption(web::Text(prompt));
    f->F1->setText(value);
    f->AllowEmpty = allowEmpty;
    f->showModal([f, cb = std::move(callBack)](int result) {
        if (cb)
            cb(*f, result);
    });
}
