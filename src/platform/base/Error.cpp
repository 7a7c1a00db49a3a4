/*
 * Defines UserError's constructors; the two-argument form passes arabicWhat as false, so what() is
 * the English text.
 */
#include "platform/base/Error.h"

#include <utility>

namespace platform {

UserError::UserError(std::string arabic, std::string english)
    : UserError(std::move(arabic), std::move(english), false)
{
}

UserError::UserError(std::string arabic, std::string english, bool arabicWhat)
    : Error(arabicWhat ? arabic : english), arabic_(std::move(arabic)), english_(std::move(english))
{
}

} // namespace platform
