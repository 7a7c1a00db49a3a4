#include "common/TTUniFormCalendar.h"

#include "common/AppTexts.h"
#include "common/CalendarSteps.h"
#include "common/DecorateForm.h"
#include "common/ScreenKit.h"
#include "common/TextUtils.h"
#include "common/detail/SessionAccess.h"
#include "common/detail/SessionDialog.h"
#include "library/IntDates.h"
#include "library/LibUtils.h"
#include "platform/web/Button.h"
#include "platform/web/Edit.h"
#include "platform/web/Label.h"
#include "platform/web/Panel.h"
#include "platform/web/RadioGroup.h"
#include "platform/web/Session.h"

#include <algorithm>

namespace web = platform::web;
namespace detail = common::detail;

namespace {

const web::Text kWeekdays[7] = {
    {"السبت", "Saturday"},   {"الأحد", "Sunday"},       {"الاثنين", "Monday"},
    {"الثلاثاء", "Tuesday"}, {"الأربعاء", "Wednesday"}, {"الخميس", "Thursday"},
    {"الجمعة", "Friday"},
};

// The marked day's colours.
constexpr const char* kMarkColor = "#1d5fbf";
constexpr const char* kMarkFont = "#ffffff";
const web::Text kNoDay("خارج الشهر", "Outside the month");

web::Button* stepButton(web::Control* parent, const char* name, const char* arrow,
                        web::Text hint)
{
    auto* b = new web::Button(parent, name, web::Text(arrow));
    b->setHint(hint);
    b->setWidth(44);
    return b;
}

web::Edit* numberEdit(web::Control* parent, const char* name, int digits, web::Text caption)
{
    auto* e = new web::Edit(parent, name, web::EditMode::Digits);
    e->setMaxLength(digits);
    e->setWidth(digits == 4 ? 64 : 48);
    e->setCaption(caption);
    e->setHint(caption);
    return e;
}

// Row of a Gregorian date's weekday: Saturday 1, Sunday 2, ... Friday 7.
int weekdayRow(int gregorian)
{
    // Day 0 of the date-time count (30 December 1899) was a Saturday.
    const long days = static_cast<long>(IntToDate(gregorian));
    return static_cast<int>(((days % 7) + 7) % 7) + 1;
}

int today()
{
    return DateToInt(Date());
}

web::Text DateBarText(int d)
{
    std::string s;
    IntDateToText(d, s);
    return web::Text(s);
}

int editValue(const web::Edit* e)
{
    return StrToIntOrZero(e->text());
}

} // namespace

