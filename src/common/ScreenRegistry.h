#pragma once
// The screen registry: every screen of the system by the key of its screen right, with an
// English and an Arabic name, in registration order. The system's screens are listed once, in
// their order, in ScreenRegistry.cpp (static initialisation order across files is not fixed,
// and the order is visible in the rights lists); RegisterScreen appends further entries while
// the program starts. Only read afterwards, so readers take no lock.
#include <string>
#include <vector>

struct TScreen_List {
    std::string Key;
    std::string ScreenNameE;
    std::string ScreenNameA;
};

// Appends an entry; a key registered twice has two entries (lookups take the first).
void RegisterScreen(const std::string& key, const std::string& screenNameE,
                    const std::string& screenNameA);
// The entries in registration order.
const std::vector<TScreen_List>& ScreenList();
// The Arabic name in an Arabic session, else the English one, of the first entry whose key
// equals key exactly (case counts); "" when none.
std::string GetScreenCaption(const std::string& key);

// Both texts are equal after upper-casing and trimming surrounding spaces.
bool SameTrimmedName(const std::string& a, const std::string& b);
// An integer time hhmm as "hh:mm" (930 -> "09:30"; five digits or more keep their first four).
std::string IntTimeToHHMM(int time);
