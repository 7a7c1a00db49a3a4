/*
 * Keeps an ini file as a list of lines, each with its original text, its own line end and, for
 * headers and key lines, a trimmed name, so serialize gives back the parsed bytes unchanged. parse
 * classifies the lines once; lookups then scan the list. findSection takes the first header of a
 * name, sectionEnd runs to the next header, and findKey searches only that span, so keys above the
 * first header and later duplicate sections are never read. set and the remove calls edit the list
 * in place, and settleLineEnds gives added lines the file's line end.
 */
#include "platform/ini/IniData.h"

#include "platform/base/Text.h"

#include <stdexcept>

namespace platform::ini {

namespace {

bool hasLineBreak(std::string_view s)
{
    return s.find_first_of("\r\n") != std::string_view::npos;
}

// The reader drops surrounding blanks and one pair of matching quotes; a value that would lose
// something that way is written inside an extra pair of double quotes.
std::string quoteForWrite(std::string_view v)
{
    // For example, the three-character value 'x' (quotes included) is stored as "'x'", and
    // unquoteRead strips only the outer pair, giving 'x' back. A value of one quote character is
    // not wrapped, since the reader needs two characters to see a pair.
    bool wrap = false;
    if (!v.empty() && (isAsciiSpace(v.front()) || isAsciiSpace(v.back())))
        wrap = true;
    if (v.size() >= 2 && v.front() == v.back() && (v.front() == '"' || v.front() == '\''))
        wrap = true;
    if (!wrap)
        return std::string(v);
    std::string out;
    out.reserve(v.size() + 2);
    out += '"';
    out += v;
    out += '"';
    return out;
}

std::string unquoteRead(std::string_view v)
{
    // Only one pair goes, and only when both ends hold the same quote character, so "a' stays as
    // it is; blanks inside the quotes are kept.
    v = trimAsciiSpace(v);
    if (v.size() >= 2 && v.front() == v.back() && (v.front() == '"' || v.front() == '\''))
        v = v.substr(1, v.size() - 2);
    return std::string(v);
}

} // namespace

bool namesEqual(std::string_view a, std::string_view b)
{
    return iequals(a, b);
}

IniData IniData::parse(std::string_view text)
{
    // The UTF-8 byte-order mark is remembered in bom_ and dropped, so a header on the first line
    // still starts with '['.
    IniData d;
    if (text.size() >= 3 && static_cast<unsigned char>(text[0]) == 0xEF &&
        static_cast<unsigned char>(text[1]) == 0xBB &&
        static_cast<unsigned char>(text[2]) == 0xBF) {
        d.bom_ = true;
        text.remove_prefix(3);
    }
    std::size_t pos = 0;
    bool firstLine = true;
    while (pos < text.size()) {
        std::size_t nl = text.find('\n', pos);
        std::string_view raw =
            text.substr(pos, nl == std::string_view::npos ? std::string_view::npos : nl - pos);
        pos = (nl == std::string_view::npos) ? text.size() : nl + 1;
        Line line;
        // Each line keeps its own ending, so mixed LF and CRLF files are written back byte for
        // byte; a last line without '\n' keeps an empty eol.
        if (nl != std::string_view::npos) {
            line.eol = "\n";
            if (!raw.empty() && raw.back() == '\r') {
                raw.remove_suffix(1);
                line.eol = "\r\n";
            }
            // Only the first line decides crlf_, the ending given to added lines; a file with no
            // line break at all leaves it LF.
            if (firstLine)
                d.crlf_ = line.eol.size() == 2;
        }
        firstLine = false;

        line.text = std::string(raw);
        std::string_view t = trimAsciiSpace(raw);
        // A '[' with no ']' leaves the line as Other; the name is what lies before the first ']',
        // and anything after it stays only in text.
        if (!t.empty() && t.front() == '[') {
            std::size_t close = t.find(']');
            if (close != std::string_view::npos) {
                line.kind = Line::Section;
                line.name = std::string(trimAsciiSpace(t.substr(1, close - 1)));
            }
        } else if (!t.empty() && t.front() != ';') {
            std::size_t eq = t.find('=');
            if (eq != std::string_view::npos) {
                line.kind = Line::Key;
                line.name = std::string(trimAsciiSpace(t.substr(0, eq)));
            }
        }
        d.lines_.push_back(std::move(line));
    }
    return d;
}

std::string IniData::serialize() const
{
    std::string out;
    if (bom_)
        out += "\xEF\xBB\xBF";
    for (const Line& l : lines_) {
        out += l.text;
        out += l.eol;
    }
    return out;
}

void IniData::settleLineEnds()
{
    // Also fills the last line read without a line break, which would otherwise run into the next
    // added line: "a=1" with no final newline plus set("s","k","v") serializes as
    // "a=1\n\n[s]\nk=v\n".
    const char* eol = crlf_ ? "\r\n" : "\n";
    for (Line& l : lines_)
        if (l.eol.empty())
            l.eol = eol;
}

std::size_t IniData::findSection(std::string_view section) const
{
    std::string_view want = trimAsciiSpace(section);
    for (std::size_t i = 0; i < lines_.size(); ++i)
        if (lines_[i].kind == Line::Section && namesEqual(lines_[i].name, want))
            return i;
    return std::string::npos;
}

std::size_t IniData::sectionEnd(std::size_t h) const
{
    std::size_t i = h + 1;
    while (i < lines_.size() && lines_[i].kind != Line::Section)
        ++i;
    return i;
}

std::size_t IniData::findKey(std::size_t h, std::string_view key) const
{
    std::string_view want = trimAsciiSpace(key);
    std::size_t end = sectionEnd(h);
    for (std::size_t i = h + 1; i < end; ++i)
        if (lines_[i].kind == Line::Key && namesEqual(lines_[i].name, want))
            return i;
    return std::string::npos;
}

std::optional<std::string> IniData::get(std::string_view section, std::string_view key) const
{
    std::size_t h = findSection(section);
    if (h == std::string::npos)
        return std::nullopt;
    std::size_t k = findKey(h, key);
    if (k == std::string::npos)
        return std::nullopt;
    // Key lines always hold '=', since parse requires it and set writes it, so the value is
    // everything after the first '='.
    const std::string& t = lines_[k].text;
    return unquoteRead(std::string_view(t).substr(t.find('=') + 1));
}

void IniData::set(std::string_view section, std::string_view key, std::string_view value)
{
    std::string_view s = trimAsciiSpace(section);
    std::string_view k = trimAsciiSpace(key);
    // Names are checked after trimming, as they will be stored; a ']' in a section name, or a key
    // starting with ';' or '[', could be read back as another kind of line.
    if (s.empty() || hasLineBreak(s) || s.find(']') != std::string_view::npos)
        throw std::invalid_argument("ini: invalid section name \"" + std::string(section) + "\"");
    if (k.empty() || hasLineBreak(k) || k.find('=') != std::string_view::npos || k.front() == ';' ||
        k.front() == '[')
        throw std::invalid_argument("ini: invalid key name \"" + std::string(key) + "\"");
    if (hasLineBreak(value))
        throw std::invalid_argument("ini: a value cannot hold a line break (key \"" +
                                    std::string(key) + "\")");

    Line kl;
    kl.kind = Line::Key;
    kl.name = std::string(k);
    kl.text = std::string(k) + "=" + quoteForWrite(value);

    std::size_t h = findSection(s);
    if (h == std::string::npos) {
        // A blank line separates a new section from the text before it, unless the file is empty
        // or already ends blank.
        if (!lines_.empty() && !trimAsciiSpace(lines_.back().text).empty())
            lines_.push_back(Line{});
        Line sl;
        sl.kind = Line::Section;
        sl.name = std::string(s);
        sl.text = "[" + std::string(s) + "]";
        lines_.push_back(std::move(sl));
        lines_.push_back(std::move(kl));
        settleLineEnds();
        return;
    }
    std::size_t existing = findKey(h, k);
    if (existing != std::string::npos) {
        // Keep the key's own spelling.
        const std::string& old = lines_[existing].text;
        std::string_view oldKey = trimAsciiSpace(std::string_view(old).substr(0, old.find('=')));
        lines_[existing].text = std::string(oldKey) + "=" + quoteForWrite(value);
        return;
    }
    std::size_t end = sectionEnd(h);
    // at starts right after the header, so a keyless section gets the key there; otherwise it
    // follows the last key line, before trailing blank or comment lines.
    std::size_t at = h + 1;
    for (std::size_t i = h + 1; i < end; ++i)
        if (lines_[i].kind == Line::Key)
            at = i + 1;
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(at), std::move(kl));
    settleLineEnds();
}

