#pragma once
// Keeps chosen control values in the library's own ini file (the one named after the
// executable, which sessions do not redirect), one key per control in the section SectionName
// (the owner's name when blank). Web controls are reached through a text getter and setter
// each; nothing in the program creates a data store.
#include <functional>
#include <string>
#include <vector>

class Tx60DataStore {
public:
    using Getter = std::function<std::string()>;
    using Setter = std::function<void(const std::string&)>;

    Tx60DataStore(std::string name, std::string ownerName);

    std::string SectionName() const;
    void SetSectionName(const std::string& section) { section_ = section; }
    // The ini file used; by default the executable's.
    std::string IniFileName() const;
    void SetIniFileName(const std::string& file) { iniFile_ = file; }

    // Registers a control's value; a second registration of the same name replaces the first.
    void AddControl(const std::string& controlName, Getter get, Setter set);
    // Removes a control (names compared without regard to case).
    void DeleteControl(const std::string& controlName);

    // Writes every registered value.
    void DataWrite() const;
    // Reads every value back into its control; a failing control shows the error box and the
    // others still load.
    void DataRead() const;
    // The stored value of a control without touching it; an unknown name: error box and abort.
    std::string ReadItemData(const std::string& controlName) const;
    // Sets the control from data; an unknown name: error box and abort.
    void SetData(const std::string& controlName, const std::string& data) const;

private:
    struct Item {
        std::string name;
        Getter get;
        Setter set;
    };
    const Item* find(const std::string& controlName) const;

    std::string name_, ownerName_, section_, iniFile_;
    std::vector<Item> items_;
};
