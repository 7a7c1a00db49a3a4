#include "common/TAskForRangeF.h"

#include "common/DecorateForm.h"
#include "common/TTUniFormCalendar.h"
#include "common/TextUtils.h"
#include "common/detail/CaptionPanel.h"
#include "common/detail/SessionAccess.h"
#include "common/detail/SessionDialog.h"
#include "library/IntDates.h"
#include "platform/web/Button.h"
#include "platform/web/Edit.h"
#include "platform/web/Label.h"
#include "platform/web/Session.h"

namespace web = platform::web;
namespace detail = common::detail;

TAskForRangeF::TAskForRangeF(web::Session& session) : Form(session, kFormName)
{
    setCaption(web::Text("الفترة", "Date range"));
    setWidth(300);
    setHeight(190);

    FormCap = new detail::CaptionPanel(this, "FormCap", web::Text("الفترة", "Date range"));
    FormCap->setAlign(web::Align::Top);
    FormCap->setHeight(32);

    lblFrom = new web::Label(this, "lblFrom", web::Text("من", "From"));
    lblFrom->setBounds(12, 48, 50, 20);
    xDateFrom = new web::Edit(this, "xDateFrom");
    xDateFrom->setReadOnly(true);
    xDateFrom->setBounds(66, 44, 150, 24);
    btnDateFrom = new web::Button(this, "btnDateFrom", web::Text("..."));
    btnDateFrom->setBounds(222, 44, 32, 24);
    btnDateFrom->onClick = [this] { PickDate(true); };

    lblTo = new web::Label(this, "lblTo", web::Text("إلى", "To"));
    lblTo->setBounds(12, 80, 50, 20);
    xDateTo = new web::Edit(this, "xDateTo");
    xDateTo->setReadOnly(true);
    xDateTo->setBounds(66, 76, 150, 24);
    BtnDateTo = new web::Button(this, "BtnDateTo", web::Text("..."));
    BtnDateTo->setBounds(222, 76, 32, 24);
    BtnDateTo->onClick = [this] { PickDate(false); };

    btnOk = new web::Button(this, "btnOk", web::Text("موافق", "Ok"));
    btnOk->setBounds(40, 116, 100, 28);
    btnOk->setDefault(true);
    btnOk->setModalResult(web::mrOk);
    btnCancel = new web::Button(this, "btnCancel", web::Text("إلغاء", "Cancel"));
    btnCancel->setBounds(156, 116, 100, 28);
    btnCancel->setModalResult(web::mrCancel);

    // Esc alone closes without OK; with Shift, Ctrl or Alt it does nothing.
    setKeyPreview(true);
    onKeyDown = [this](web::Key& k) {
        if (k.key == "Escape") {
            k.handled = true;
            if (!k.shift && !k.ctrl && !k.alt)
                close(web::mrCancel);
        }
    };

    DecorateForm(this, bsSizeable, fsNormal, poScreenCenter);
    if (detail::loggedInUserId(session) == 0) {
        close();
        return;
    }
    RangeFrom = RangeTo = DateToInt(Date());
    xDateFrom->setText(DateText(RangeFrom));
    xDateTo->setText(DateText(RangeTo));
}

std::string TAskForRangeF::DateText(int d) const
{
    std::string s;
    FormatIntDate(d, s);
    return s;
}

void TAskForRangeF::PickDate(bool from)
{
    ShowFormCalendar(
        [this, from](TTUniFormCalendar& cal, int result) {
            if (result != web::mrOk || cal.SelectedDate == 0 || closed())
                return;
            (from ? RangeFrom : RangeTo) = cal.SelectedDate;
            (from ? xDateFrom : xDateTo)->setText(DateText(cal.SelectedDate));
        },
        false, 0);
}

void ShowAskForRange(TAskForRangeCallback callBack)
{
    web::Session& s = web::Session::current();
    TAskForRangeF* f = detail::sessionDialog<TAskForRangeF>(s);
    f->showModal([f, cb = std::move(callBack)](int result) {
        if (cb)
            cb(*f, result);
    });
}