TTUniFormCalendar::TTUniFormCalendar(web::Session& session) : Form(session, kFormName)
{
    setCaption(web::Text(" التقويم", "Calendar"));
    setWidth(460);
    setHeight(620);
    setAutoSize(true);

    const kit::OkCancel bar = kit::AddOkCancel(this);
    btnOk = bar.ok;
    btnOk->onClick = [this] { btnOkClick(); };
    btnCancel = bar.cancel;

    auto* body = kit::AddContent(this, "pnlBody", 8);
    // One line per weekday: its name, then its day in each of the six weeks.
    int nameWidth = 0;
    for (const web::Text& t : kWeekdays)
        nameWidth = std::max(nameWidth, kit::TextWidth(t) + 8);
    for (int r = 1; r <= 7; ++r) {
        auto* line = new web::Panel(body, "pnlWeekday" + std::to_string(r));
        line->setChildLayout(web::ChildLayout::Flow, 1);
        line->setWidth(kit::kWholeLine);
        LD[r - 1] = new web::Label(line, "LD" + std::to_string(r), kWeekdays[r - 1]);
        LD[r - 1]->setWidth(nameWidth);
        for (int c = 1; c <= 6; ++c) {
            auto* b = new web::Button(line, "W" + std::to_string(c) + std::to_string(r));
            b->setWidth(48);
            b->setHeight(34);
            b->onClick = [this, b] { DayClick(*b); };
            days_[c - 1][r - 1] = b;
        }
    }

    G = new web::RadioGroup(body, "G", web::Text(" نوع التقويم ", " Calendar type "));
    G->setItems({web::Text("ميلادي", "Gregorian"), web::Text("هجري", "Hijri")});
    G->setColumns(2);
    G->setWidth(kit::kWholeLine);
    G->setHeight(60);
    G->onChange = [this] { GChange(); };

    auto* typed = new web::Panel(body, "pnlTyped");
    typed->setChildLayout(web::ChildLayout::Flow, 2);
    typed->setWidth(kit::kWholeLine);
    edtDay = numberEdit(typed, "edtDay", 2, web::Text("اليوم", "Day"));
    edtDay->onChange = [this] { edtDayChange(); };
    edtMonth = numberEdit(typed, "edtMonth", 2, web::Text("الشهر", "Month"));
    edtMonth->onChange = [this] { edtMonthChange(); };
    UniButton2 = stepButton(typed, "UniButton2", "▲", web::Text("الشهر التالي", "Next month"));
    UniButton2->onClick = [this] { Step(1); };
    UniButton1 = stepButton(typed, "UniButton1", "▼", web::Text("الشهر السابق", "Previous month"));
    UniButton1->onClick = [this] { Step(-1); };
    edtYear = numberEdit(typed, "edtYear", 4, web::Text("السنة", "Year"));
    edtYear->onChange = [this] { edtYearChange(); };
    UniButton4 = stepButton(typed, "UniButton4", "▲", web::Text("السنة التالية", "Next year"));
    UniButton4->onClick = [this] { Step(12); };
    UniButton3 = stepButton(typed, "UniButton3", "▼", web::Text("السنة السابقة", "Previous year"));
    UniButton3->onClick = [this] { Step(-12); };

    ToolBar = new kit::CaptionFrame(body, "ToolBar", {});
    ToolBar->setAlign(web::Align::None);
    ToolBar->setWidth(kit::kWholeLine);

    DecorateForm(this, bsSizeable, fsNormal, poScreenCenter);
}

void TTUniFormCalendar::InitCalendar()
{
    G->setItemIndex(IsHijri ? 1 : 0);
    if (SelectedDate == 0)
        SelectedDate = IsHijri ? SwitchIntDateCalendar(today()) : today();
    DecodeIntDate(SelectedDate, CalYear, CalMonth, CalDay);
    SetEdits();
    ToolBar->setText(DateBarText(SelectedDate));
    FillGrid();
}

void TTUniFormCalendar::SetEdits()
{
    DecodeIntDate(SelectedDate, CalYear, CalMonth, CalDay);
    edtDay->setText(std::to_string(CalDay));
    edtMonth->setText(std::to_string(CalMonth));
    edtYear->setText(std::to_string(CalYear));
}

void TTUniFormCalendar::ShowSelected()
{
    SetEdits();
    ToolBar->setText(DateBarText(SelectedDate));
    FillGrid();
}

void TTUniFormCalendar::FillGrid()
{
    int y, m, d;
    DecodeIntDate(SelectedDate, y, m, d);
    const int first = EncodeIntDate(y, m, 1);
    int startRow, length;
    if (IsHijri) {
        startRow = weekdayRow(SwitchIntDateCalendar(first));
        length = DaysInIntDateMonth(first);
    } else {
        startRow = weekdayRow(first);
        length = DaysInAMonth(y, m);
    }
    // Cells run down column 1 from row 1, then down the next columns.
    for (int k = 0; k < 42; ++k) {
        web::Button* b = days_[k / 7][k % 7];
        const int day = k - (startRow - 1) + 1;
        if (day >= 1 && day <= length) {
            b->setCaption(web::Text(std::to_string(day)));
            b->setHint({});
            b->setEnabled(true);
        } else {
            b->setCaption(web::Text{});
            b->setHint(kNoDay); // a cell outside the month still has a name
            b->setEnabled(false);
        }
    }
    // The selected day is marked by its colours.
    const std::string dayText = std::to_string(d);
    if (marked_) {
        marked_->setColor({});
        marked_->setFontColor({});
        marked_ = nullptr;
    }
    for (auto& column : days_)
        for (web::Button* b : column)
            if (b->captionText().en == dayText) {
                marked_ = b;
                b->setColor(kMarkColor);
                b->setFontColor(kMarkFont);
                return;
            }
}

