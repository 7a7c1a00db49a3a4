#pragma once
// A named holder of one string list; the session module, the upgrade screen and the connection
// wizard keep SQL scripts in instances of it.
#include <string>
#include <vector>

class Tx11Strings {
public:
    explicit Tx11Strings(std::string name = {}, std::vector<std::string> strings = {});

    const std::string& Name() const { return name_; }
    const std::vector<std::string>& Strings() const { return strings_; }
    // Copies the given lines into the owned list.
    void SetStrings(const std::vector<std::string>& strings) { strings_ = strings; }
    // The lines joined with CR LF, as the list's text.
    std::string Text() const;

    // The line at index (from 0). Out of range: the error box with
    // Name + ".GetString: Index out of range." and a silent abort.
    const std::string& GetString(int index) const;

private:
    std::string name_;
    std::vector<std::string> strings_;
};
