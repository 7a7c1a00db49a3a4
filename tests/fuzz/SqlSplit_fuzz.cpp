// The SQL script splitter on any text. Beside "no crash": every statement is trimmed and
// non-empty, splits again into itself alone, and the statements are found in the script in
// order with nothing but blanks, ";" and comments between them (so no code is dropped).
#include "FuzzCheck.h"

#include "platform/db/ScriptSplitter.h"

#include <cctype>
#include <set>
#include <string_view>
#include <utility>

using platform::db::splitSqlScript;

namespace {

bool blank(std::string_view gap)
{
    return splitSqlScript(gap).empty();
}

bool isSpace(char c)
{
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

// Places pieces[i..] in script from `from` on, each after a blank gap; an earlier occurrence
// of a piece inside a comment may be the wrong one, so every placement is tried.
bool covers(std::string_view script, const std::vector<std::string>& pieces, std::size_t i,
            std::size_t from, std::set<std::pair<std::size_t, std::size_t>>& failed)
{
    if (i == pieces.size())
        return blank(script.substr(from));
    if (failed.count({i, from}))
        return false;
    for (std::size_t at = script.find(pieces[i], from); at != std::string_view::npos;
         at = script.find(pieces[i], at + 1)) {
        if (blank(script.substr(from, at - from)) &&
            covers(script, pieces, i + 1, at + pieces[i].size(), failed))
            return true;
    }
    failed.insert({i, from});
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size)
{
    const std::string_view script(reinterpret_cast<const char*>(data), size);
    const std::vector<std::string> pieces = splitSqlScript(script);
    for (const std::string& p : pieces) {
        FUZZ_CHECK(!p.empty());
        FUZZ_CHECK(!isSpace(p.front()) && !isSpace(p.back()));
        const std::vector<std::string> again = splitSqlScript(p);
        FUZZ_CHECK(again.size() == 1 && again[0] == p);
    }
    std::set<std::pair<std::size_t, std::size_t>> failed;
    FUZZ_CHECK(covers(script, pieces, 0, 0, failed));
    return 0;
}
