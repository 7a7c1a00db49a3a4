#include "platform/web/RadioGroup.h"

#include "platform/web/Session.h"

#include <boost/json.hpp>

namespace platform::web {

RadioGroup::RadioGroup(Control* parent, std::string name, Text caption)
    : ChangeEventControl(parent, std::move(name), "radio")
{
    setCaption(caption);
}

void RadioGroup::setItems(std::vector<Text> items)
{
    items_ = std::move(items);
    if (itemIndex_ >= static_cast<int>(items_.size()))
        itemIndex_ = -1;
    changed();
}

void RadioGroup::setItemIndex(int i)
{
    if (i < 0 || i >= static_cast<int>(items_.size()))
        i = -1;
    if (i != itemIndex_) {
        itemIndex_ = i;
        changed();
    }
}

void RadioGroup::setColumns(int c)
{
    if (c != columns_) {
        columns_ = c;
        changed();
    }
}

void RadioGroup::describe(boost::json::object& p) const
{
    ChangeEventControl::describe(p);
    boost::json::array a;
    for (auto& t : items_)
        a.emplace_back(t.pick(session().arabic()));
    p["items"] = std::move(a);
    p["itemIndex"] = itemIndex_;
    if (columns_ != 1)
        p["columns"] = columns_;
}

void RadioGroup::applyClientValue(const boost::json::value& v)
{
    if (!v.is_int64())
        return;
    noteClientValue("itemIndex", v);
    int i = static_cast<int>(v.get_int64());
    if (i < -1 || i >= static_cast<int>(items_.size())) {
        changed();
        return;
    }
    itemIndex_ = i;
}

} // namespace platform::web
