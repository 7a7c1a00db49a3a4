/*
 * Implements the numbered text table declared in the header, plus the Base64 codec used when
 * Encrypt is set. Items live in one shared vector. LoadItems and LoadFromFile both clear it and
 * pass every record through Add, so a repeated number raises the replace question instead of being
 * appended twice. StoredItems and SaveToFile are the reverse paths and encode the texts on the way
 * out. Lookups by number scan the vector through GetIndex.
 */
#include "library/Tx60MsgHolder.h"

#include "library/ServerBoxes.h"

#include <fstream>
#include <stdexcept>
#include <system_error>

namespace {

// A character's position here is its 6-bit value: 'A' is 0, '+' is 62 and '/' is 63.
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

} // namespace

std::string Base64Encode(const std::string& bytes)
{
    std::string out;
    // Each started group of three bytes yields four characters, so 5 bytes reserve (5+2)/3*4 = 8.
    out.reserve((bytes.size() + 2) / 3 * 4);
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        // Bytes are widened through unsigned char so that a byte above 0x7F does not sign-extend
        // into the higher bits of v.
        std::uint32_t v = static_cast<unsigned char>(bytes[i]) << 16;
        // n is the number of bytes left in this group: 3, except in the last group, where 1 or 2
        // leave padding.
        std::size_t n = std::min<std::size_t>(3, bytes.size() - i);
        if (n > 1)
            v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        if (n > 2)
            v |= static_cast<unsigned char>(bytes[i + 2]);
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        // With n == 1 only 12 bits are real, so the last two characters are "="; with n == 2 only
        // the last one is. For example, "M" encodes to "TQ==".
        out += n > 1 ? kAlphabet[(v >> 6) & 63] : '=';
        out += n > 2 ? kAlphabet[v & 63] : '=';
    }
    return out;
}

std::string Base64Decode(const std::string& text)
{
    auto fail = [] { throw std::invalid_argument("Base64: Incorrect string format"); };
    if (text.size() % 4 != 0)
        fail();
    // Maps one character to its 6-bit value; "=" and any other character outside the alphabet
    // reach fail, which throws.
    auto value = [&](char c) -> int {
        if (c >= 'A' && c <= 'Z')
            return c - 'A';
        if (c >= 'a' && c <= 'z')
            return c - 'a' + 26;
        if (c >= '0' && c <= '9')
            return c - '0' + 52;
        if (c == '+')
            return 62;
        if (c == '/')
            return 63;
        fail();
        // Never reached because fail throws; it only satisfies the return type.
        return 0;
    };
    std::string out;
    out.reserve(text.size() / 4 * 3);
    for (std::size_t i = 0; i < text.size(); i += 4) {
        // Padding is honoured only in the final group; an "=" in an earlier group goes to value
        // and fails.
        bool last = i + 4 == text.size();
        int pad = 0;
        if (last && text[i + 3] == '=')
            pad = text[i + 2] == '=' ? 2 : 1;
        std::uint32_t v = 0;
        for (int k = 0; k < 4; ++k) {
            char c = text[i + static_cast<std::size_t>(k)];
            // Padded positions add zero bits instead of being looked up, so "xx==" yields one byte
            // and "xxx=" two.
            v = (v << 6) | static_cast<std::uint32_t>(k >= 4 - pad ? 0 : value(c));
        }
        out += static_cast<char>(v >> 16);
        if (pad < 2)
            out += static_cast<char>((v >> 8) & 0xFF);
        if (pad < 1)
            out += static_cast<char>(v & 0xFF);
    }
    return out;
}

Tx60MsgHolder::Tx60MsgHolder(std::string name, std::string ownerName)
    : name_(std::move(name)), ownerName_(std::move(ownerName)),
      items_(std::make_shared<std::vector<MsgHolderItemRec>>())
{
}

bool Tx60MsgHolder::arabicNow() const
{
    return ISintraweb ? IsArabic : ApplicationIsRightToLeft();
}

