#pragma once
// A screen's table of numbered texts: every message, question, caption and SQL template the
// screen's code needs, with an Arabic and an English text under one number.
#include <memory>
#include <string>
#include <vector>

struct MsgHolderItemRec {
    int Item_id = 0;
    std::string Name_a; // Arabic
    std::string Name_e; // English
};

class Tx60MsgHolder {
public:
    // name: the table's component name; ownerName: its screen's (both appear in errors).
    explicit Tx60MsgHolder(std::string name = {}, std::string ownerName = {});

    const std::string& Name() const { return name_; }
    const std::string& OwnerName() const { return ownerName_; }
    std::string About() const { return "v7.2013-10-25"; }

    bool Encrypt = false;    // texts are kept Base64-encoded in the stored items
    bool ISintraweb = false; // the language comes from IsArabic, not the reading order
    bool IsArabic = false;

    // Loads the stored items as the screen's resources hold them: empties the table, adds every
    // item (decoding the texts when Encrypt is set) and sorts by number.
    void LoadItems(const std::vector<MsgHolderItemRec>& stored);
    // The items as they are stored, in the table's order (texts encoded when Encrypt is set).
    std::vector<MsgHolderItemRec> StoredItems() const;

    // The item's text in the current language. An unknown number shows the error box and
    // aborts silently (ESilentAbort).
    std::string GetItem(int itemId) const;
    std::string GetStrA(int itemId) const;
    std::string GetStrE(int itemId) const;
    // Position of the first item with that number, or -1.
    int GetIndex(int itemId) const;
    // A copy of the item at a position; outside the table: error box and silent abort.
    MsgHolderItemRec GetItemRec(int index) const;

    // Appends a new number. An existing number asks (Yes/No, No by default) whether to replace
    // its texts; the answer may come later through the box sink, and Yes then overwrites the
    // item in place if the table still exists.
    void Add(int itemId, const std::string& nameA, const std::string& nameE);
    void Replace(int index, const MsgHolderItemRec& item);
    void Delete(int itemId);  // a missing number changes nothing
    void DeleteAt(int index); // outside the table: error box and silent abort
    void Clear();
    int Count() const { return static_cast<int>(items_->size()); }
    // Empties the table and adds every item of source in its order; nullptr does nothing.
    void Assign(const Tx60MsgHolder* source);

    // The text-file form: the count, then per item its number, the Arabic lines, "{$END$}",
    // the English lines, "{$END$}". Errors show the error box; a missing file also aborts.
    void SaveToFile(const std::string& fileName) const;
    void LoadFromFile(const std::string& fileName);

private:
    bool arabicNow() const;
    void notFound(const std::string& where, int itemId) const;
    void outOfRange(const std::string& where, int index) const;

    std::string name_, ownerName_;
    // Shared so that a late answer to the replace question can tell whether the table lives.
    std::shared_ptr<std::vector<MsgHolderItemRec>> items_;
};

// Base64 with the standard alphabet and "=" padding. Decoding throws std::invalid_argument
// ("Base64: Incorrect string format") for a length that is not a multiple of 4 or a foreign
// character.
std::string Base64Encode(const std::string& bytes);
std::string Base64Decode(const std::string& text);
