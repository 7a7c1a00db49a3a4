#include "common/TTUniFormCalendar.h"

#include "common/AppTexts.h"
#include "common/CalendarSteps.h"
#include "common/DecorateForm.h"
#include "common/ScreenKit.h"
#include "common/TextUtils.h"
#include "common/detail/CaptionPanel.h"
#include "common/detail/SessionAccess.h"
#include "common/detail/SessionDialog.h"
#include "library/IntDates.h"
#include "library/LibUtils.h"
#include "platform/web/Button.h"
#include "platform/web/Edit.h"
#include "platform/web/Image.h"
#include "platform/web/Label.h"
#include "platform/web/RadioGroup.h"
#include "platform/web/Session.h"

namespace web = platform::web;
namespace detail = common::detail;

namespace {

const web::Text kWeekdays[7] = {
    {"السبت", "Saturday"},   {"الأحد", "Sunday"},       {"الاثنين", "Monday"},
    {"الثلاثاء", "Tuesday"}, {"الأربعاء", "Wednesday"}, {"الخميس", "Thursday"},
    {"الجمعة", "Friday"},
};

// The day buttons: weeks in columns after the weekday names, days in rows, 28 px buttons on a
// 30 px pitch (the month is built at run time, so it keeps fixed positions; nothing touches).
constexpr int kPitch = 30;
constexpr int kDay = 28;
int buttonLeft(int c)
{
    return 104 + kPitch * (c - 1);
}
int buttonTop(int r)
{
    return 8 + kPitch * (r - 1);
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
    setWidth(300);
    setHeight(480);

    const kit::OkCancel bar = kit::AddOkCancel(this);
    btnOk = bar.ok;
    btnCancel = bar.cancel;
    btnOk->onClick = [this] { btnOkClick(); };

    for (int r = 1; r <= 7; ++r) {
        LD[r - 1] = new web::Label(this, "LD" + std::to_string(r), kWeekdays[r - 1]);
        LD[r - 1]->setBounds(8, buttonTop(r), 92, kDay);
    }
    // Under the day buttons, exactly the marked day's size, so the marked day stays clickable.
    Box = new web::Image(this, "Box");
    Box->setUrl(ButtonPictureUrl("Box"));
    Box->setStretch(true);
    Box->setBounds(buttonLeft(1), buttonTop(1), kDay, kDay);
    for (int c = 1; c <= 6; ++c)
        for (int r = 1; r <= 7; ++r) {
            auto* b = new web::Button(this, "W" + std::to_string(c) + std::to_string(r));
            b->setBounds(buttonLeft(c), buttonTop(r), kDay, kDay);
            b->onClick = [this, b] { DayClick(*b); };
            days_[c - 1][r - 1] = b;
        }

    const int below = buttonTop(7) + kDay + 8;
    G = new web::RadioGroup(this, "G", web::Text("نوع التقويم", "Calendar type"));
    G->setItems({web::Text("ميلادي", "Gregorian"), web::Text("هجري", "Hijri")});
    G->setColumns(2);
    G->setBounds(8, below, 276, 64);
    G->onChange = [this] { GChange(); };

    // Day, month (with its steps) and year (with its steps by a year) on one line.
    const int edits = below + 72;
    const auto step = [this](const char* name, const char* arrow, int top, int left, int by,
                             web::Text hint) {
        auto* b = new web::Button(this, name, web::Text(arrow));
        b->setBounds(left, top, 28, 16);
        b->setHint(std::move(hint));
        b->onClick = [this, by] { Step(by); };
        return b;
    };
    edtDay = new web::Edit(this, "edtDay", web::EditMode::Digits);
    edtDay->setMaxLength(2);
    edtDay->setBounds(8, edits, 44, 32);
    edtDay->setHint(web::Text("اليوم", "Day"));
    edtDay->onChange = [this] { edtDayChange(); };
    edtMonth = new web::Edit(this, "edtMonth", web::EditMode::Digits);
    edtMonth->setMaxLength(2);
    edtMonth->setBounds(58, edits, 44, 32);
    edtMonth->setHint(web::Text("الشهر", "Month"));
    edtMonth->onChange = [this] { edtMonthChange(); };
    UniButton2 = step("UniButton2", "▲", edits, 104, 1, web::Text("الشهر التالي", "Next month"));
    UniButton1 = step("UniButton1", "▼", edits + 16, 104, -1,
                      web::Text("الشهر السابق", "Previous month"));
    edtYear = new web::Edit(this, "edtYear", web::EditMode::Digits);
    edtYear->setMaxLength(4);
    edtYear->setBounds(140, edits, 64, 32);
    edtYear->setHint(web::Text("السنة", "Year"));
    edtYear->onChange = [this] { edtYearChange(); };
    UniButton4 = step("UniButton4", "▲", edits, 206, 12, web::Text("السنة التالية", "Next year"));
    UniButton3 = step("UniButton3", "▼", edits + 16, 206, -12,
                      web::Text("السنة السابقة", "Previous year"));

    ToolBar = new detail::CaptionPanel(this, "ToolBar");
    ToolBar->setBounds(8, edits + 40, 276, 28);
    ToolBar->setBorder(true);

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
            b->setEnabled(true);
        } else {
            b->setCaption(web::Text{});
            b->setEnabled(false);
        }
    }
    const std::string dayText = std::to_string(d);
    for (int c = 1; c <= 6; ++c)
        for (int r = 1; r <= 7; ++r)
            if (DayButton(c, r)->captionText().en == dayText) {
                Box->setLeft(buttonLeft(c));
                Box->setTop(buttonTop(r));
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
    SelectedDate = SwitchIntDateCalendar(SelectedDate);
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
