#pragma once
// An ini file on disk with Windows private-profile behaviour: every call reads the file, does
// one read or write and is done, so a write is on disk when the call returns. Section and key
// names ignore ASCII case; values are UTF-8 text. A write keeps every other section, key,
// comment and their order, and replaces the file atomically (temporary file in the same
// folder, flushed, renamed over the old one), so readers never see half a file. One
// process-wide lock serialises all ini calls, since the application ini is shared by every
// session.
#include "platform/ini/IniData.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace platform::ini {

// A file that could not be read or written; what() names the file and the system's reason.
class IniError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class IniFile {
public:
    // mode: permissions to give the file on every write (0600 for files holding
    // credentials); without it a new file gets the process default and an existing file
    // keeps its own.
    explicit IniFile(std::filesystem::path path,
                     std::optional<std::filesystem::perms> mode = std::nullopt);

    const std::filesystem::path& path() const { return path_; }

    // Reads: a missing file reads as empty. Throw IniError when the file exists but cannot be
    // read.
    std::string readString(std::string_view section, std::string_view key,
                           std::string_view def = {}) const;
    // Decimal (optionally signed) or hexadecimal with "$" or "0x"; def when missing or not a
    // number.
    long long readInteger(std::string_view section, std::string_view key, long long def) const;
    // A number (non-zero is true) or the words true/false in any case; def otherwise.
    bool readBool(std::string_view section, std::string_view key, bool def) const;
    bool sectionExists(std::string_view section) const;
    bool valueExists(std::string_view section, std::string_view key) const;
    std::vector<std::string> readSections() const;
    std::vector<std::string> readSectionKeys(std::string_view section) const;
    // The whole file parsed once, for callers that read many keys.
    IniData load() const;

    // Writes create the file, section or key when missing. Throw IniError when the file
    // cannot be written (its folder is not created), std::invalid_argument for names or
    // values an ini line cannot hold.
    void writeString(std::string_view section, std::string_view key, std::string_view value);
    void writeInteger(std::string_view section, std::string_view key, long long value);
    // Written as "1" or "0", as the Windows ini class does.
    void writeBool(std::string_view section, std::string_view key, bool value);
    void deleteKey(std::string_view section, std::string_view key);
    void eraseSection(std::string_view section);
    // Several changes in one rewrite under the lock; change must not call back into IniFile.
    void update(const std::function<void(IniData&)>& change);

private:
    std::filesystem::path path_;
    std::optional<std::filesystem::perms> mode_;
};

// Helpers the readers above use, for callers that hold a loaded IniData.
std::optional<long long> parseIniInteger(std::string_view text);
std::optional<bool> parseIniBool(std::string_view text);

} // namespace platform::ini
