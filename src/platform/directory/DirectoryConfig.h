#pragma once
// Where a directory is and how its users and groups are recognised. The defaults fit an
// OpenLDAP server with inetOrgPerson users and groupOfNames groups; an Active Directory
// domain sets sAMAccountName, user/group classes and the userAccountControl bits.
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace platform::directory {

// How one account state (disabled, locked out) is read from an entry. A plain directory
// has no such state of its own, so the rule names an attribute:
//   - attribute empty: the state is never set;
//   - bits non-zero: set when the attribute, read as an integer, has any of these bits
//     (Active Directory: userAccountControl with 0x2 for disabled);
//   - value non-empty: set when any value equals it, ignoring ASCII case
//     (OpenLDAP: employeeType "disabled");
//   - otherwise: set when the attribute has a value other than "0", "FALSE" or empty
//     (OpenLDAP ppolicy: pwdAccountLockedTime; Active Directory: lockoutTime).
struct FlagRule {
    std::string attribute;
    std::string value;
    std::uint32_t bits = 0;

    bool applies(const std::vector<std::string>& values) const;
};

struct DirectoryConfig {
    std::string url;       // "ldap://host:port" or "ldaps://host:port"
    std::string baseDn;    // "dc=example,dc=test"
    std::string userBase;  // where users are searched; empty: baseDn
    std::string groupBase; // where groups are searched; empty: baseDn
    bool startTls = false; // StartTLS on an ldap:// URL before any bind

    // Account used for searches when no user is bound, and to find a user's entry before
    // binding as that user. Empty: anonymous.
    std::string serviceDn;
    std::string servicePassword;

    // The domain a "user@domain" name must name (ignoring case); empty accepts any domain.
    std::string domain;
    // Bind with the name as typed ("user@domain" is a UPN Active Directory accepts) instead
    // of looking the entry up first; for directories that refuse anonymous searches.
    bool bindAsTyped = false;

    std::string userFilter = "(objectClass=inetOrgPerson)";
    std::string userNameAttribute = "uid";
    std::string fullNameAttribute = "displayName"; // falls back to cn when missing
    std::string groupFilter = "(objectClass=groupOfNames)";
    std::string groupNameAttribute = "cn";
    std::string memberAttribute = "member";
    std::string groupTypeAttribute = "groupType"; // read as text when present
    FlagRule disabled;
    FlagRule locked;

    // Bounds every network step (connect, bind, each search), so a dead server never holds
    // a session for long.
    std::chrono::milliseconds timeout{10000};
    // Entries per page of a search; a directory caps unpaged answers (Active Directory: 1000).
    int pageSize = 500;
};

} // namespace platform::directory
