#pragma once
// Lexical walking of SQL text: which parts are code and which are literals, quoted names or
// comments. Script cutting, placeholder numbering and bracket stripping all rely on it, so that
// none of them ever touches the inside of a literal.
#include <string>
#include <string_view>
#include <vector>

namespace platform::db::detail {

enum class SqlSpanKind { Code, String, QuotedName, BracketName, Comment, DollarQuoted };

struct SqlSpan {
    SqlSpanKind kind;
    std::size_t begin;
    std::size_t end; // one past the last character
};

// Consecutive spans covering the whole text. An unterminated literal or comment runs to the end.
std::vector<SqlSpan> scanSql(std::string_view sql);

// "?" placeholders in code become "$1", "$2", ... (PostgreSQL numbering).
std::string numberPlaceholders(std::string_view sql);
// Number of "?" placeholders in code.
int countPlaceholders(std::string_view sql);
// Bracket names become plain names (folded by the server) or, when they are not plain
// identifiers, lower-case double-quoted names: "[Doc_Store].[Doc_id]" -> "Doc_Store.Doc_id".
std::string stripBracketNames(std::string_view sql);

bool isIdentStart(char c);
bool isIdentChar(char c);
// True when the text holds no code other than blanks (only comments and white space).
bool isBlankSql(std::string_view sql);

} // namespace platform::db::detail
