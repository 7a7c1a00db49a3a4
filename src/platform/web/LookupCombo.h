#pragma once
// A list combo whose items carry key values (a looked-up id behind each shown text).
#include "platform/web/ComboBox.h"

namespace platform::web {

class LookupCombo : public ComboBox {
public:
    LookupCombo(Control* parent, std::string name);

    void addItem(std::string text, std::string key);
    void setItems(std::vector<std::pair<std::string, std::string>> textAndKey);
    void clearItems();
    // The selected item's key, empty when none.
    std::string keyValue() const;
    // Selects the item with this key (none when no item has it).
    void setKeyValue(std::string_view key);
    const std::vector<std::string>& keys() const { return keys_; }

private:
    std::vector<std::string> keys_;
};

} // namespace platform::web
