#pragma once
// The date picker: a month of day buttons in the Gregorian or the Hijri calendar, with month
// and year steps and typed day, month and year. Its answer is SelectedDate (an integer date
// in the calendar of IsHijri; 0 = none).
#include "platform/web/Form.h"

#include <functional>

namespace platform::web {
class Button;
class Edit;
class Label;
class RadioGroup;
} // namespace platform::web
namespace kit {
class CaptionFrame;
}

class TTUniFormCalendar : public platform::web::Form {
public:
    static constexpr const char* kFormName = "UniFormCalendar";

    explicit TTUniFormCalendar(platform::web::Session& session);

    bool IsHijri = false;
    int CallerTag = 0; // kept for the caller; never read here
    int CalYear = 0, CalMonth = 0, CalDay = 0;
    int SelectedDate = 0;

    // Shows SelectedDate (today when 0) in the calendar of IsHijri.
    void InitCalendar();

    // The day button of column c (week 1 to 6) and row r (weekday 1 = Saturday to 7).
    // The selected day's button is marked (MarkedDay).
    platform::web::Button* DayButton(int c, int r) const { return days_[c - 1][r - 1]; }

    platform::web::Button* MarkedDay() const { return marked_; }

    platform::web::Label* LD[7] = {};
    platform::web::RadioGroup* G = nullptr;
    platform::web::Edit* edtDay = nullptr;
    platform::web::Edit* edtMonth = nullptr;
    platform::web::Edit* edtYear = nullptr;
    platform::web::Button* UniButton1 = nullptr;     // month down
    platform::web::Button* UniButton2 = nullptr;     // month up
    platform::web::Button* UniButton3 = nullptr;     // year down
    platform::web::Button* UniButton4 = nullptr;     // year up
    kit::CaptionFrame* ToolBar = nullptr;         // shows the selected date
    platform::web::Button* btnOk = nullptr;
    platform::web::Button* btnCancel = nullptr;

private:
    void FillGrid();
    void ShowSelected(); // edits, tool bar text and the grid follow SelectedDate
    void SetEdits();
    void DayClick(platform::web::Button& b);
    void GChange();
    void Step(int months);
    void edtDayChange();
    void edtMonthChange();
    void edtYearChange();
    void btnOkClick();

    platform::web::Button* days_[6][7] = {};
    platform::web::Button* marked_ = nullptr; // the selected day's button
};

using TCalendarCallback = std::function<void(TTUniFormCalendar& form, int modalResult)>;

// Opens the session's date picker on today (in Hijri when isHijri) and returns at once;
// callBack gets the form and the modal result (1 OK, 2 Cancel) when it closes.
void ShowFormCalendar(TCalendarCallback callBack, bool isHijri, int tag);
