/*
 * Parses and formats dd/mm/yyyy dates and backs an edit control that reads its text as an integer,
 * float, date or hex. The edit can register itself with a data store and handles key events from
 * the browser. A key passes through the form's preview, the screen's handler, Enter and arrow
 * focus moves, and last Escape to the form's cancel button.
 */
#include "library/Tx60Edit.h"

#include "library/LibUtils.h"
#include "library/ServerBoxes.h"
#include "library/Tx60DataStore.h"

#include "platform/web/Button.h"
#include "platform/web/Form.h"

#include <boost/json.hpp>

#include <algorithm>

#include <cmath>
#include <cstdio>

namespace web = platform::web;

namespace {

// Controls that take the focus, in the form's order.
void focusable(web::Control* c, std::vector<web::Control*>& out)
{
    // Kinds that count as focus stops. An invisible or disabled control returns before its
    // children, so its whole subtree is skipped.
    static const std::string_view kinds[] = {"edit", "combo", "check", "radio", "button",
                                             "date", "time",  "grid",  "tree"};
    if (!c->visible() || !c->enabled())
        return;
    for (std::string_view k : kinds)
        if (c->kind() == k) {
            out.push_back(c);
            break;
        }
    for (web::Control* child : c->children())
        focusable(child, out);
}

int digitsValue(std::string_view s, std::size_t& i, int maxDigits)
{
    int v = 0, n = 0;
    // Reads at most maxDigits digits and advances i: "123" with a maximum of 2 gives 12 and leaves
    // i on '3'; no digit gives -1.
    while (i < s.size() && n < maxDigits && s[i] >= '0' && s[i] <= '9') {
        v = v * 10 + (s[i] - '0');
        ++i;
        ++n;
    }
    return n ? v : -1;
}

} // namespace

std::string FormatProcessDate(TDateTime v, bool withTime)
{
    int y, m, d, h = 0, n = 0, s = 0, ms = 0;
    // An infinite or NaN value, or one that does not decode, formats as "#Error#".
    if (!std::isfinite(v) || !TryDecodeDate(v, y, m, d) || !TryDecodeTime(v, h, n, s, ms))
        return "#Error#";
    char buf[40];
    // The time is shown only when asked for and not midnight: 14:07:00 on 5 March gives
    // "05/03/2024 14:07:00".
    if (withTime && (h || n || s))
        std::snprintf(buf, sizeof buf, "%02d/%02d/%04d %02d:%02d:%02d", d, m, y, h, n, s);
    else
        std::snprintf(buf, sizeof buf, "%02d/%02d/%04d", d, m, y);
    return buf;
}

std::optional<TDateTime> ParseProcessDate(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ')
        ++i;
    // Day and month may be separated by '/' or '-', but the month must use the same one:
    // "1-2-2024" parses, "1/2-2024" does not.
    const int d = digitsValue(text, i, 2);
    if (d < 0 || i >= text.size() || (text[i] != '/' && text[i] != '-'))
        return std::nullopt;
    const char sep = text[i++];
    const int m = digitsValue(text, i, 2);
    if (m < 0 || i >= text.size() || text[i] != sep)
        return std::nullopt;
    ++i;
    // The year is taken as written, up to four digits; "24" stays year 24 with no century added.
    const int y = digitsValue(text, i, 4);
    if (y < 0)
        return std::nullopt;
    auto date = TryEncodeDate(y, m, d);
    if (!date)
        return std::nullopt;
    while (i < text.size() && text[i] == ' ')
        ++i;
    // A date alone, with optional trailing spaces, is complete.
    if (i == text.size())
        return date;
    // The time must be hh:mm with optional :ss, then only spaces; milliseconds are always 0.
    const int h = digitsValue(text, i, 2);
    if (h < 0 || i >= text.size() || text[i] != ':')
        return std::nullopt;
    ++i;
    const int n = digitsValue(text, i, 2);
    int s = 0;
    if (n < 0)
        return std::nullopt;
    if (i < text.size() && text[i] == ':') {
        ++i;
        s = digitsValue(text, i, 2);
        if (s < 0)
            return std::nullopt;
    }
    while (i < text.size() && text[i] == ' ')
        ++i;
    if (i != text.size())
        return std::nullopt;
    auto time = TryEncodeTime(h, n, s, 0);
    if (!time)
        return std::nullopt;
    return *date + *time;
}

Tx60Edit::Tx60Edit(web::Control* parent, std::string name) : Edit(parent, std::move(name))
{
    setColor("#FFFFFF");
    setWidth(93);
}

Tx60Edit::~Tx60Edit()
{
    // Unregistering stops the store from calling getter and setter lambdas that still capture this
    // edit.
    if (store_)
        store_->DeleteControl(name());
}

