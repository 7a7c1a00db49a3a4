#pragma once
// A date field with a calendar; the date is an integer yyyymmdd, 0 when unset.
#include "platform/web/Control.h"

namespace platform::web {

class DatePicker : public Control {
public:
    DatePicker(Control* parent, std::string name);

    int date() const { return date_; }
    bool isEmpty() const { return date_ == 0; }
    // 0 clears; an impossible date is refused (std::invalid_argument).
    void setDate(int yyyymmdd);
    void clear() { setDate(0); }
    // The Hijri text shown beside the date (the library computes it).
    void setHijriText(std::string t);
    void setReadOnly(bool r);

    NotifyEvent onChange;
    // The calendar button (a screen may open its own Gregorian/Hijri picker).
    NotifyEvent onPick;

    void describe(boost::json::object& props) const override;
    void handleEvent(std::string_view type, const boost::json::object& args) override;
    void applyClientValue(const boost::json::value& v) override;

    static bool validDate(int yyyymmdd);
    // "yyyy-mm-dd" -> yyyymmdd; 0 for empty; -1 when malformed.
    static int parse(std::string_view text);

protected:
    void listenedEvents(std::vector<std::string_view>& out) const override;

private:
    int date_ = 0;
    std::string hijri_;
    bool readOnly_ = false;
};

} // namespace platform::web

// Date and time fields usually go together.
#include "platform/web/TimePicker.h"
