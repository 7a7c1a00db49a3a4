#pragma once
// The rule every name that travels in the "|"-joined permission texts obeys (user, group and
// employee names): it may not hold "|", which would end its field there and shift every later
// one. Refused where the name is typed, with this text.
#include "platform/web/Text.h"

#include <string>

inline const platform::web::Text NameHasBarText{"لا يمكن أن يحتوي الاسم على الرمز \"|\".",
                                                "A name may not contain the character \"|\"."};

inline bool NameHasBar(const std::string& name)
{
    return name.find('|') != std::string::npos;
}

// Characters as the user counts them (column lengths are in characters, not bytes).
inline std::size_t NameLength(const std::string& s)
{
    std::size_t n = 0;
    for (unsigned char c : s)
        n += (c & 0xC0) != 0x80;
    return n;
}
