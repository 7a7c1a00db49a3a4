#pragma once
// The parsed text of an ini file with Windows private-profile rules: section and key names
// compare without regard to ASCII case, values are kept as text, the first of two equal
// sections or keys wins, and lines the parser does not understand (comments, blank lines,
// stray text) are kept in place so that a rewrite changes only what was written.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::ini {

class IniData {
public:
    IniData() = default;

    // Parses the bytes of a file (UTF-8, LF or CRLF line ends, an optional byte-order mark).
    static IniData parse(std::string_view text);
    // The file's bytes: the kept lines, with the file's own line end and byte-order mark.
    std::string serialize() const;

    // The stored text, with surrounding blanks and one pair of matching surrounding quotes
    // removed, as the Windows reader does; nullopt when the key is missing.
    std::optional<std::string> get(std::string_view section, std::string_view key) const;
    // Sets or adds a value; the key keeps its place, a new key goes after the last key of its
    // section, a new section goes at the end. Throws std::invalid_argument for names or
    // values that an ini line cannot hold (line breaks, "=" in a key, "]" in a section).
    void set(std::string_view section, std::string_view key, std::string_view value);

    bool hasSection(std::string_view section) const;
    bool hasKey(std::string_view section, std::string_view key) const;
    std::vector<std::string> sections() const;
    // Keys of a section in file order (first spelling of each).
    std::vector<std::string> keys(std::string_view section) const;
    // Removes the key's line; false when it was not there.
    bool removeKey(std::string_view section, std::string_view key);
    // Removes the section header and its lines; false when it was not there.
    bool removeSection(std::string_view section);

    bool empty() const { return lines_.empty(); }

private:
    struct Line {
        enum Kind { Other, Section, Key } kind = Other;
        std::string text; // the line as it stands in the file (without the line end)
        std::string name; // section or key name, trimmed
    };
    // Index of the first section header with that name, or npos.
    std::size_t findSection(std::string_view section) const;
    // One past the last line of the section that starts at header index h.
    std::size_t sectionEnd(std::size_t h) const;
    std::size_t findKey(std::size_t h, std::string_view key) const;

    std::vector<Line> lines_;
    bool crlf_ = false;
    bool bom_ = false;
};

// ASCII case-insensitive equality of section and key names.
bool namesEqual(std::string_view a, std::string_view b);

} // namespace platform::ini
