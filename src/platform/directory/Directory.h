#pragma once
// A connection to an LDAP directory for domain logins and the import of domain users and
// groups. One object serves one session at a time; it holds at most one connection, bound
// either as the configured service account (or anonymously) or as a user that signed in.
#include "platform/directory/DirectoryConfig.h"
#include "platform/directory/DirectoryEntries.h"
#include "platform/directory/DirectoryError.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform::directory {

enum class AuthOutcome {
    Accepted,
    EmptyPassword, // refused before any bind: an empty password is an unauthenticated bind
    UnknownUser,   // no entry, or more than one, for the name; or another domain's name
    WrongPassword, // the directory refused the credentials
    Failed,        // server unreachable, timed out, or another directory error
};

struct AuthResult {
    AuthOutcome outcome = AuthOutcome::Failed;
    std::string message; // English, for the log
    bool accepted() const { return outcome == AuthOutcome::Accepted; }
};

class Directory {
public:
    explicit Directory(DirectoryConfig config);
    ~Directory();
    Directory(Directory&&) noexcept;
    Directory& operator=(Directory&&) noexcept;
    Directory(const Directory&) = delete;
    Directory& operator=(const Directory&) = delete;

    const DirectoryConfig& config() const;

    // Connects and binds as the service account, anonymously when none is configured.
    // Throws DirectoryError. The reading calls below open this way when nothing is open.
    void open();

    // Connects and binds as `user`: a DN, a name, or "name@domain". The entry of a name is
    // found first (as the service account) unless the configuration binds names as typed.
    // When accepted, the reading calls act with the user's rights. Never throws; on refusal
    // nothing stays open.
    AuthResult openAs(const std::string& user, const std::string& password);

    // Tests a user's password on a connection of its own; this object is left as it was.
    // Never throws.
    AuthResult authenticate(const std::string& user, const std::string& password);

    bool isOpen() const;
    void close();

    // The user with that name ("name@domain" and DNs accepted) and its groups; nullopt when
    // there is no such user or the name is ambiguous. Throws DirectoryError.
    std::optional<DirectoryUser> findUser(const std::string& name);

    // Every user under the user base, in the directory's order, each with its groups.
    std::vector<DirectoryUser> users();

    // Every group under the group base, in the directory's order, with members when asked.
    std::vector<DirectoryGroup> groups(bool withMembers = false);

    // The group with that name and its members; nullopt when there is none or it is ambiguous.
    std::optional<DirectoryGroup> findGroup(const std::string& name);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace platform::directory
