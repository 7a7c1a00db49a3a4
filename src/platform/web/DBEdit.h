#pragma once
// An edit (or memo) bound to one field (see FieldBoundControl); a blank text clears a field
// that holds no text.
#include "platform/web/Edit.h"
#include "platform/web/FieldBoundControl.h"

namespace platform::web {

class DBEdit : public FieldBoundControl<Edit> {
public:
    DBEdit(Control* parent, std::string name, EditMode mode = EditMode::Text);

    void applyClientValue(const boost::json::value& v) override;

private:
    std::string fieldText() const;
    void load() override;
};

} // namespace platform::web
