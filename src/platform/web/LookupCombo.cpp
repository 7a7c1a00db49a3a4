#include "platform/web/LookupCombo.h"

namespace platform::web {

LookupCombo::LookupCombo(Control* parent, std::string name)
    : ComboBox(parent, std::move(name), "combo", ComboStyle::List)
{
}

void LookupCombo::addItem(std::string text, std::string key)
{
    keys_.push_back(std::move(key));
    ComboBox::addItem(std::move(text));
}

void LookupCombo::setItems(std::vector<std::pair<std::string, std::string>> textAndKey)
{
    std::vector<std::string> texts;
    keys_.clear();
    for (auto& [t, k] : textAndKey) {
        texts.push_back(std::move(t));
        keys_.push_back(std::move(k));
    }
    ComboBox::setItems(std::move(texts));
}

void LookupCombo::clearItems()
{
    keys_.clear();
    ComboBox::clearItems();
}

std::string LookupCombo::keyValue() const
{
    return itemIndex_ >= 0 && itemIndex_ < static_cast<int>(keys_.size()) ? keys_[itemIndex_]
                                                                          : std::string();
}

void LookupCombo::setKeyValue(std::string_view key)
{
    for (std::size_t i = 0; i < keys_.size(); ++i)
        if (keys_[i] == key) {
            setItemIndex(static_cast<int>(i));
            return;
        }
    setItemIndex(-1);
}

} // namespace platform::web