bool IniData::hasSection(std::string_view section) const
{
    return findSection(section) != std::string::npos;
}

bool IniData::hasKey(std::string_view section, std::string_view key) const
{
    std::size_t h = findSection(section);
    return h != std::string::npos && findKey(h, key) != std::string::npos;
}

std::vector<std::string> IniData::sections() const
{
    std::vector<std::string> out;
    for (const Line& l : lines_) {
        if (l.kind != Line::Section)
            continue;
        bool seen = false;
        for (const std::string& o : out)
            seen = seen || namesEqual(o, l.name);
        if (!seen)
            out.push_back(l.name);
    }
    return out;
}

std::vector<std::string> IniData::keys(std::string_view section) const
{
    std::vector<std::string> out;
    std::size_t h = findSection(section);
    if (h == std::string::npos)
        return out;
    std::size_t end = sectionEnd(h);
    for (std::size_t i = h + 1; i < end; ++i) {
        if (lines_[i].kind != Line::Key)
            continue;
        bool seen = false;
        for (const std::string& o : out)
            seen = seen || namesEqual(o, lines_[i].name);
        if (!seen)
            out.push_back(lines_[i].name);
    }
    return out;
}

// Only the first matching line in the first section of that name goes; a later duplicate of the
// key there then becomes the one get finds.
bool IniData::removeKey(std::string_view section, std::string_view key)
{
    std::size_t h = findSection(section);
    if (h == std::string::npos)
        return false;
    std::size_t k = findKey(h, key);
    if (k == std::string::npos)
        return false;
    lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(k));
    return true;
}

bool IniData::removeSection(std::string_view section)
{
    std::size_t h = findSection(section);
    if (h == std::string::npos)
        return false;
    // Removes the header and every line up to the next header, comments and blank lines included;
    // a later section of the same name stays and becomes the one found.
    lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(h),
                 lines_.begin() + static_cast<std::ptrdiff_t>(sectionEnd(h)));
    return true;
}

} // namespace platform::ini
