#pragma once
// The small XML subset templates are written in: elements, attributes, character data,
// comments, CDATA, the XML declaration and the five named entities plus numeric references.
// No DTDs, no namespaces.
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform::report::detail {

class XmlError : public std::runtime_error {
public:
    XmlError(const std::string& what, int line)
        : std::runtime_error("line " + std::to_string(line) + ": " + what), line_(line)
    {
    }
    int line() const { return line_; }

private:
    int line_;
};

struct XmlElement {
    std::string name;
    std::vector<std::pair<std::string, std::string>> attributes;
    std::string text; // character data directly inside the element, joined
    std::vector<XmlElement> children;
    int line = 0;

    const std::string* attribute(std::string_view key) const;
};

// Parses a whole document and returns its root element; XmlError on malformed input.
XmlElement parseXml(std::string_view document);

// Escapes text for element content (attribute = false) or a double-quoted attribute.
std::string escapeXml(std::string_view text, bool attribute);

} // namespace platform::report::detail
