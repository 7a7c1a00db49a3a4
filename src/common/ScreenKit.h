#pragma once
// The screen kit: what every window is built from, so that all of them look and read alike and
// fit their texts in both languages. A window is a caption frame on top (a title and, where the
// window needs one, a sentence on what it is for), its content in the middle, and a button bar
// at the bottom whose primary action is styled as primary and sits, like the others, at the
// reading end. Fields go in FieldRows: a label and its field per line, the labels as wide as
// the longest label of the column in either language. Every container flows (the toolkit's
// flow layout), so nothing is placed at fixed pixels and nothing overlaps or is cut.
//
// Texts: each window keeps its texts in one place (a table at the top of its .cpp); the texts
// every window shares are below.
#include "platform/web/ComboBox.h"
#include "platform/web/Edit.h"
#include "platform/web/Panel.h"
#include "platform/web/Text.h"

#include <string>
#include <vector>

namespace platform::web {
class Button;
class CheckBox;
class Form;
class Label;
} // namespace platform::web

namespace kit {

using platform::web::Text;

// The texts every window shares.
namespace texts {
inline const Text Ok{"موافق", "Ok"};
inline const Text Cancel{"إلغاء", "Cancel"};
inline const Text Close{"إغلاق", "Close"};
inline const Text Save{"حفظ", "Save"};
inline const Text Delete{"حذف", "Delete"};
// Confirmations and refusals.
inline const Text AreYouSure{"هل أنت متأكد؟", "Are you sure?"};
inline const Text ConfirmDelete{"سيتم حذف السجل المحدد. هل أنت متأكد؟",
                                "The selected record will be deleted. Are you sure?"};
inline const Text NoRight{"ليس لديك الصلاحية لتنفيذ هذا الامر",
                          "You have no premission to do this task"};
inline const Text NotLoggedIn{"من فضلك قم بالدخول أولاً.", "Please log in first."};
inline const Text NothingSelected{"من فضلك اختر عنصراً أولاً.", "Please choose an item first."};
// What an empty list says.
inline const Text NoRecords{"لا توجد بيانات", "No records"};
} // namespace texts

// A width that no window reaches: a child of a flowing container with it takes a whole line
// (the renderer keeps every child within its container's width).
constexpr int kWholeLine = 4000;

// The width a label needs for the longer of its two texts (an estimate on the server: the
// renderer's font is 14 px, whose average character is narrower than 8 px in both scripts).
int TextWidth(const Text& t);

// The title of a window's content, with an optional sentence under it on what the window is
// for. Top-aligned, as high as its text.
class CaptionFrame : public platform::web::Panel {
public:
    CaptionFrame(platform::web::Control* parent, std::string name, Text title,
                 Text description = {});
    void setText(Text title);
    void setDescription(Text description);
    platform::web::Label* title() const { return title_; }
    platform::web::Label* description() const { return description_; }

private:
    platform::web::Label* title_;
    platform::web::Label* description_;
};

// The bar of a window's actions along its bottom edge; its buttons keep to the reading end in
// the order they are added. The primary action is the form's default button (Enter presses it)
// and is drawn as primary; the cancel button is the form's cancel button (Escape) and closes a
// modal window with mrCancel unless it has a handler of its own.
class ButtonBar : public platform::web::Panel {
public:
    explicit ButtonBar(platform::web::Form* form, std::string name = "pnlButtons");
    platform::web::Button* addPrimary(std::string name, Text caption = texts::Ok);
    platform::web::Button* addCancel(std::string name, Text caption = texts::Cancel);
    platform::web::Button* add(std::string name, Text caption);

private:
    platform::web::Form* form_;
};

// The usual pair: the bar with a primary Ok and a Cancel.
struct OkCancel {
    ButtonBar* bar;
    platform::web::Button* ok;
    platform::web::Button* cancel;
};
OkCancel AddOkCancel(platform::web::Form* form, std::string okName = "btnOk",
                     std::string cancelName = "btnCancel", Text okCaption = texts::Ok,
                     Text cancelCaption = texts::Cancel);

// A column of labelled fields, one per line. The labels of one column share the width of its
// longest label (in either language), so the fields line up; each field takes the rest of its
// line. Labels are named "lbl" + the field's name unless a name is given.
class FieldRows : public platform::web::Panel {
public:
    FieldRows(platform::web::Control* parent, std::string name);

    platform::web::Edit* addEdit(std::string name, Text caption,
                                 platform::web::EditMode mode = platform::web::EditMode::Text,
                                 int maxLength = 0, std::string labelName = {});
    platform::web::ComboBox* addCombo(
        std::string name, Text caption, std::vector<std::string> items = {},
        platform::web::ComboStyle style = platform::web::ComboStyle::List,
        std::string labelName = {});
    platform::web::CheckBox* addCheck(std::string name, Text caption);
    // A line whose label leads any controls the caller puts in the returned row (the first one
    // aligned Client takes the rest of the line).
    platform::web::Panel* addRow(Text caption, std::string labelName);
    // A line of its own for any control: parent it to the returned row and give it kWholeLine
    // or align it Client.
    platform::web::Panel* addLine();

private:
    void alignLabels();
    std::vector<platform::web::Label*> labels_;
    int labelWidth_ = 0;
};

// A window's content between its caption frame and its button bar: aligned Client, its
// children flowing with gap between them.
platform::web::Panel* AddContent(platform::web::Control* parent, std::string name, int gap = 8);

// A group box of flowing content: a caption and the controls under it, as high as they are.
platform::web::GroupBox* AddGroup(platform::web::Control* parent, std::string name,
                                  Text caption = {});

} // namespace kit
