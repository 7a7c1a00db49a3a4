#pragma once
// The library's edit: typed accessors over its text, Enter and the arrow keys moving between
// controls, and an optional data store that keeps its text in the library's ini file.
//
// Texts use the process's formats: integers in decimal (a "$" prefix reads hexadecimal),
// floats with "." as decimal point, dates "dd/mm/yyyy", date-times "dd/mm/yyyy hh:nn:ss".
#include "library/DateTimeUtils.h"
#include "platform/web/Edit.h"

#include <string>

class Tx60DataStore;

class Tx60Edit : public platform::web::Edit {
public:
    // White, 93 wide.
    Tx60Edit(platform::web::Control* parent, std::string name);
    ~Tx60Edit() override;

    static std::string About() { return "v7.2013-10-25"; }

    // Reading gives 0 when the text is no such value; writing sets the text.
    int AsInteger() const;
    void AsInteger(int v);
    double AsFloat() const;
    void AsFloat(double v);
    // A date or date-time of 0 is an empty text; one that cannot be written is "#Error#".
    TDateTime AsDate() const;
    void AsDate(TDateTime v);
    TDateTime AsDateTime() const;
    void AsDateTime(TDateTime v);
    // The hexadecimal form of AsInteger without leading zeros; writing stores the decimal
    // value of the hexadecimal text (HexToInt).
    std::string AsHex() const;
    void AsHex(std::string_view hex);
    bool IsEmpty() const;

    // Registers the edit's text with the store (under the edit's name); nullptr unregisters.
    Tx60DataStore* _DataStore() const { return store_; }
    void _DataStore(Tx60DataStore* store);

    void handleEvent(std::string_view type, const boost::json::object& args) override;

protected:
    void listenedEvents(std::vector<std::string_view>& out) const override;

private:
    // Enter and Down to the next control, Up to the previous one; true when handled.
    bool moveFocus(const platform::web::Key& key);
    Tx60DataStore* store_ = nullptr;
};

// The process's date texts, shared with the accessors above.
std::string FormatProcessDate(TDateTime v, bool withTime);
// nullopt when the text is no date ("dd/mm/yyyy", "/" or "-" separated, optional time).
std::optional<TDateTime> ParseProcessDate(std::string_view text);
