#pragma once
#include "platform/web/Control.h"

#include <vector>

namespace platform::web {

class StatusBar : public Control {
public:
    StatusBar(Control* parent, std::string name);
    // Adds a panel of the given width (0 = the rest) and returns its index.
    int addPanel(int width, std::string text = {});
    int panelCount() const { return static_cast<int>(panels_.size()); }
    const std::string& panelText(int i) const { return panels_.at(i).text; }
    void setPanelText(int i, std::string text);
    void describe(boost::json::object& props) const override;

private:
    struct PanelInfo {
        std::string text;
        int width;
    };
    std::vector<PanelInfo> panels_;
};

} // namespace platform::web
