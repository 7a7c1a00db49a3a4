#pragma once
// A check box bound to a Boolean (or 0/1 "bit") field of the current record.
#include "platform/web/CheckBox.h"
#include "platform/web/FieldBoundControl.h"

namespace platform::web {

class DBCheckBox : public FieldBoundControl<CheckBox> {
public:
    DBCheckBox(Control* parent, std::string name, Text caption = {});

    void applyClientValue(const boost::json::value& v) override;

private:
    bool fieldChecked() const;
    void load() override;
};

} // namespace platform::web
