/*
 * Turns any exception into two texts. The user text is chosen by class: a UserError's own text, a
 * fixed text per data-layer kind, or a general text. The log line carries the demangled class
 * name, the message and, for data-layer errors, the kind, code and statement. The Arabic flag
 * applies only to the user texts.
 */
#include "platform/db/ErrorText.h"

#include "platform/base/Error.h"
#include "platform/db/Error.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <typeinfo>

namespace platform::db {

namespace {

// __cxa_demangle returns a malloc'd buffer, which the unique_ptr releases with std::free; when
// status is nonzero, the raw name from typeid is returned instead.
std::string className(const std::exception& e)
{
    const char* raw = typeid(e).name();
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(raw, nullptr, nullptr, &status),
                                                std::free);
    return status == 0 && name ? name.get() : raw;
}

// A kind without its own case falls past the switch and is labelled "sql".
const char* kindName(ErrorKind k)
{
    switch (k) {
    case ErrorKind::Connection:
        return "connection";
    case ErrorKind::UniqueViolation:
        return "unique violation";
    case ErrorKind::SerializationFailure:
        return "serialization failure";
    case ErrorKind::Usage:
        return "usage";
    case ErrorKind::Conversion:
        return "conversion";
    case ErrorKind::Sql:
        return "sql";
    }
    return "sql";
}

// Only three kinds get their own text; every other kind shares the general database text.
std::string kindText(ErrorKind k, bool arabic)
{
    switch (k) {
    case ErrorKind::Connection:
        return arabic ? "انقطع الاتصال بقاعدة البيانات" : "The connection to the database was lost";
    case ErrorKind::UniqueViolation:
        return arabic ? "هذا السجل موجود بالفعل" : "This record already exists";
    case ErrorKind::SerializationFailure:
        return arabic ? "عدّل مستخدم آخر البيانات نفسها في الوقت نفسه، حاول مرة أخرى"
                      : "Another user changed the same data at the same time; please try again";
    default:
        return arabic ? "حدث خطأ في قاعدة البيانات" : "A database error occurred";
    }
}

} // namespace

std::string unknownErrorText(bool arabic)
{
    return arabic ? "حدث خطأ غير متوقع" : "An unexpected error occurred";
}

bool isUserError(const std::exception& e)
{
    return dynamic_cast<const platform::UserError*>(&e) != nullptr;
}

// UserError is tested first, then the data-layer kind, so for a data-layer error the user sees
// only the text for its kind, not the engine's message.
std::string userText(const std::exception& e, bool arabic)
{
    if (auto* u = dynamic_cast<const platform::UserError*>(&e))
        return u->text(arabic);
    if (auto* d = dynamic_cast<const Error*>(&e))
        return kindText(d->kind(), arabic);
    return unknownErrorText(arabic);
}

// Gives e.g. "platform::db::UniqueViolation: msg [unique violation CODE] SQL: INSERT ..."; the
// code and SQL parts are left out when empty.
std::string logText(const std::exception& e)
{
    std::string line = className(e) + ": " + e.what();
    if (auto* d = dynamic_cast<const Error*>(&e)) {
        line += std::string(" [") + kindName(d->kind());
        if (!d->code().empty())
            line += " " + d->code();
        line += "]";
        if (!d->sql().empty())
            line += " SQL: " + d->sql();
    }
    return line;
}

} // namespace platform::db
