#pragma once
// The language check of a window, on the server: every caption, hint and column title of its
// visible controls, as the session shows them, must be in the session's language. Arabic
// session: a text with Latin letters needs an Arabic letter too, unless it is one of the names
// that stand in both languages. English session: no Arabic letter at all.
#include "platform/web/Control.h"
#include "platform/web/Grid.h"

#include <algorithm>
#include <string>
#include <vector>

namespace testenv {

inline bool hasArabicLetter(const std::string& s)
{
    // UTF-8 lead bytes 0xD8-0xDB: U+0600-U+06FF.
    return std::any_of(s.begin(), s.end(), [](char c) {
        const auto b = static_cast<unsigned char>(c);
        return b >= 0xD8 && b <= 0xDB;
    });
}

inline bool hasLatinLetter(const std::string& s)
{
    return std::any_of(s.begin(), s.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    });
}

// "name: text" for each text of root and its visible children in the other language.
inline std::vector<std::string> textsInTheWrongLanguage(const platform::web::Control& root,
                                                        bool arabic,
                                                        const std::vector<std::string>& names = {
                                                            "SQLite", "PostgreSQL", "Quarrimel",
                                                            "hh:mm", "English", "عربى"})
{
    std::vector<std::string> wrong;
    auto check = [&](const platform::web::Control& c, const std::string& text) {
        if (text.empty() || std::find(names.begin(), names.end(), text) != names.end())
            return;
        const bool ok = arabic ? hasArabicLetter(text) || !hasLatinLetter(text)
                               : !hasArabicLetter(text);
        if (!ok)
            wrong.push_back(c.name() + ": " + text);
    };
    auto walk = [&](auto&& self, const platform::web::Control& c) -> void {
        if (!c.visible())
            return;
        if (c.kind() != "edit" && c.kind() != "combo") // their texts are data
            check(c, c.caption());
        check(c, c.hint());
        if (const auto* g = dynamic_cast<const platform::web::Grid*>(&c))
            for (const auto& col : g->columns())
                if (col.visible)
                    check(c, col.title.pick(arabic));
        for (const platform::web::Control* child : c.children())
            self(self, *child);
    };
    walk(walk, root);
    return wrong;
}

} // namespace testenv
