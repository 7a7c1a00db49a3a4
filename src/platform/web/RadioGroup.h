#pragma once
#include "platform/web/Control.h"

#include <vector>

namespace platform::web {

class RadioGroup : public Control {
public:
    RadioGroup(Control* parent, std::string name, Text caption = {});
    void setItems(std::vector<Text> items);
    const std::vector<Text>& items() const { return items_; }
    int itemIndex() const { return itemIndex_; }
    void setItemIndex(int i); // -1 = none; out of range is clamped to -1
    void setColumns(int c);

    NotifyEvent onChange;

    void describe(boost::json::object& props) const override;
    void handleEvent(std::string_view type, const boost::json::object& args) override;
    void applyClientValue(const boost::json::value& v) override;

protected:
    void listenedEvents(std::vector<std::string_view>& out) const override;

private:
    std::vector<Text> items_;
    int itemIndex_ = -1, columns_ = 1;
};

} // namespace platform::web
