#pragma once
// Record buttons wired by name: a button's name holds an action prefix followed by the name of
// one of the screen's datasets ("btn_Add_dbDocs", "btnFirst_dbDocs"). One shared click handler
// performs the action and one refresh enables every such button by its dataset's state; the
// screens call the refresh from their datasets' after-events. Short forms of the prefixes
// ("btnAdd_", "btnSave_", "btnEdit_", "btnDel_", "btnCancel_") count as the long ones.
//
// Datasets are not controls of the page, so a screen passes the datasets its buttons may name;
// a dataset is matched by its Name (trimmed, ignoring case).
//
// Also here: data edits bound by their hints and the check-box lists of scroll boxes.
#include <string>
#include <string_view>
#include <vector>

namespace platform::web {
class CheckBox;
class Control;
class Form;
class Frame;
class ScrollBox;
} // namespace platform::web
class Tx60ADODataSet;

using TNavDataSets = std::vector<Tx60ADODataSet*>;

enum class TNavAction { None, Add, Edit, Cancel, Save, Delete, First, Prior, Next, Last };

// The name with the short prefixes made long, everywhere and ignoring case.
std::string NormalizeNavButtonName(std::string_view name);
// What a click on the (normalised) name does, and which prefix decides: the click tests
// "btn_Edit_" first, the refresh "btn_Add_" first; the other prefixes follow in the same order.
TNavAction NavClickAction(std::string_view normalizedName);
TNavAction NavRefreshAction(std::string_view normalizedName);
// The dataset's name: the normalised name without every occurrence of the action's prefix.
std::string NavDataSetName(std::string_view normalizedName, TNavAction action);

// The shared click handler of a window's (or frame's) record buttons. Only speed buttons are
// handled. A delete asks first ("This record will be deleted "); a Yes deletes the current
// record of the dataset looked up again by name. A missing dataset or a dataset error raises
// (the page shows the error); a refusal by the dataset's guard ends the click with its message.
void Button_BDClick_(platform::web::Form* form, platform::web::Control& sender,
                     const TNavDataSets& dataSets);
void Button_BDClick_(platform::web::Frame* frame, platform::web::Control& sender,
                     const TNavDataSets& dataSets);
// Enables or disables every speed button and push button of the window whose normalised name
// contains "_db", by its dataset's state; never raises (a missing dataset or any error
// disables the button).
void UpdateNavButtons(platform::web::Form* form, const TNavDataSets& dataSets);
// The same for a frame's speed buttons.
void UpdateFrameNavButtons(platform::web::Frame* frame, const TNavDataSets& dataSets);

// Every data-aware edit of the window (or frame) without a data field and with a hint gets its
// hint as data field; the hint is then cleared, so the field's name never reaches the browser.
void BindDBEditsByHint(platform::web::Form* form);
void BindFrameDBEditsByHint(platform::web::Frame* frame);

// Index among the box's children of the last check box whose caption equals caption,
// ignoring case; -1 when none.
int IndexOfCheckBox(platform::web::ScrollBox* box, std::string_view caption);
// Releases every child of the box; an error while releasing one is ignored.
void ClearScrollBox(platform::web::ScrollBox* box);
// Checks or clears every check box the component holds (a form's or frame's owned controls,
// another container's children); anything else is skipped.
void SetAllCheckBoxes(platform::web::Control* component, bool checked);
// A check box with the caption, placed in the box and aligned to its top, so boxes stack in
// the order they are made.
platform::web::CheckBox* AddScrollCheckBox(platform::web::ScrollBox* box,
                                           const std::string& caption);