void Tx60MsgHolder::notFound(const std::string& where, int itemId) const
{
    ShowBoxErrorAbort(where + "\r\nItem ID (" + std::to_string(itemId) + ") not found.");
}

void Tx60MsgHolder::outOfRange(const std::string& where, int index) const
{
    ShowBoxErrorAbort(name_ + where + "\r\nIndex (" + std::to_string(index) + ") out of range.");
}

void Tx60MsgHolder::LoadItems(const std::vector<MsgHolderItemRec>& stored)
{
    items_->clear();
    for (const MsgHolderItemRec& s : stored) {
        MsgHolderItemRec r = s;
        if (Encrypt) {
            r.Name_a = Base64Decode(r.Name_a);
            r.Name_e = Base64Decode(r.Name_e);
        }
        // Going through Add means a number repeated in the stored items asks to replace rather
        // than adding a second row.
        Add(r.Item_id, r.Name_a, r.Name_e);
    }
    // The stored order is not trusted: the table is kept sorted by number after loading.
    auto& v = *items_;
    // An exchange sort on Item_id, quadratic but without extra storage, run once after every item
    // is in.
    for (std::size_t i = 0; i + 1 < v.size(); ++i)
        for (std::size_t j = i + 1; j < v.size(); ++j)
            if (v[j].Item_id < v[i].Item_id)
                std::swap(v[i], v[j]);
}

std::vector<MsgHolderItemRec> Tx60MsgHolder::StoredItems() const
{
    // The table is copied so that encoding leaves the table's own decoded texts untouched.
    std::vector<MsgHolderItemRec> out = *items_;
    if (Encrypt)
        for (auto& r : out) {
            r.Name_a = Base64Encode(r.Name_a);
            r.Name_e = Base64Encode(r.Name_e);
        }
    return out;
}

int Tx60MsgHolder::GetIndex(int itemId) const
{
    for (std::size_t i = 0; i < items_->size(); ++i)
        if ((*items_)[i].Item_id == itemId)
            return static_cast<int>(i);
    return -1;
}

std::string Tx60MsgHolder::GetItem(int itemId) const
{
    int i = GetIndex(itemId);
    if (i < 0)
        notFound(name_ + ".GetItem", itemId);
    const MsgHolderItemRec& r = (*items_)[static_cast<std::size_t>(i)];
    // The language is chosen on each call, so the same table answers in whatever language is
    // current at that moment.
    return arabicNow() ? r.Name_a : r.Name_e;
}

std::string Tx60MsgHolder::GetStrA(int itemId) const
{
    int i = GetIndex(itemId);
    if (i < 0)
        notFound(ownerName_ + "." + name_ + ".GetStrA", itemId);
    return (*items_)[static_cast<std::size_t>(i)].Name_a;
}

std::string Tx60MsgHolder::GetStrE(int itemId) const
{
    int i = GetIndex(itemId);
    if (i < 0)
        notFound(ownerName_ + "." + name_ + ".GetStrE", itemId);
    return (*items_)[static_cast<std::size_t>(i)].Name_e;
}

MsgHolderItemRec Tx60MsgHolder::GetItemRec(int index) const
{
    if (index < 0 || index >= Count())
        outOfRange(".GetItemRec", index);
    return (*items_)[static_cast<std::size_t>(index)];
}

void Tx60MsgHolder::Add(int itemId, const std::string& nameA, const std::string& nameE)
{
    if (GetIndex(itemId) < 0) {
        // A new number is appended at the end; later Adds do not keep the order that LoadItems
        // sorted.
        items_->push_back({itemId, nameA, nameE});
        return;
    }
    // The callback holds only a weak reference, so a table destroyed before the answer is neither
    // kept alive nor touched.
    std::weak_ptr<std::vector<MsgHolderItemRec>> weak = items_;
    AskBoxYes("Item number " + std::to_string(itemId) + " already exists. Do you want to replace ?",
              false, [weak, itemId, nameA, nameE](bool yes) {
                  auto items = weak.lock();
                  if (!yes || !items)
                      return;
                  // The item is searched again by number because its position may have changed
                  // before the answer arrives.
                  for (auto& r : *items)
                      if (r.Item_id == itemId) {
                          r.Name_a = nameA;
                          r.Name_e = nameE;
                          return;
                      }
              });
}

