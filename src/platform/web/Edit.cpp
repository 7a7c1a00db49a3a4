/*
 * A text edit whose text, whether from the server or the page, passes through clean(). The mode
 * decides which characters stay, and a positive maxLength cuts the text to that many characters.
 * Setters mark the control changed only on a real difference. Page text is stored cleaned, and
 * changed() resends it when cleaning or read-only status leaves the page showing something else.
 */
#include "platform/web/Edit.h"

#include "platform/web/Session.h"

#include <boost/json.hpp>

namespace platform::web {

namespace {
const char* modeName(EditMode m)
{
    switch (m) {
    case EditMode::Password:
        return "password";
    case EditMode::Memo:
        return "memo";
    case EditMode::Number:
        return "number";
    case EditMode::Digits:
        return "digits";
    case EditMode::Text:
        break;
    }
    // Text, and any value the switch does not name, maps to "text".
    return "text";
}
} // namespace

Edit::Edit(Control* parent, std::string name, EditMode mode)
    : Control(parent, std::move(name), "edit"), mode_(mode)
{
}

std::string Edit::clean(std::string t) const
{
    // Digits keeps only 0-9; Number also keeps signs, the point and exponent letters; every other
    // mode except Memo loses line breaks.
    if (mode_ == EditMode::Digits)
        std::erase_if(t, [](char c) { return c < '0' || c > '9'; });
    else if (mode_ == EditMode::Number)
        std::erase_if(t, [](char c) {
            return !((c >= '0' && c <= '9') || c == '-' || c == '.' || c == '+' || c == 'e' ||
                     c == 'E');
        });
    else if (mode_ != EditMode::Memo)
        std::erase_if(t, [](char c) { return c == '\n' || c == '\r'; });
    if (maxLength_ > 0) {
        int chars = 0;
        for (std::size_t i = 0; i < t.size(); ++i)
            if ((static_cast<unsigned char>(t[i]) & 0xC0) != 0x80 && ++chars > maxLength_) {
                t.resize(i);
                break;
            }
    }
    return t;
}

void Edit::setText(std::string t)
{
    t = clean(std::move(t));
    if (t != text_) {
        text_ = std::move(t);
        changed();
    }
}

void Edit::setMode(EditMode m)
{
    if (mode_ != m) {
        mode_ = m;
        // Changing the mode or limit re-cleans the existing text. For example, switching to Digits
        // drops letters already typed.
        text_ = clean(std::move(text_));
        changed();
    }
}

void Edit::setMaxLength(int n)
{
    if (maxLength_ != n) {
        maxLength_ = n;
        text_ = clean(std::move(text_));
        changed();
    }
}

void Edit::setReadOnly(bool r)
{
    if (readOnly_ != r) {
        readOnly_ = r;
        changed();
    }
}

void Edit::setPlaceholder(Text t)
{
    // Text is compared only with ==, hence the negation.
    if (!(placeholder_ == t)) {
        placeholder_ = std::move(t);
        changed();
    }
}

void Edit::describe(boost::json::object& p) const
{
    Control::describe(p);
    p["value"] = text_;
    p["mode"] = modeName(mode_);
    if (maxLength_ > 0)
        p["maxLength"] = maxLength_;
    if (readOnly_)
        p["readOnly"] = true;
    if (!placeholder_.empty())
        p["placeholder"] = placeholder_.pick(session().arabic());
}

void Edit::listenedEvents(std::vector<std::string_view>& out) const
{
    Control::listenedEvents(out);
    if (onChange)
        out.push_back("change");
}

void Edit::applyClientValue(const boost::json::value& v)
{
    if (!v.is_string())
        return;
    std::string raw(v.get_string());
    noteClientValue("value", v);
    if (readOnly_) {
        changed(); // a read-only edit keeps the server's text; the page shows it again
        return;
    }
    std::string t = clean(raw);
    text_ = std::move(t);
    // For example, in Digits mode the page sends "12a", text_ becomes "12", and changed() sends
    // the correction back.
    if (text_ != raw)
        changed(); // the browser shows more than the server keeps: correct it
}

void Edit::handleEvent(std::string_view type, const boost::json::object& args)
{
    if (type == "change") {
        if (auto* v = args.if_contains("value"))
            applyClientValue(*v);
        // A read-only edit skips onChange; its text was already restored by applyClientValue.
        if (!readOnly_)
            onChange(*this);
        return;
    }
    Control::handleEvent(type, args);
}

} // namespace platform::web
