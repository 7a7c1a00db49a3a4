#pragma once
// Adapts a screen to the session when it is built: reading direction, button pictures chosen
// by the words in each speed button's name (mirrored for right-to-left), title panels, label
// alignment, grid styling and the message tables' language. Screens are designed once; this
// walk makes them fit the session's language. Small helpers that screens use around it:
// component lookup by name, name sanitising, upload texts and run-time dataset fields.
#include <filesystem>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace platform::web {
class Control;
class FileUpload;
class Form;
class Frame;
} // namespace platform::web
namespace platform::db {
class Dataset;
}
class Tx60MsgHolder;

// The window properties a screen passes to DecorateForm, with the values the screens were
// designed with (2, 0, 4 is sizeable, normal, centred on the screen).
enum TFormBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };
enum TFormStyle { fsNormal, fsMDIChild, fsMDIForm, fsStayOnTop };
enum TPosition {
    poDesigned,
    poDefault,
    poDefaultPosOnly,
    poDefaultSizeOnly,
    poScreenCenter,
    poDesktopCenter,
    poMainFormCenter,
    poOwnerFormCenter
};

// Decorates a window once, from its constructor: right-to-left := the session's language,
// then position and border, then every component the window owns, in ownership order. The
// screen's message tables are passed along (they are not controls). Always false; does
// nothing without a session module.
bool DecorateForm(platform::web::Form* form, TFormBorderStyle borderStyle, TFormStyle formStyle,
                  TPosition position, std::initializer_list<Tx60MsgHolder*> msgHolders = {});
// The same for a frame, without the window properties.
void DecorateFrame(platform::web::Frame* frame,
                   std::initializer_list<Tx60MsgHolder*> msgHolders = {});

// --- Button pictures ----------------------------------------------------------------------------
// A picture is named as the screens name it ("Up", "Delete2", "cancel"); its file is
// <picture folder>/<name>.svg and the browser loads it from /web/imgs/<name>.svg.

// The pictures the rules load for a speed button of that name, in the order they load them
// (the last one is what the button shows). Empty when no rule matches.
std::vector<std::string> ButtonPictures(std::string_view buttonName, bool rightToLeft);
// The URL a button's glyph gets for a picture.
std::string ButtonPictureUrl(std::string_view picture);
// Where the picture files are checked (by default the renderer's web/imgs/ folder). A picture
// whose file is missing ends that button's picture rules, as a bad bitmap did.
void SetButtonPictureFolder(std::filesystem::path folder);
std::filesystem::path ButtonPictureFolder();

// --- Helpers ------------------------------------------------------------------------------------

// Releases the frame's owned components, first to last, until it owns none; an error while
// releasing one is ignored. Not from a handler of a control of that frame.
void FreeFrameComponents(platform::web::Frame* frame);
// " ", "-", "." and "," become "_".
std::string ToComponentName(std::string_view s);
// Four passes, each replacing one character by "_" and putting "_" in front: " ", "|", ".",
// " ". The result starts with four underscores.
std::string MakeComponentName(std::string_view s);
// The first owned component whose name equals name, trimmed and ignoring case; nullptr.
platform::web::Control* FindFormComponent(platform::web::Form* form, std::string_view name);
platform::web::Control* FindFrameComponent(platform::web::Frame* frame, std::string_view name);
// The upload control's title in the session's language (the renderer words its buttons).
void LocalizeFileUpload(platform::web::FileUpload* upload);

// Adds a field to a closed dataset by the class name a screen was designed with
// ("TIntegerField", "TWideStringField", ...); serverClassName, when given, is used on the
// server engine (the engine of the last login, AppIsAccess). True when the field exists already,
// was added, or the class is unknown; false (and a log line) when the field's component name is no
// valid name or the dataset refuses the field (open, duplicate).
bool CreateDataSetField(platform::db::Dataset& dataset, std::string_view prefix,
                        std::string_view fieldName, std::string_view className,
                        std::string_view serverClassName, int size);
