#pragma once
// A text field: one line, password, memo, number or digits only, with an optional maximum
// length. The server enforces the mode and the length on what the browser sends.
#include "platform/web/Control.h"

namespace platform::web {

enum class EditMode { Text, Password, Memo, Number, Digits };

class Edit : public Control {
public:
    Edit(Control* parent, std::string name, EditMode mode = EditMode::Text);

    const std::string& text() const { return text_; }
    void setText(std::string t);
    EditMode mode() const { return mode_; }
    void setMode(EditMode m);
    // In characters (UTF-8 code points); 0 = no limit.
    void setMaxLength(int n);
    void setReadOnly(bool r);
    void setPlaceholder(Text t);

    NotifyEvent onChange;

    void describe(boost::json::object& props) const override;
    void handleEvent(std::string_view type, const boost::json::object& args) override;
    void applyClientValue(const boost::json::value& v) override;

protected:
    void listenedEvents(std::vector<std::string_view>& out) const override;

private:
    std::string clean(std::string t) const;
    std::string text_;
    EditMode mode_;
    int maxLength_ = 0;
    bool readOnly_ = false;
    Text placeholder_;
};

} // namespace platform::web
