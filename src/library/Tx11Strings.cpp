/*
 * Builds the text of a named string list and checks the index of single-line access.
 */
#include "library/Tx11Strings.h"

#include "library/ServerBoxes.h"

Tx11Strings::Tx11Strings(std::string name, std::vector<std::string> strings)
    : name_(std::move(name)), strings_(std::move(strings))
{
}

std::string Tx11Strings::Text() const
{
    std::string out;
    for (const std::string& s : strings_) {
        out += s;
        // Every line, the last one too, ends with CR LF: {"a","b"} gives "a\r\nb\r\n", and an
        // empty list gives "".
        out += "\r\n";
    }
    return out;
}

const std::string& Tx11Strings::GetString(int index) const
{
    if (index < 0 || static_cast<std::size_t>(index) >= strings_.size())
        ShowErrorAbort(name_ + ".GetString: Index out of range.");
    return strings_[static_cast<std::size_t>(index)];
}
