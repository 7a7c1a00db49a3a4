#include "common/ClassDataText.h"

namespace {

bool special(char c)
{
    return c == '\\' || c == ';' || c == '|';
}

} // namespace

std::vector<ClassDataPiece> SplitClassData(std::string_view text)
{
    std::vector<ClassDataPiece> out;
    ClassDataPiece cur;
    cur.hasSeparator = false;
    bool inValue = false, valueEnded = false, any = false;
    auto finish = [&] {
        const bool blank = cur.fieldId.find_first_not_of(" \t") == std::string::npos &&
                           !cur.hasSeparator;
        if (any && !blank)
            out.push_back(cur);
        cur = ClassDataPiece();
        cur.hasSeparator = false;
        inValue = valueEnded = any = false;
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '\\' && i + 1 < text.size() && special(text[i + 1])) {
            c = text[++i];
            any = true;
            if (valueEnded)
                continue;
            (inValue ? cur.value : cur.fieldId) += c;
            continue;
        }
        if (c == '|') {
            finish();
            continue;
        }
        any = true;
        if (c == ';') {
            if (inValue)
                valueEnded = true;
            else
                inValue = cur.hasSeparator = true;
            continue;
        }
        if (!valueEnded)
            (inValue ? cur.value : cur.fieldId) += c;
    }
    finish();
    return out;
}

std::string EscapeClassDataValue(std::string_view value)
{
    std::string out;
    out.reserve(value.size());
    for (char c : value) {
        if (special(c))
            out += '\\';
        out += c;
    }
    return out;
}

void AppendClassData(std::string& text, std::string_view fieldId, std::string_view value)
{
    if (!text.empty())
        text += '|';
    text += fieldId;
    text += ';';
    text += EscapeClassDataValue(value);
}
