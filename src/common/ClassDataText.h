#pragma once
// The class-data text: the custom-field values of one owner as one text, pairs of field id +
// ";" + value joined by "|" ("12;Invoice|14;True"). Every reader and writer of that text goes
// through these two functions, so a value may hold any character: "\", ";" and "|" inside a
// value are written as "\\", "\;" and "\|". A backslash before any other character stands for
// itself, so texts written before values were escaped read back unchanged.
#include <string>
#include <string_view>
#include <vector>

struct ClassDataPair {
    std::string fieldId; // as written (the caller decides what a bad id means)
    std::string value;
};

// The pairs of text in order; blank pieces are skipped. A piece without ";" has an empty value
// and hasSeparator false. A value ends at its first unescaped ";" (anything after it is not
// part of the value).
struct ClassDataPiece : ClassDataPair {
    bool hasSeparator = true;
};
std::vector<ClassDataPiece> SplitClassData(std::string_view text);

// The value as it stands inside the text.
std::string EscapeClassDataValue(std::string_view value);
// Appends one pair to text ("|" between pairs).
void AppendClassData(std::string& text, std::string_view fieldId, std::string_view value);
