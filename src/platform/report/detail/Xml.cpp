/*
 * Parses XML text into an XmlElement tree, and escapes text for writing it back. Parser walks the
 * string once, keeping a position and a line counter, skips declarations, comments and processing
 * instructions, and builds elements recursively. Each element keeps its start line, its attributes
 * in document order and its text, which gathers all character data, decoded references and CDATA
 * directly inside it, whitespace included, while nested elements go to children. Every error
 * throws XmlError with the current line, and document type declarations are rejected.
 */
#include "platform/report/detail/Xml.h"

#include "platform/base/Text.h"

#include <cstdint>

namespace platform::report::detail {

// Linear search in document order; returns null when the key is absent.
const std::string* XmlElement::attribute(std::string_view key) const
{
    for (const auto& [k, v] : attributes)
        if (k == key)
            return &v;
    return nullptr;
}

namespace {

class Parser {
public:
    explicit Parser(std::string_view s) : s_(s) {}

    // Exactly one root element is required, with only whitespace, declarations and comments before
    // or after it.
    XmlElement document()
    {
        skipMisc();
        if (!startsWith("<") || startsWith("</"))
            fail("a root element was expected");
        XmlElement root = element(0);
        skipMisc();
        if (pos_ != s_.size())
            fail("text after the root element");
        return root;
    }

private:
    // line_ is the line at the position where parsing stopped.
    [[noreturn]] void fail(const std::string& what) { throw XmlError(what, line_); }

    // substr clamps at the end, so near the end a longer prefix simply does not match.
    bool startsWith(std::string_view p) const { return s_.substr(pos_, p.size()) == p; }
    char peek() const { return pos_ < s_.size() ? s_[pos_] : '\0'; }
    // Every move across a newline must pass through here so that line_ stays right; it also stops
    // at the end of the text.
    void advance(std::size_t n = 1)
    {
        for (std::size_t i = 0; i < n && pos_ < s_.size(); ++i, ++pos_)
            if (s_[pos_] == '\n')
                ++line_;
    }
    void skipSpace()
    {
        while (pos_ < s_.size() &&
               (s_[pos_] == ' ' || s_[pos_] == '\t' || s_[pos_] == '\r' || s_[pos_] == '\n'))
            advance();
    }
    // Moves just past the end marker, counting the lines inside the skipped part.
    void skipUntil(std::string_view end, const char* what)
    {
        std::size_t at = s_.find(end, pos_);
        if (at == std::string_view::npos)
            fail(std::string("unterminated ") + what);
        advance(at + end.size() - pos_);
    }
    // Declarations, processing instructions, comments and blanks outside the root element.
    void skipMisc()
    {
        if (startsWith("\xEF\xBB\xBF"))
            advance(3);
        for (;;) {
            skipSpace();
            if (startsWith("<?"))
                skipUntil("?>", "declaration");
            else if (startsWith("<!--"))
                skipUntil("-->", "comment");
            else if (startsWith("<!"))
                fail("document type declarations are not supported");
            else
                return;
        }
    }

    // Bytes from 0x80 up count as name characters, so names holding non-ASCII UTF-8 letters are
    // read whole without checking the encoding.
    static bool nameChar(char c)
    {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               c == '_' || c == '-' || c == '.' || c == ':' ||
               static_cast<unsigned char>(c) >= 0x80;
    }
    // Moves pos_ directly, which cannot miss a line because name characters include no newline.
    std::string name()
    {
        std::size_t start = pos_;
        while (pos_ < s_.size() && nameChar(s_[pos_]))
            ++pos_;
        if (pos_ == start)
            fail("a name was expected");
        return std::string(s_.substr(start, pos_ - start));
    }

