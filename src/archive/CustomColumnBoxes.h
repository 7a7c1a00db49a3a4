#pragma once
// The custom-field half of the column choosers (document list and correspondence list): one
// box per custom field, and the choice as the shown-columns lists keep it.
#include <string>
#include <vector>

namespace platform::web {
class CheckBox;
class Control;
} // namespace platform::web

namespace shown {

// A box per custom field in parent, in Field_id order, named "chkField" + its Field_id and
// tagged with it. A failed read is shown; the boxes made before it stay.
std::vector<platform::web::CheckBox*> AddCustomFieldBoxes(platform::web::Control* parent);
// The tags of the ticked boxes joined by "|".
std::string TickedTags(const std::vector<platform::web::CheckBox*>& boxes);

} // namespace shown
