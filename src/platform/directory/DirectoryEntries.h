#pragma once
// What the directory answers: users, groups and group members, texts in UTF-8.
#include <string>
#include <vector>

namespace platform::directory {

struct DirectoryUser {
    std::string dn;
    std::string name;                // the login name (uid, sAMAccountName)
    std::string fullName;            // displayName, or cn when there is none
    std::string description;         // first value
    bool disabled = false;           // per DirectoryConfig::disabled
    bool locked = false;             // per DirectoryConfig::locked
    std::vector<std::string> groups; // names of the groups listing the user as a member
};

struct DirectoryMember {
    std::string dn;
    std::string name; // the member's user or group name; its first RDN value when unreadable
    bool isGroup = false;
};

struct DirectoryGroup {
    std::string dn;
    std::string name;
    std::string description;
    std::string type; // the group type attribute as stored; empty when the directory has none
    std::vector<DirectoryMember> members; // filled by the calls that say so
};

} // namespace platform::directory
