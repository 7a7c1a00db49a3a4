#pragma once
// Texts by the session's language, and error and information boxes in the browser. The Raise*
// procedures end the running event handler with the toolkit's silent abort
// (platform::web::silentAbort), which the event dispatcher swallows.
#include <string>

namespace platform::web {
class Form;
}

// The Arabic text in an Arabic session, else the English one (also when the chosen text is
// empty). Outside a session: the English text.
std::string ChooseText(const std::string& arabicText, const std::string& englishText);
std::string SelectLangText(const std::string& arabicText, const std::string& englishText);
bool IsArabicSession();

// Error box with OK, over the given form or the session's main page when form is null. Never
// raises: anything going wrong while showing is swallowed. sender is not used.
void ShowErrorMsg(platform::web::Form* form, const std::string& msg, const void* sender = nullptr);
void ShowMainErrorMsg(const std::string& msg, const void* sender = nullptr);
void ErrorMsgBox(platform::web::Form* form, const std::string& msg, const void* sender = nullptr);

// ShowErrorMsg, then the silent abort: the caller's remaining statements do not run.
[[noreturn]] void RaiseErrorMsg(const std::string& msg, platform::web::Form* form = nullptr,
                                const void* sender = nullptr);
// Information box, then the silent abort. A failure to show raises instead.
[[noreturn]] void RaiseInfoMsg(const std::string& msg, platform::web::Form* form = nullptr,
                               const void* sender = nullptr);
// RaiseErrorMsg with the message translated in an Arabic session (five fixed English
// messages have Arabic twins; any other message is shown as given).
[[noreturn]] void RaiseLocalizedError(const std::string& msg, platform::web::Form* form = nullptr);
// The Arabic twin of one of the fixed messages, or msg itself.
std::string LocalizedErrorText(const std::string& msg);