void Tx60MsgHolder::Replace(int index, const MsgHolderItemRec& item)
{
    if (index < 0 || index >= Count())
        outOfRange(".Replace", index);
    (*items_)[static_cast<std::size_t>(index)] = item;
}

void Tx60MsgHolder::Delete(int itemId)
{
    int i = GetIndex(itemId);
    if (i >= 0)
        items_->erase(items_->begin() + i);
}

void Tx60MsgHolder::DeleteAt(int index)
{
    if (index < 0 || index >= Count())
        outOfRange(".DeleteAt", index);
    items_->erase(items_->begin() + index);
}

void Tx60MsgHolder::Clear()
{
    items_->clear();
}

void Tx60MsgHolder::Assign(const Tx60MsgHolder* source)
{
    if (!source)
        return;
    // Copying first matters when source == this: clearing items_ would otherwise empty the list
    // being iterated.
    std::vector<MsgHolderItemRec> copy = *source->items_; // source may be this table
    items_->clear();
    for (const MsgHolderItemRec& r : copy)
        Add(r.Item_id, r.Name_a, r.Name_e);
}

void Tx60MsgHolder::SaveToFile(const std::string& fileName) const
{
    try {
        // trunc discards earlier content; binary keeps the explicit "\r\n" from being translated.
        std::ofstream out(fileName, std::ios::binary | std::ios::trunc);
        if (!out)
            throw std::system_error(errno, std::generic_category(), "Cannot create " + fileName);
        // Example: one item 5 with texts "a" and "b" writes the lines "1", "5", "a", "{$END$}",
        // "b", "{$END$}", each ending in CRLF.
        out << items_->size() << "\r\n";
        for (const MsgHolderItemRec& r : *items_) {
            out << r.Item_id << "\r\n";
            out << (Encrypt ? Base64Encode(r.Name_a) : r.Name_a) << "\r\n{$END$}\r\n";
            out << (Encrypt ? Base64Encode(r.Name_e) : r.Name_e) << "\r\n{$END$}\r\n";
        }
        // Flushing before the check makes write errors show up here and not in the stream's
        // destructor.
        out.flush();
        if (!out)
            throw std::system_error(errno, std::generic_category(), "Cannot write " + fileName);
    } catch (const std::exception& e) {
        ShowBoxError(name_ + ".SaveToFile\r\n" + e.what());
    }
}

void Tx60MsgHolder::LoadFromFile(const std::string& fileName)
{
    std::ifstream in(fileName, std::ios::binary);
    // A missing file goes through the aborting box outside the try, so it is not reported as a
    // format error.
    if (!in)
        ShowBoxErrorAbort(name_ + ".LoadFromFile\r\nFile not found.");
    try {
        auto readLine = [&](std::string& line) {
            if (!std::getline(in, line))
                throw std::runtime_error("Unexpected end of file");
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
        };
        auto readText = [&] {
            std::string text, line;
            for (;;) {
                readLine(line);
                if (line == "{$END$}")
                    return text;
                text += line; // the lines of a text are joined without a separator
            }
        };
        std::string line;
        // The table is emptied before parsing, so a malformed file leaves only the items read
        // before the failure.
        items_->clear();
        readLine(line);
        // std::stoi throws on a non-numeric count or number, and the catch below turns that into
        // the error box.
        int count = std::stoi(line);
        for (int i = 0; i < count; ++i) {
            readLine(line);
            int id = std::stoi(line);
            std::string a = readText(), e = readText();
            if (Encrypt) {
                a = Base64Decode(a);
                e = Base64Decode(e);
            }
            Add(id, a, e);
        }
    } catch (const std::exception& e) {
        ShowBoxError(name_ + ".LoadFromFile\r\n" + e.what());
    }
}