int Tx60Edit::AsInteger() const
{
    return StrToIntOrZero(text());
}

void Tx60Edit::AsInteger(int v)
{
    setText(std::to_string(v));
}

double Tx60Edit::AsFloat() const
{
    return StrToFloatOrZero(text());
}

void Tx60Edit::AsFloat(double v)
{
    setText(std::isfinite(v) ? VariantToText(v) : std::string("#Error#"));
}

TDateTime Tx60Edit::AsDate() const
{
    const auto v = ParseProcessDate(text());
    // Any time part is floored away; text that does not parse reads as 0.
    return v ? std::floor(*v) : 0;
}

void Tx60Edit::AsDate(TDateTime v)
{
    // The value 0 and empty text stand for each other in both the date and date-time setters.
    setText(v == 0 ? std::string() : FormatProcessDate(std::trunc(v), false));
}

TDateTime Tx60Edit::AsDateTime() const
{
    return ParseProcessDate(text()).value_or(0);
}

void Tx60Edit::AsDateTime(TDateTime v)
{
    setText(v == 0 ? std::string() : FormatProcessDate(v, true));
}

std::string Tx60Edit::AsHex() const
{
    char buf[16];
    // The integer is printed as unsigned upper-case hex: 255 gives "FF".
    std::snprintf(buf, sizeof buf, "%X", static_cast<unsigned>(AsInteger()));
    return buf;
}

void Tx60Edit::AsHex(std::string_view hex)
{
    AsInteger(HexToInt(hex));
}

bool Tx60Edit::IsEmpty() const
{
    return IsBlank(text());
}

void Tx60Edit::_DataStore(Tx60DataStore* store)
{
    // Setting the same store again changes nothing; otherwise the name moves from the old store to
    // the new one.
    if (store_ == store)
        return;
    if (store_)
        store_->DeleteControl(name());
    store_ = store;
    if (store_)
        store_->AddControl(
            name(), [this] { return text(); }, [this](const std::string& t) { setText(t); });
}

void Tx60Edit::listenedEvents(std::vector<std::string_view>& out) const
{
    Edit::listenedEvents(out);
    // "key" is added only once, so the browser sends key events whatever the base edit listens to.
    if (std::find(out.begin(), out.end(), "key") == out.end())
        out.push_back("key");
}

void Tx60Edit::handleEvent(std::string_view type, const boost::json::object& args)
{
    if (type != "key") {
        Edit::handleEvent(type, args);
        return;
    }
    web::Key k;
    // A missing or non-string key leaves the key empty; a missing or non-bool flag counts as
    // false.
    if (auto* v = args.if_contains("key"); v && v->is_string())
        k.key = std::string(v->get_string());
    auto flag = [&](const char* n) {
        auto* v = args.if_contains(n);
        return v && v->is_bool() && v->get_bool();
    };
    k.shift = flag("shift");
    k.ctrl = flag("ctrl");
    k.alt = flag("alt");
    // The form's preview, then the screen's handler, then the edit's own keys; the default
    // and cancel buttons only get what no one took.
    web::Form* f = form();
    if (f && f->keyPreview()) {
        f->onKeyDown(*f, k);
        if (k.handled)
            return;
    }
    onKeyDown(*this, k);
    // A key moveFocus takes, including one it takes without moving, goes no further.
    if (k.handled || moveFocus(k) || !f)
        return;
    // Only Escape reaches a button, and only when the cancel button is visible and enabled.
    web::Button* b = k.key == "Escape" ? f->cancelButton() : nullptr;
    if (b && b->visible() && b->enabled())
        b->click();
}

bool Tx60Edit::moveFocus(const web::Key& key)
{
    const bool plain = !key.shift && !key.ctrl && !key.alt;
    // Enter moves forward with any modifiers; Down moves forward and Up back only with none.
    const bool forward = key.key == "Enter" || (plain && key.key == "Down");
    if (!forward && !(plain && key.key == "Up"))
        return false;
    web::Form* f = form();
    // The key still counts as taken when there is no form or nowhere to move.
    if (!f)
        return true;
    std::vector<web::Control*> order;
    focusable(f, order);
    const auto self = std::find(order.begin(), order.end(), this);
    if (order.size() < 2 || self == order.end())
        return true;
    const std::size_t i = static_cast<std::size_t>(self - order.begin());
    const std::size_t n = order.size();
    // The move wraps around: with 4 stops, forward from index 3 goes to 0, and back from 0 goes to
    // 3.
    order[forward ? (i + 1) % n : (i + n - 1) % n]->setFocus();
    return true;
}
