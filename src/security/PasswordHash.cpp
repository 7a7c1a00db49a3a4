#include "security/PasswordHash.h"

#include "library/LibUtils.h"

#include <sodium.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>

namespace {

void initSodium()
{
    if (sodium_init() < 0)
        throw std::runtime_error("libsodium could not be initialised");
}

// Equal texts of any length, compared through their digests so that neither the position of
// the first difference nor the length shows in the time taken.
bool sameText(const std::string& a, const std::string& b)
{
    unsigned char da[crypto_generichash_BYTES], db[crypto_generichash_BYTES];
    crypto_generichash(da, sizeof da, reinterpret_cast<const unsigned char*>(a.data()), a.size(),
                       nullptr, 0);
    crypto_generichash(db, sizeof db, reinterpret_cast<const unsigned char*>(b.data()), b.size(),
                       nullptr, 0);
    return sodium_memcmp(da, db, sizeof da) == 0;
}

// Each Argon2id run holds 64 MiB; with one per server thread the peak grows with the cores.
// Past the cap a check waits, on the thread that asked (the hash would block it anyway), but
// only for so long: after kSlotWait it runs regardless, so a login is late, never refused.
constexpr auto kSlotWait = std::chrono::seconds(10);
std::atomic<unsigned> slotCap{4};
std::mutex slotMutex;
std::condition_variable slotFreed;
unsigned slotsBusy = 0;

class HashSlot {
public:
    HashSlot()
    {
        std::unique_lock lock(slotMutex);
        slotFreed.wait_for(lock, kSlotWait, [] {
            const unsigned cap = slotCap.load();
            return cap == 0 || slotsBusy < cap;
        });
        ++slotsBusy;
    }
    ~HashSlot()
    {
        {
            std::lock_guard lock(slotMutex);
            --slotsBusy;
        }
        slotFreed.notify_one();
    }
    HashSlot(const HashSlot&) = delete;
    HashSlot& operator=(const HashSlot&) = delete;
};

int verifyHash(const std::string& stored, const std::string& typed)
{
    HashSlot slot;
    return crypto_pwhash_str_verify(stored.c_str(), typed.data(), typed.size());
}

} // namespace

void SetPasswordChecksAtOnce(unsigned cap)
{
    slotCap = cap;
    slotFreed.notify_all();
}

std::string HashPassword(const std::string& plain)
{
    initSodium();
    char out[crypto_pwhash_STRBYTES];
    HashSlot slot;
    if (crypto_pwhash_str(out, plain.data(), plain.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        throw std::runtime_error("the password hash could not be made");
    return std::string(out);
}

bool IsPasswordHash(const std::string& stored)
{
    return stored.rfind("$argon2", 0) == 0;
}

TPasswordMatch CheckPassword(const std::string& stored, const std::string& typed)
{
    if (stored.empty() || typed.empty())
        return TPasswordMatch::NoMatch;
    try {
        initSodium();
    } catch (const std::exception&) {
        return TPasswordMatch::NoMatch;
    }
    if (IsPasswordHash(stored))
        return verifyHash(stored, typed) == 0 ? TPasswordMatch::Match
                   : TPasswordMatch::NoMatch;
    const std::string decoded = LetterPairDecode(stored);
    if (decoded.empty())
        return TPasswordMatch::NoMatch;
    return sameText(decoded, typed) ? TPasswordMatch::LegacyMatch : TPasswordMatch::NoMatch;
}

void SpendPasswordCheck(const std::string& typed)
{
    try {
        static const std::string dummy = HashPassword("no account has this password");
        (void)verifyHash(dummy, typed);
    } catch (const std::exception&) {
        // Only spends time against guessing; the refusal stands without it.
    }
}

bool VerifyPassword(const std::string& stored, const std::string& typed)
{
    return CheckPassword(stored, typed) != TPasswordMatch::NoMatch;
}
