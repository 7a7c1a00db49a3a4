/*
 * Splits a SQL script into trimmed statements by walking only the code spans that scanSql reports,
 * so a ";" inside literals, quoted names or comments never counts. Alongside, it counts the words
 * of the current statement to spot CREATE TRIGGER or CREATE TEMP TRIGGER. Inside such a statement
 * it balances BEGIN and CASE against END, so the semicolons of the trigger body do not cut it.
 */
#include "platform/db/ScriptSplitter.h"

#include "platform/db/Variant.h"
#include "platform/db/detail/SqlText.h"

#include <cctype>

namespace platform::db {

namespace {

std::string trimmed(std::string_view s)
{
    std::size_t b = 0, e = s.size();
    while (b < e && std::isspace(static_cast<unsigned char>(s[b])))
        ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1])))
        --e;
    return std::string(s.substr(b, e - b));
}

} // namespace

std::vector<std::string> splitSqlScript(std::string_view script)
{
    using detail::SqlSpanKind;
    std::vector<std::string> out;
    std::size_t start = 0;
    // Words seen in the current statement, to recognise CREATE [TEMP] TRIGGER, whose body holds
    // ";" between BEGIN and END (CASE ... END nests inside).
    int wordCount = 0;
    bool trigger = false, sawCreate = false;
    int depth = 0;

    // Emits the text since the last cut unless it holds no code, then resets every per-statement
    // counter so the next statement starts fresh.
    auto cut = [&](std::size_t at) {
        const std::string_view piece = script.substr(start, at - start);
        if (!detail::isBlankSql(piece))
            out.push_back(trimmed(piece));
        start = at + 1;
        wordCount = 0;
        trigger = sawCreate = false;
        depth = 0;
    };

    for (const auto& sp : detail::scanSql(script)) {
        if (sp.kind != SqlSpanKind::Code)
            continue;
        std::size_t i = sp.begin;
        while (i < sp.end) {
            const char c = script[i];
            if (c == ';') {
                // E.g. in "CREATE TRIGGER t ... BEGIN UPDATE x SET a = CASE WHEN b THEN 1 END;
                // END;" BEGIN raises depth to 1 and CASE to 2; the CASE's END lowers it to 1, so
                // the inner ";" is kept; the final END brings it to 0 and the last ";" cuts.
                if (depth <= 0)
                    cut(i);
                ++i;
            } else if (detail::isIdentStart(c)) {
                std::size_t j = i;
                while (j < sp.end && detail::isIdentChar(script[j]))
                    ++j;
                const std::string_view w = script.substr(i, j - i);
                // TRIGGER counts only as the second or third word, which lets one word such as
                // TEMP stand between CREATE and TRIGGER.
                if (wordCount == 0)
                    sawCreate = equalsNoCase(w, "CREATE");
                else if (sawCreate && wordCount <= 2 && equalsNoCase(w, "TRIGGER"))
                    trigger = true;
                else if (trigger) {
                    if (equalsNoCase(w, "BEGIN") || equalsNoCase(w, "CASE"))
                        ++depth;
                    else if (equalsNoCase(w, "END"))
                        --depth;
                }
                ++wordCount;
                i = j;
            } else
                ++i;
        }
    }
    // Flushes the tail after the last ";"; a trailing piece that is blank is dropped by cut.
    if (start <= script.size())
        cut(script.size());
    return out;
}

} // namespace platform::db
