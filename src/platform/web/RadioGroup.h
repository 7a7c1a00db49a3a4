#pragma once
#include "platform/web/ChangeEventControl.h"

#include <vector>

namespace platform::web {

class RadioGroup : public ChangeEventControl {
public:
    RadioGroup(Control* parent, std::string name, Text caption = {});
    void setItems(std::vector<Text> items);
    const std::vector<Text>& items() const { return items_; }
    int itemIndex() const { return itemIndex_; }
    void setItemIndex(int i); // -1 = none; out of range is clamped to -1
    void setColumns(int c);

    void describe(boost::json::object& props) const override;
    void applyClientValue(const boost::json::value& v) override;

private:
    std::vector<Text> items_;
    int itemIndex_ = -1, columns_ = 1;
};

} // namespace platform::web
