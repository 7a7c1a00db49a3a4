#include "common/TAskForRangeF.h"

#include "common/DecorateForm.h"
#include "common/ScreenKit.h"
#include "common/TTUniFormCalendar.h"
#include "common/TextUtils.h"
#include "common/detail/SessionAccess.h"
#include "common/detail/SessionDialog.h"
#include "library/IntDates.h"
#include "platform/web/Button.h"
#include "platform/web/Edit.h"
#include "platform/web/Label.h"
#include "platform/web/Panel.h"
#include "platform/web/Session.h"

namespace web = platform::web;
namespace detail = common::detail;

TAskForRangeF::TAskForRangeF(web::Session& session) : Form(session, kFormName)
{
    setCaption(web::Text("الفترة", "Date range"));
    setWidth(360);
    setHeight(240);

    const web::Text title("الفترة", "Date range");
    FormCap = new kit::CaptionFrame(this, "FormCap", title);
    const kit::OkCancel bar = kit::AddOkCancel(this);
    btnOk = bar.ok;
    btnOk->setModalResult(web::mrOk);
    btnCancel = bar.cancel;

    auto* rows = new kit::FieldRows(this, "rowsRange");
    rows->setAlign(web::Align::Client);
    const web::Text pick("اختيار التاريخ من التقويم", "Choose the date on the calendar");
    const auto dateRow = [&](const char* label, web::Text caption, const char* edit,
                             const char* button, web::Edit*& e, web::Button*& b) {
        web::Panel* row = rows->addRow(caption, label);
        e = new web::Edit(row, edit);
        e->setCaption(caption);
        e->setReadOnly(true);
        e->setAlign(web::Align::Client);
        b = new web::Button(row, button);
        b->setGlyph("calendar");
        b->setHint(pick);
        b->setWidth(44);
    };
    dateRow("lblFrom", web::Text("من", "From"), "xDateFrom", "btnDateFrom", xDateFrom,
            btnDateFrom);
    dateRow("lblTo", web::Text("إلى", "To"), "xDateTo", "BtnDateTo", xDateTo, BtnDateTo);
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
    detail::showSessionDialog<TAskForRangeF>(std::move(callBack));
}
