#pragma once
// One field value as the report engine sees it: nothing, a text, a number or raw bytes.
#include <string>

namespace platform::report {

struct Value {
    enum class Kind { Null, Text, Number, Blob };

    Kind kind = Kind::Null;
    std::string text; // Text and Blob payload
    double number = 0;

    static Value null() { return {}; }
    static Value ofText(std::string s) { return {Kind::Text, std::move(s), 0}; }
    static Value ofNumber(double d) { return {Kind::Number, {}, d}; }
    static Value ofBlob(std::string bytes) { return {Kind::Blob, std::move(bytes), 0}; }

    bool isNull() const { return kind == Kind::Null; }
    bool isNumber() const { return kind == Kind::Number; }

    // The value as it is printed: numbers in their shortest exact form ("3", "2.5"), a null as
    // an empty text.
    std::string toText() const;
    // The value as a number: texts are parsed (C locale), anything else is 0.
    double toNumber() const;
};

std::string formatNumber(double d);

} // namespace platform::report
