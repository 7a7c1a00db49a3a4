#include "common/AppTexts.h"

#include "common/AppLog.h"
#include "platform/web/Dialogs.h"
#include "platform/web/Form.h"
#include "platform/web/Session.h"
#include "session/SessionContext.h"

#include <array>
#include <utility>

using platform::web::Session;

namespace {

bool arabicNow()
{
    if (auto* m = CurrentSessionOrNull())
        return m->LangRTL;
    if (auto* s = Session::currentOrNull())
        return s->arabic();
    return false;
}

// Boxes are modal over the whole page, so the owner form only matters for bringing it to the
// front; the box itself is the session's.
void showBox(platform::web::DialogKind kind, platform::web::Form* form, const std::string& msg)
{
    Session& s = form ? form->session() : Session::current();
    s.messageBox(kind, msg, platform::web::Buttons::Ok, {});
}

} // namespace

std::string ChooseText(const std::string& arabicText, const std::string& englishText)
{
    return arabicNow() ? arabicText : englishText;
}

std::string SelectLangText(const std::string& arabicText, const std::string& englishText)
{
    return ChooseText(arabicText, englishText);
}

bool IsArabicSession()
{
    return arabicNow();
}

void ShowErrorMsg(platform::web::Form* form, const std::string& msg, const void*)
{
    try {
        showBox(platform::web::DialogKind::Error, form, msg);
    } catch (const std::exception& e) {
        // No session to show it in (a timer or shutdown): the log keeps the message.
        AppendLogLine("ShowErrorMsg: " + msg + " (" + e.what() + ")");
    }
}

void ShowMainErrorMsg(const std::string& msg, const void* sender)
{
    ShowErrorMsg(nullptr, msg, sender);
}

void ErrorMsgBox(platform::web::Form* form, const std::string& msg, const void* sender)
{
    ShowErrorMsg(form, msg, sender);
}

void RaiseErrorMsg(const std::string& msg, platform::web::Form* form, const void* sender)
{
    ShowErrorMsg(form, msg, sender);
    platform::web::silentAbort();
}

void RaiseInfoMsg(const std::string& msg, platform::web::Form* form, const void*)
{
    showBox(platform::web::DialogKind::Info, form, msg);
    platform::web::silentAbort();
}

std::string LocalizedErrorText(const std::string& msg)
{
    static const std::array<std::pair<const char*, const char*>, 5> twins{{
        {"Port already used by another program", "رقم البورت مشغول بواسطة برنامج اخر"},
        {"You have no premission to do this task", "ليس لديك الصلاحية لتنفيذ هذا الامر"},
        {"Select directory", "اختيار مجلد"},
        {"You do not have permission to do this task", "ليس لديك الصلاحية لعمل هذه الوظيفة"},
        {"Data Already used.It will not be deleted", "البيان مستخدم بالفعل . لن يتم حذف البيان"},
    }};
    for (const auto& [en, ar] : twins)
        if (msg == en)
            return ar;
    return msg;
}

void RaiseLocalizedError(const std::string& msg, platform::web::Form* form)
{
    if (!arabicNow())
        RaiseErrorMsg(msg, form);
    const std::string ar = LocalizedErrorText(msg);
    // A message without a twin goes to the main page, as the fixed ones go to the form.
    RaiseErrorMsg(ar, ar == msg ? nullptr : form);
}
