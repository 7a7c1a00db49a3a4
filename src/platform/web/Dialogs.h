#pragma once
// Message boxes, prompts and the silent abort. Every box returns at once; the answer arrives
// in the callback as a modal result.
#include <exception>
#include <functional>
#include <string>

namespace platform::web {

enum ModalResult : int { mrNone = 0, mrOk = 1, mrCancel = 2, mrYes = 6, mrNo = 7 };

enum class DialogKind { Error, Info, Warning, Confirm };
enum class Buttons { Ok, OkCancel, YesNo, YesNoCancel };

using DialogCallback = std::function<void(int result)>;
using PromptCallback = std::function<void(int result, const std::string& value)>;

// Ends the running event handler quietly: the dispatcher swallows it and shows nothing.
class SilentAbort : public std::exception {
public:
    const char* what() const noexcept override { return "Operation aborted"; }
};
[[noreturn]] void silentAbort();

// Boxes on the current session (the one whose event runs on this thread).
void showError(std::string text, DialogCallback cb = {});
void showInfo(std::string text, DialogCallback cb = {});
void showWarning(std::string text, DialogCallback cb = {});
// An error box for e as the event dispatcher would show it, for a screen that goes on after a
// failure: a UserError's message in the session's language, a general text for anything else,
// whose details (statement, engine code) go to the log.
void showException(const std::exception& e, DialogCallback cb = {});
// Yes/No (or OK/Cancel) question; defaultResult is the button that Enter presses.
void confirm(std::string text, DialogCallback cb, Buttons buttons = Buttons::YesNo,
             int defaultResult = mrYes);
// A one-line text prompt; the callback receives mrOk with the text or mrCancel.
void promptText(std::string title, std::string text, std::string value, PromptCallback cb);

} // namespace platform::web
