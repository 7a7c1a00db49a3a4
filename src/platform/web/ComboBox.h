#pragma once
// A drop-down list (style List) or an editable combo (style Edit). The browser's value is the
// item index; an editable combo also sends its text.
#include "platform/web/Control.h"

#include <vector>

namespace platform::web {

enum class ComboStyle { List, Edit };

class ComboBox : public Control {
public:
    ComboBox(Control* parent, std::string name, ComboStyle style = ComboStyle::List);

    void setItems(std::vector<std::string> items);
    void addItem(std::string item);
    void clearItems();
    const std::vector<std::string>& items() const { return items_; }
    int itemIndex() const { return itemIndex_; }
    void setItemIndex(int i); // out of range -> -1; does not fire onChange
    // The shown text: the selected item, or what the user typed into an editable combo.
    std::string text() const;
    void setText(std::string t); // selects the matching item when there is one
    void setStyle(ComboStyle s);

    NotifyEvent onChange;

    void describe(boost::json::object& props) const override;
    void handleEvent(std::string_view type, const boost::json::object& args) override;
    void applyClientValue(const boost::json::value& v) override;

protected:
    ComboBox(Control* parent, std::string name, std::string_view kind, ComboStyle style);
    void listenedEvents(std::vector<std::string_view>& out) const override;
    virtual void itemsChanged() {}

    std::vector<std::string> items_;
    int itemIndex_ = -1;
    std::string text_;
    ComboStyle style_;
};

} // namespace platform::web
