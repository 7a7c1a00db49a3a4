// The ini reader on any bytes. Beside "no crash": a file is written back byte for byte, every
// listed key reads, and setting one value (a section, key and value taken from the input)
// reads back the same after a rewrite and leaves every other value as it was.
#include "FuzzCheck.h"

#include "platform/ini/IniData.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <map>
#include <stdexcept>
#include <string>
#include <utility>

using platform::ini::IniData;
using platform::ini::namesEqual;

namespace {

std::string trimmed(const std::string& s)
{
    const char* blanks = " \t\r\n\v\f";
    const auto b = s.find_first_not_of(blanks);
    return b == std::string::npos ? std::string() : s.substr(b, s.find_last_not_of(blanks) - b + 1);
}

// Every (section, key) -> value, under the first spelling of each name.
std::map<std::pair<std::string, std::string>, std::string> values(const IniData& d)
{
    std::map<std::pair<std::string, std::string>, std::string> out;
    for (const std::string& s : d.sections())
        for (const std::string& k : d.keys(s)) {
            auto v = d.get(s, k);
            FUZZ_CHECK(v.has_value());
            FUZZ_CHECK(d.hasKey(s, k));
            out[{s, k}] = *v;
        }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size)
{
    FuzzedDataProvider in(data, size);
    const std::string section = in.ConsumeRandomLengthString(24);
    const std::string key = in.ConsumeRandomLengthString(24);
    const std::string value = in.ConsumeRandomLengthString(48);
    const std::string text = in.ConsumeRemainingBytesAsString();

    IniData d = IniData::parse(text);
    FUZZ_CHECK(d.serialize() == text);
    const auto before = values(d);

    try {
        d.set(section, key, value);
    } catch (const std::invalid_argument&) {
        return 0; // a name or value that an ini line cannot hold
    }
    const IniData back = IniData::parse(d.serialize());
    const auto got = back.get(section, key);
    FUZZ_CHECK(got.has_value() && *got == value);
    const auto after = values(back);
    for (const auto& [name, v] : before) {
        // The names are trimmed when set, and the file may spell the target key differently.
        if (namesEqual(name.first, trimmed(section)) && namesEqual(name.second, trimmed(key)))
            continue;
        auto it = after.find(name);
        FUZZ_CHECK(it != after.end() && it->second == v);
    }
    return 0;
}