    // At '&': decodes one reference into out.
    void reference(std::string& out)
    {
        // The ';' must come within 12 characters of the '&'; for example, in "&#x10FFFF;" it is 9
        // characters after it.
        std::size_t end = s_.find(';', pos_);
        if (end == std::string_view::npos || end - pos_ > 12)
            fail("bad character reference");
        std::string_view ref = s_.substr(pos_ + 1, end - pos_ - 1);
        if (ref == "lt")
            out += '<';
        else if (ref == "gt")
            out += '>';
        else if (ref == "amp")
            out += '&';
        else if (ref == "quot")
            out += '"';
        else if (ref == "apos")
            out += '\'';
        else if (ref.size() > 1 && ref[0] == '#') {
            std::uint32_t cp = 0;
            bool hex = ref[1] == 'x' || ref[1] == 'X';
            std::string_view digits = ref.substr(hex ? 2 : 1);
            if (digits.empty())
                fail("bad character reference");
            for (char c : digits) {
                int d;
                if (c >= '0' && c <= '9')
                    d = c - '0';
                else if (hex && c >= 'a' && c <= 'f')
                    d = c - 'a' + 10;
                else if (hex && c >= 'A' && c <= 'F')
                    d = c - 'A' + 10;
                else
                    fail("bad character reference");
                // Checking after each digit keeps cp from overflowing; "&#65;" and "&#x41;" both
                // give 65, appended as one UTF-8 character.
                cp = cp * (hex ? 16 : 10) + d;
                if (cp > 0x10FFFF)
                    fail("bad character reference");
            }
            // A zero code point is rejected.
            if (cp == 0)
                fail("bad character reference");
            platform::appendUtf8(out, cp);
        } else {
            fail("unknown entity &" + std::string(ref) + ";");
        }
        advance(end + 1 - pos_);
    }

    // Elements at depth above 64 fail, which bounds the recursion.
    XmlElement element(int depth)
    {
        if (depth > 64)
            fail("elements nested too deeply");
        XmlElement e;
        // The line is taken at the '<', so errors reported for the element point at its start tag.
        e.line = line_;
        advance(); // '<'
        e.name = name();
        for (;;) {
            skipSpace();
            if (startsWith("/>")) {
                advance(2);
                return e;
            }
            if (peek() == '>') {
                advance();
                break;
            }
            if (pos_ >= s_.size())
                fail("unterminated element <" + e.name + ">");
            std::string key = name();
            skipSpace();
            if (peek() != '=')
                fail("'=' expected after attribute " + key);
            advance();
            skipSpace();
            char quote = peek();
            if (quote != '"' && quote != '\'')
                fail("quoted value expected for attribute " + key);
            advance();
            std::string value;
            // Values are kept as written apart from decoded references, so blanks and newlines
            // inside them are not normalized.
            while (pos_ < s_.size() && s_[pos_] != quote) {
                if (s_[pos_] == '&')
                    reference(value);
                else if (s_[pos_] == '<')
                    fail("'<' inside attribute " + key);
                else {
                    value += s_[pos_];
                    advance();
                }
            }
            if (pos_ >= s_.size())
                fail("unterminated attribute " + key);
            advance();
            // A repeated attribute name fails.
            if (e.attribute(key))
                fail("attribute " + key + " given twice");
            e.attributes.emplace_back(std::move(key), std::move(value));
        }
        // Content.
        for (;;) {
            if (pos_ >= s_.size())
                fail("element <" + e.name + "> is not closed");
            if (startsWith("</")) {
                advance(2);
                std::string closing = name();
                if (closing != e.name)
                    fail("</" + closing + "> closes <" + e.name + ">");
                skipSpace();
                if (peek() != '>')
                    fail("'>' expected");
                advance();
                return e;
            }
            if (startsWith("<!--")) {
                skipUntil("-->", "comment");
            } else if (startsWith("<![CDATA[")) {
                advance(9);
                std::size_t end = s_.find("]]>", pos_);
                if (end == std::string_view::npos)
                    fail("unterminated CDATA section");
                // CDATA content is appended as it stands, with no reference decoding.
                e.text.append(s_.substr(pos_, end - pos_));
                advance(end + 3 - pos_);
            } else if (startsWith("<?")) {
                skipUntil("?>", "processing instruction");
            } else if (peek() == '<') {
                // Text before and after a child element goes into the same string, so mixed
                // content is joined together.
                e.children.push_back(element(depth + 1));
            } else if (peek() == '&') {
                reference(e.text);
            } else {
                e.text += s_[pos_];
                advance();
            }
        }
    }

    std::string_view s_;
    std::size_t pos_ = 0;
    int line_ = 1;
};

} // namespace

XmlElement parseXml(std::string_view document)
{
    return Parser(document).document();
}

// Escapes '<', '>' and '&' always, and '"', newline and tab only in attribute mode; carriage
// return always becomes a numeric reference. Since the parser keeps attribute values verbatim
// apart from references, the references for newline and tab read back as the same characters.
std::string escapeXml(std::string_view text, bool attribute)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '&':
            out += "&amp;";
            break;
        case '"':
            out += attribute ? "&quot;" : "\"";
            break;
        case '\n':
            out += attribute ? "&#10;" : "\n";
            break;
        case '\r':
            out += "&#13;";
            break;
        case '\t':
            out += attribute ? "&#9;" : "\t";
            break;
        default:
            out += c;
        }
    }
    return out;
}

} // namespace platform::report::detail