void TTUniFormCalendar::DayClick(web::Button& b)
{
    const int day = StrToIntOrZero(b.captionText().en);
    if (day < 1)
        return;
    int y, m, d;
    DecodeIntDate(SelectedDate, y, m, d);
    SelectedDate = EncodeIntDate(y, m, day);
    ShowSelected();
    ToolBar->setFocus();
}

void TTUniFormCalendar::GChange()
{
    const bool hijri = G->itemIndex() == 1;
    if (hijri == IsHijri)
        return;
    const int switched = SwitchIntDateCalendar(SelectedDate);
    if (switched == 0) { // a day the Hijri years of the calendar cannot hold (after 1499)
        G->setItemIndex(IsHijri ? 1 : 0);
        return;
    }
    SelectedDate = switched;
    IsHijri = hijri;
    ShowSelected();
}

void TTUniFormCalendar::Step(int months)
{
    SelectedDate = IncCalendarMonths(SelectedDate, months);
    ShowSelected();
}

void TTUniFormCalendar::edtDayChange()
{
    if (edtDay->text().size() != 2)
        return;
    const int v = editValue(edtDay);
    if (v < 1 || v > 31)
        edtDay->setText("1");
    else
        edtMonth->setFocus();
}

void TTUniFormCalendar::edtMonthChange()
{
    if (edtMonth->text().size() != 2)
        return;
    const int v = editValue(edtMonth);
    if (v < 1 || v > 12)
        edtMonth->setText(std::to_string(CalMonth));
    else
        edtYear->setFocus();
}

void TTUniFormCalendar::edtYearChange()
{
    if (edtYear->text().size() != 4)
        return;
    const int v = editValue(edtYear);
    const bool hijri = G->itemIndex() == 1;
    const bool outside = hijri ? (v < 1334 || v > 1482) : (v < 1911 || v > 2049);
    if (outside)
        edtYear->setText(std::to_string(CalYear));
    CalYear = editValue(edtYear);
    SelectedDate = EncodeIntDate(CalYear, CalMonth, CalDay);
}

void TTUniFormCalendar::btnOkClick()
{
    CalDay = editValue(edtDay);
    CalMonth = editValue(edtMonth);
    CalYear = editValue(edtYear);
    const int first = EncodeIntDate(CalYear, CalMonth, 1);
    const bool yearOk = IsHijri ? IsHijriIntDate(first) : (CalYear >= 1 && !IsHijriIntDate(first));
    if (!yearOk || CalMonth < 1 || CalMonth > 12 || CalDay < 1)
        RaiseErrorMsg(ChooseText("التاريخ غير صحيح.", "The date is not valid."), this);
    // A typed 31 in a shorter month means its last day, not a date that does not exist.
    const int length = DaysInIntDateMonth(first);
    if (CalDay > length)
        CalDay = length;
    SelectedDate = EncodeIntDate(CalYear, CalMonth, CalDay);
    setModalResult(web::mrOk);
}

void ShowFormCalendar(TCalendarCallback callBack, bool isHijri, int tag)
{
    web::Session& s = web::Session::current();
    TTUniFormCalendar* f = detail::sessionDialog<TTUniFormCalendar>(s);
    f->IsHijri = isHijri;
    f->CallerTag = tag;
    f->SelectedDate = isHijri ? SwitchIntDateCalendar(today()) : today();
    f->InitCalendar();
    f->showModal([f, cb = std::move(callBack)](int result) {
        if (cb)
            cb(*f, result);
    });
}
