#pragma once
// Account passwords as the database keeps them: a salted Argon2id hash in libsodium's string
// form ("$argon2id$..."). Older databases kept the letter-pair encoding; such a value still
// verifies, once, and the login that accepts it stores a hash in its place.
#include <string>

enum class TPasswordMatch {
    NoMatch,
    Match,       // against a hash
    LegacyMatch, // against the letter-pair encoding: re-hash and store
};

// Argon2id runs (hashes and checks) at once, server-wide; each holds 64 MiB. A run past the
// cap waits for a free one, at most 10 seconds, then runs anyway. 0: no cap. Default 4.
void SetPasswordChecksAtOnce(unsigned cap);
// A new hash of plain. Throws std::runtime_error when it cannot be made (out of memory).
std::string HashPassword(const std::string& plain);
// True for a value in libsodium's Argon2 string form.
bool IsPasswordHash(const std::string& stored);
// How typed compares with a stored value. An empty stored value or an empty typed password
// never matches. The comparisons take the same time whatever the texts hold.
TPasswordMatch CheckPassword(const std::string& stored, const std::string& typed);
// Spends the time of one hash check on typed, for an account that does not exist or has no
// password, so that the answer's delay does not tell which names are accounts.
void SpendPasswordCheck(const std::string& typed);
// CheckPassword(...) != NoMatch.
bool VerifyPassword(const std::string& stored, const std::string& typed);
