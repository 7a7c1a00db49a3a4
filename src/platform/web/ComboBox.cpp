/*
 * Implements a combo box holding item strings, a selected index (-1 for none) and, for the Edit
 * style, free text. Setters keep the index and text consistent and mark the control changed;
 * describe sends the items, index, shown text and style. A "change" event passes the whole args
 * object to applyClientValue, which validates the index and records what the browser already
 * shows. onChange then fires.
 */
#include "platform/web/ComboBox.h"

#include <boost/json.hpp>

namespace platform::web {

ComboBox::ComboBox(Control* parent, std::string name, ComboStyle style)
    : ComboBox(parent, std::move(name), "combo", style)
{
}

ComboBox::ComboBox(Control* parent, std::string name, std::string_view kind, ComboStyle style)
    : Control(parent, std::move(name), kind), style_(style)
{
}

void ComboBox::setItems(std::vector<std::string> items)
{
    items_ = std::move(items);
    // A selection past the new end is dropped, e.g. index 3 with two new items becomes -1. A
    // smaller index stays, even though it may now name a different item.
    if (itemIndex_ >= static_cast<int>(items_.size()))
        itemIndex_ = -1;
    itemsChanged();
    changed();
}

void ComboBox::addItem(std::string item)
{
    items_.push_back(std::move(item));
    itemsChanged();
    changed();
}

void ComboBox::clearItems()
{
    items_.clear();
    itemIndex_ = -1;
    itemsChanged();
    changed();
}

void ComboBox::setItemIndex(int i)
{
    if (i < 0 || i >= static_cast<int>(items_.size()))
        i = -1;
    if (i != itemIndex_) {
        itemIndex_ = i;
        // Choosing an item drops any typed text, so text() reports the item.
        if (i >= 0)
            text_.clear();
        changed();
    }
}

std::string ComboBox::text() const
{
    if (itemIndex_ >= 0)
        return items_[itemIndex_];
    return style_ == ComboStyle::Edit ? text_ : std::string();
}

void ComboBox::setText(std::string t)
{
    // An exact, case-sensitive match selects that item. Otherwise a List combo ends with no
    // selection and empty text.
    for (std::size_t i = 0; i < items_.size(); ++i)
        if (items_[i] == t) {
            setItemIndex(static_cast<int>(i));
            return;
        }
    itemIndex_ = -1;
    text_ = style_ == ComboStyle::Edit ? std::move(t) : std::string();
    changed();
}

void ComboBox::setStyle(ComboStyle s)
{
    if (s != style_) {
        style_ = s;
        changed();
    }
}

void ComboBox::describe(boost::json::object& p) const
{
    Control::describe(p);
    boost::json::array a;
    for (auto& t : items_)
        a.emplace_back(t);
    p["items"] = std::move(a);
    p["itemIndex"] = itemIndex_;
    p["text"] = text();
    p["style"] = style_ == ComboStyle::Edit ? "edit" : "list";
}

void ComboBox::listenedEvents(std::vector<std::string_view>& out) const
{
    Control::listenedEvents(out);
    if (onChange)
        out.push_back("change");
}

// The browser sends {value: index, text} or a bare index.
void ComboBox::applyClientValue(const boost::json::value& v)
{
    const boost::json::value* index = &v;
    const boost::json::value* text = nullptr;
    if (v.is_object()) {
        index = v.as_object().if_contains("value");
        text = v.as_object().if_contains("text");
    }
    // A missing or non-integer index counts as -1, meaning no selection.
    int i = index && index->is_int64() ? static_cast<int>(index->get_int64()) : -1;
    // An index the list cannot hold, e.g. 5 with three items, is rejected, and changed() resends
    // the server state.
    if (i < -1 || i >= static_cast<int>(items_.size())) {
        changed();
        return;
    }
    noteClientValue("itemIndex", boost::json::value(i));
    itemIndex_ = i;
    // Typed text is kept only for an Edit combo with nothing selected. Otherwise the recorded text
    // is the selected item, or empty.
    if (i < 0 && style_ == ComboStyle::Edit && text && text->is_string()) {
        text_ = std::string(text->get_string());
        noteClientValue("text", *text);
    } else {
        text_.clear();
        noteClientValue("text", boost::json::value(this->text()));
    }
}

void ComboBox::handleEvent(std::string_view type, const boost::json::object& args)
{
    if (type == "change") {
        // The whole args object is wrapped, so applyClientValue reads both "value" and "text" from
        // it.
        applyClientValue(boost::json::value(args));
        onChange(*this);
    } else
        Control::handleEvent(type, args);
}

} // namespace platform::web
