#include "common/TAskForRangeF.h"

#include "common/DecorateForm.h"
#include "common/ScreenKit.h"
#include "common/TTUniFormCalendar.h"
#include "common/TextUtils.h"
#include "common/detail/CaptionPanel.h"
#include "common/detail/SessionAccess.h"
#include "common/detail/SessionDialog.h"
#include "library/IntDates.h"
#include "platform/web/Button.h"
#include "platform/web/Edit.h"
#include "platform/web/Label.h"
#include "platform/web/Panel.h"
#include "platform/web/Session.h"

#include <tuple>
#include <utility>

namespace web = platform::web;
namespace detail = common::detail;

TAskForRangeF::TAskForRangeF(web::Session& session) : Form(session, kFormName)
{
    setCaption(web::Text("الفترة", "Date range"));
    setWidth(360);
    setHeight(240);

    FormCap = new detail::CaptionPanel(this, "FormCap", web::Text("الفترة", "Date range"));
    FormCap->setAlign(web::Align::Top);
    FormCap->setHeight(32);

    const kit::OkCancel bar = kit::AddOkCancel(this);
    btnOk = bar.ok;
    btnOk->setModalResult(web::mrOk);
    btnCancel = bar.cancel;

    // From and To, each a labelled line: the date (read-only, chosen in the calendar) and
    // the button that opens the calendar.
    auto* rows = new kit::FieldRows(this, "rowsRange");
    rows->setAlign(web::Align::Client);
    const web::Text pickDate{"اختيار التاريخ", "Choose the date"};
    const auto dateRow = [&](web::Text caption, const char* label, const char* edit,
                             const char* button, web::Text hint) {
        web::Panel* row = rows->addRow(std::move(caption), label);
        auto* e = new web::Edit(row, edit);
        e->setReadOnly(true);
        e->setAlign(web::Align::Client);
        e->setHint(std::move(hint));
        auto* b = new web::Button(row, button, web::Text());
        b->setGlyph("calendar");
        b->setWidth(40);
        b->setHint(pickDate);
        return std::pair{e, b};
    };
    std::tie(xDateFrom, btnDateFrom) =
        dateRow(web::Text("من", "From"), "lblFrom", "xDateFrom", "btnDateFrom",
                web::Text("من تاريخ", "From date"));
    std::tie(xDateTo, BtnDateTo) = dateRow(web::Text("إلى", "To"), "lblTo", "xDateTo",
                                           "BtnDateTo", web::Text("إلى تاريخ", "To date"));
    lblFrom = findAs<web::Label>("lblFrom");
    lblTo = findAs<web::Label>("lblTo");
    btnDateFrom->onClick = [this] { PickDate(true); };
    BtnDateTo->onClick = [this] { PickDate(false); };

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
