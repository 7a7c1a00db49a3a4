/*
 * Splits SQL text into consecutive spans of plain code, string literals, quoted names, bracket
 * names, comments and dollar-quoted bodies, and builds small text helpers on top of that split.
 * scanSql walks the text once, left to right. Every other function here calls it and then acts
 * only on the span kinds it cares about: placeholders are counted or renumbered only in Code
 * spans, bracket names are rewritten, and the blank test skips comments. The scanner and the
 * bracket rewrite share the two identifier tests.
 */
#include "platform/db/detail/SqlText.h"

#include <cctype>

namespace platform::db::detail {

bool isIdentStart(char c)
{
    const auto u = static_cast<unsigned char>(c);
    // Any byte of 0x80 or above counts, so the UTF-8 bytes of non-ASCII names start an identifier.
    return std::isalpha(u) || c == '_' || u >= 0x80;
}

bool isIdentChar(char c)
{
    const auto u = static_cast<unsigned char>(c);
    // Also accepts '$', so a "$" right after a name character (as in "a$b") never opens a dollar
    // quote.
    return std::isalnum(u) || c == '_' || u >= 0x80 || c == '$';
}

std::vector<SqlSpan> scanSql(std::string_view s)
{
    std::vector<SqlSpan> spans;
    const std::size_t n = s.size();
    std::size_t codeStart = 0, i = 0;
    // Emits the code gap between the previous span and b, then the span itself, and moves
    // codeStart to e; this keeps the spans gap-free and in order.
    auto push = [&](SqlSpanKind kind, std::size_t b, std::size_t e) {
        if (codeStart < b)
            spans.push_back({SqlSpanKind::Code, codeStart, b});
        spans.push_back({kind, b, e});
        codeStart = e;
    };
    while (i < n) {
        const char c = s[i];
        if (c == '\'') {
            // E'...' takes backslash escapes (PostgreSQL).
            const bool escapes =
                i > 0 && (s[i - 1] == 'E' || s[i - 1] == 'e') && (i < 2 || !isIdentChar(s[i - 2]));
            std::size_t j = i + 1;
            while (j < n) {
                // In an E-string a backslash skips the next character, so in E'it\'s' the middle
                // quote does not close; in "name'x'" the 'e' follows a name character, so no
                // escapes apply.
                if (escapes && s[j] == '\\' && j + 1 < n) {
                    j += 2;
                    continue;
                }
                if (s[j] == '\'') {
                    // A doubled quote is an escaped quote inside the literal: 'it''s' is one
                    // String span.
                    if (j + 1 < n && s[j + 1] == '\'') {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            // An unterminated literal runs to the end of the text; quoted names below do the same.
            const std::size_t e = j < n ? j + 1 : n;
            push(SqlSpanKind::String, i, e);
            i = e;
        } else if (c == '"' || c == '`') {
            std::size_t j = i + 1;
            while (j < n) {
                if (s[j] == c) {
                    if (j + 1 < n && s[j + 1] == c) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            const std::size_t e = j < n ? j + 1 : n;
            push(SqlSpanKind::QuotedName, i, e);
            i = e;
        } else if (c == '[' && i + 1 < n && isIdentStart(s[i + 1])) {
            // A bracket name; "arr[1]" (an array subscript) does not start with a letter.
            std::size_t j = i + 1;
            // Stops at a newline or another '[', so "[a [b]" is not one name; with no closing ']'
            // only the '[' is skipped and scanning goes on as code.
            while (j < n && s[j] != ']' && s[j] != '\n' && s[j] != '[')
                ++j;
            if (j < n && s[j] == ']') {
                push(SqlSpanKind::BracketName, i, j + 1);
                i = j + 1;
            } else
                ++i;
        } else if (c == '-' && i + 1 < n && s[i + 1] == '-') {
            std::size_t j = i + 2;
            while (j < n && s[j] != '\n')
                ++j;
            // The Comment span ends before the newline, which stays in the following code.
            push(SqlSpanKind::Comment, i, j);
            i = j;
        } else if (c == '/' && i + 1 < n && s[i + 1] == '*') {
            int depth = 1;
            std::size_t j = i + 2;
            while (j < n && depth > 0) {
                if (s[j] == '/' && j + 1 < n && s[j + 1] == '*') {
                    ++depth;
                    j += 2;
                } else if (s[j] == '*' && j + 1 < n && s[j + 1] == '/') {
                    --depth;
                    j += 2;
                } else
                    ++j;
            }
            push(SqlSpanKind::Comment, i, j);
            i = j;
        } else if (c == '$' && (i == 0 || !isIdentChar(s[i - 1]))) {
            // $tag$ ... $tag$ or $$ ... $$; "$1" is a parameter, not a quote.
            std::size_t j = i + 1;
            // The tag must start with an ASCII letter or '_' and holds only ASCII letters, digits
            // and '_'; "$1" fails here, and "$$" has an empty tag.
            if (j < n && isIdentStart(s[j]) && static_cast<unsigned char>(s[j]) < 0x80) {
                while (j < n && (std::isalnum(static_cast<unsigned char>(s[j])) || s[j] == '_'))
                    ++j;
            }
            if (j < n && s[j] == '$') {
                const std::string_view tag = s.substr(i, j - i + 1);
                // The body ends at the next occurrence of the same full tag, e.g. "$fn$ ... $fn$";
                // with none it runs to the end.
                const std::size_t close = s.find(tag, j + 1);
                const std::size_t e = close == std::string_view::npos ? n : close + tag.size();
                push(SqlSpanKind::DollarQuoted, i, e);
                i = e;
            } else
                ++i;
        } else
            ++i;
    }
    // Code after the last literal or comment, or the whole text when there is none; an empty text
    // gives no spans.
    if (codeStart < n)
        spans.push_back({SqlSpanKind::Code, codeStart, n});
    return spans;
}

std::string numberPlaceholders(std::string_view sql)
{
    std::string out;
    out.reserve(sql.size() + 16);
    // Numbering runs across the whole text in order, so "a = ? AND b = '?' AND c = ?" becomes "a =
    // $1 AND b = '?' AND c = $2".
    int next = 1;
    for (const auto& sp : scanSql(sql)) {
        const std::string_view part = sql.substr(sp.begin, sp.end - sp.begin);
        if (sp.kind != SqlSpanKind::Code) {
            out += part;
            continue;
        }
        for (char c : part) {
            if (c == '?') {
                out += '$';
                out += std::to_string(next++);
            } else
                out += c;
        }
    }
    return out;
}

int countPlaceholders(std::string_view sql)
{
    int count = 0;
    // Counts exactly the '?' characters that numberPlaceholders replaces, so the result equals its
    // highest number.
    for (const auto& sp : scanSql(sql))
        if (sp.kind == SqlSpanKind::Code)
            for (std::size_t i = sp.begin; i < sp.end; ++i)
                count += sql[i] == '?';
    return count;
}

std::string stripBracketNames(std::string_view sql)
{
    std::string out;
    out.reserve(sql.size());
    for (const auto& sp : scanSql(sql)) {
        const std::string_view part = sql.substr(sp.begin, sp.end - sp.begin);
        if (sp.kind != SqlSpanKind::BracketName) {
            out += part;
            continue;
        }
        // The span includes both brackets, which are dropped here; the scanner guarantees at least
        // one name character between them.
        const std::string_view name = part.substr(1, part.size() - 2);
        // A plain name starts like an identifier and holds only identifier characters other than
        // '$': "[Doc_id]" gives Doc_id, "[Order Date]" gives "order date" in double quotes.
        bool plain = !name.empty() && isIdentStart(name[0]);
        for (char c : name)
            plain = plain && isIdentChar(c) && c != '$';
        if (plain) {
            out += name;
        } else {
            out += '"';
            for (char c : name) {
                // An embedded double quote is doubled so it stays inside the quoted name.
                if (c == '"')
                    out += '"';
                out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            }
            out += '"';
        }
    }
    return out;
}

bool isBlankSql(std::string_view sql)
{
    // Literals and quoted names count as content, comments are skipped, and code must be only
    // white space, so "-- note" and an empty text are both blank.
    for (const auto& sp : scanSql(sql)) {
        if (sp.kind == SqlSpanKind::Comment)
            continue;
        if (sp.kind != SqlSpanKind::Code)
            return false;
        for (std::size_t i = sp.begin; i < sp.end; ++i)
            if (!std::isspace(static_cast<unsigned char>(sql[i])))
                return false;
    }
    return true;
}

} // namespace platform::db::detail
