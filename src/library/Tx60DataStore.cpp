/*
 * Keeps named getter and setter pairs and copies their values to or from one ini section, matching
 * names without regard to case. The file defaults to the executable's ini, and the section to the
 * owner's name. A write stores all items in one update; a read loads the file once and feeds each
 * setter.
 */
#include "library/Tx60DataStore.h"

#include "library/LibPaths.h"
#include "library/LibUtils.h"
#include "library/ServerBoxes.h"
#include "platform/base/Text.h"
#include "platform/ini/IniFile.h"

#include <algorithm>

namespace {

const auto sameName = platform::iequals;

// The executable's path comes from the /proc/self/exe link; if it cannot be read, IniFile() is
// used instead.
std::string executableIni()
{
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? IniFile() : TLibPaths::FromExecutable(exe).IniFile;
}

} // namespace

Tx60DataStore::Tx60DataStore(std::string name, std::string ownerName)
    : name_(std::move(name)), ownerName_(std::move(ownerName))
{
}

std::string Tx60DataStore::SectionName() const
{
    // A blank section name falls back to the owner's name.
    return IsBlank(section_) ? ownerName_ : section_;
}

std::string Tx60DataStore::IniFileName() const
{
    return iniFile_.empty() ? executableIni() : iniFile_;
}

const Tx60DataStore::Item* Tx60DataStore::find(const std::string& controlName) const
{
    for (const Item& i : items_)
        if (sameName(i.name, controlName))
            return &i;
    return nullptr;
}

void Tx60DataStore::AddControl(const std::string& controlName, Getter get, Setter set)
{
    // Removing first keeps one item per name, so registering a name again replaces the old getter
    // and setter.
    DeleteControl(controlName);
    items_.push_back({controlName, std::move(get), std::move(set)});
}

void Tx60DataStore::DeleteControl(const std::string& controlName)
{
    items_.erase(std::remove_if(items_.begin(), items_.end(),
                                [&](const Item& i) { return sameName(i.name, controlName); }),
                 items_.end());
}

void Tx60DataStore::DataWrite() const
{
    platform::ini::IniFile ini(IniFileName());
    const std::string section = SectionName();
    // All keys are set inside one update of the file; an item without a getter writes an empty
    // value.
    ini.update([&](platform::ini::IniData& d) {
        for (const Item& i : items_)
            d.set(section, i.name, i.get ? i.get() : std::string());
    });
}

void Tx60DataStore::DataRead() const
{
    // The file is read once for all items; a missing key sets the control to an empty string.
    platform::ini::IniData d = platform::ini::IniFile(IniFileName()).load();
    const std::string section = SectionName();
    for (const Item& i : items_) {
        // The catch is per item, so one failing setter shows its box while the items after it
        // still load.
        try {
            if (i.set)
                i.set(d.get(section, i.name).value_or(std::string()));
        } catch (const std::exception& e) {
            ShowBoxError(name_ + ".DataRead:\r\n" + e.what() + "\r\nProperty: " + i.name);
        }
    }
}

std::string Tx60DataStore::ReadItemData(const std::string& controlName) const
{
    // The value is read straight from the file; the control is only looked up, never changed.
    if (!find(controlName))
        ShowBoxErrorAbort(name_ + ".ReadItemData\r\nThe control [" + controlName + "] not found.");
    return platform::ini::IniFile(IniFileName()).readString(SectionName(), controlName);
}

void Tx60DataStore::SetData(const std::string& controlName, const std::string& data) const
{
    const Item* i = find(controlName);
    if (!i)
        ShowBoxErrorAbort(name_ + ".SetControl\r\nThe control [" + controlName + "] not found.");
    if (i->set)
        i->set(data);
}
