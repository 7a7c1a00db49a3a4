#pragma once
// The organisation's domain directory: reads a domain user with its groups, decides whether a
// domain account may sign in, and lists the domain's users, groups and group members for the
// directory import. The domain is an LDAP directory (Active Directory or OpenLDAP) named in
// the application ini, section "Directory":
//
//   URL=ldap://dc1.example.org        the server ("ldaps://host:636" for TLS); empty or
//                                     missing: no domain is configured and nothing binds
//   BaseDN=dc=example,dc=org          where users and groups are searched
//   Domain=example.org                the domain of "user@domain" account names (compared
//                                     ignoring case); empty accepts any domain part
//   Kind=ActiveDirectory              or OpenLDAP (the default): how users, groups and the
//                                     disabled and locked-out states are recognised
//   UserBase=, GroupBase=             narrower search bases (default BaseDN)
//   StartTLS=False                    StartTLS on an ldap:// URL before any bind
//   ServiceDN=, ServicePassword=      account for searches when no user is bound (default:
//                                     anonymous); the ini file is kept with mode 0600
//   DisabledAttribute=, DisabledValue=  OpenLDAP: an attribute and value marking a disabled
//                                     account (e.g. employeeType=disabled); default none
//   Timeout=10                        seconds allowed for each network step
//
// The server's own account plays no part: a browser user signs in with their own name and
// password, so an empty user name or domain reads nothing. No operation raises; failures
// return False, keep their message in ErrorMsg and leave a line in the application log.
#include <functional>
#include <memory>
#include <string>

namespace platform::directory {
class Directory;
struct DirectoryConfig;
} // namespace platform::directory

struct TPassword {
    bool Expired = false;
    bool NeverExpires = false;
    bool CannotChange = false;
};

struct TADSIUserInfo {
    std::string UID;      // the user name as it was asked for
    std::string UserName; // the account's full name
    std::string Description;
    TPassword Password; // an LDAP directory does not publish these; they stay False
    bool Disabled = true;
    bool LockedOut = true;
    std::string Groups; // the user's group names joined by ",", in the directory's order
};

enum class TADSIClass { User, Group };

// One object of an enumeration.
struct TADSIObject {
    TADSIClass Class = TADSIClass::User;
    std::string Name;     // login name of a user, name of a group
    std::string FullName; // users (empty for a member listing)
    std::string Description;
    std::string Path;      // the object's distinguished name
    std::string GroupType; // groups: the type attribute as stored ("" when there is none)
    bool Disabled = false; // users of a container listing
    bool LockedOut = false;
    std::string Groups; // users of a container listing: as in TADSIUserInfo
};

using TADSICallback = std::function<void(const TADSIObject&)>;

// Why the last read or authentication ended as it did.
enum class TADSIResult {
    Ok,
    NotConfigured, // no URL in the ini
    OtherDomain,   // the domain asked for is not this directory's; or no user name
    EmptyPassword, // refused before any bind
    UnknownUser,
    WrongPassword,
    Disabled,
    LockedOut,
    NotInGroup,
    Failed, // server unreachable, refused search, another directory error
};

class TADSI {
public:
    // Settings from the application ini (section "Directory").
    TADSI();
    explicit TADSI(platform::directory::DirectoryConfig config);
    ~TADSI();
    TADSI(const TADSI&) = delete;
    TADSI& operator=(const TADSI&) = delete;

    // Credentials of the binds: a name ("user", "user@domain" or a DN) and its password.
    // Blank FUserName: the directory is read as the service account (or anonymously).
    std::string FUserName;
    std::string FPassword;
    std::string ErrorMsg;
    TADSIResult LastResult = TADSIResult::Ok;

    // True when the ini names a directory server.
    bool Configured() const;
    // The directory's own domain (the ini's Domain).
    const std::string& DomainName() const;

    // Reads one user. Domain empty: this directory's domain. False for an empty user name,
    // another domain, an unknown user or any directory error (logged "GetUser:").
    bool GetUser(const std::string& Domain, const std::string& UserName, TADSIUserInfo& ADSIUser);
    // The same, binding with the credentials first so that credentials the directory refuses
    // end the read (logged "GetUser2:").
    bool GetUser2(const std::string& Domain, const std::string& UserName, TADSIUserInfo& ADSIUser);
    // The read succeeds, the account is neither disabled nor locked out, and Group is empty
    // or one of the user's groups.
    bool Authenticate(const std::string& Domain, const std::string& UserName,
                      const std::string& Group);
    bool Authenticate2(const std::string& Domain, const std::string& UserName,
                       const std::string& Group);

    // Binds to the domain (with the credentials when FUserName is set); False with ErrorMsg
    // when the directory cannot be reached or refuses them.
    bool OpenDomain(const std::string& Domain);
    // Calls Callback for each user (Filter User) or group (Filter Group) of the domain, in
    // the directory's order. False, silently, when the listing could not be read.
    bool EnumerateContainer(const std::string& Domain, TADSIClass Filter,
                            const TADSICallback& Callback);
    // Calls Callback for each member of the named group, in the directory's order.
    bool EnumerateMembers(const std::string& Domain, const std::string& GroupName,
                          const TADSICallback& Callback);
    // Drops the connection (the login keeps none after its attempt).
    void Close();

private:
    bool readUser(const std::string& Domain, const std::string& UserName, TADSIUserInfo& ADSIUser,
                  const char* logPrefix);
    bool authenticate(const std::string& Domain, const std::string& UserName,
                      const std::string& Group, bool second);
    // Opens the connection by the credentials rule; False with LastResult and ErrorMsg.
    bool bind();
    bool domainMatches(const std::string& Domain);
    void fail(TADSIResult result, const std::string& message, const char* logPrefix);
    // Opens the domain and runs read; a directory error closes the connection and gives False
    // with its message.
    bool enumerate(const std::string& Domain, const std::function<bool()>& read);

    std::unique_ptr<platform::directory::Directory> dir_;
    std::string boundUser_, boundPassword_; // what the open connection is bound with
    bool bound_ = false;
};

// The directory settings of the application ini (see above). An empty URL means none.
platform::directory::DirectoryConfig ReadDirectorySettings();

// Whether Group is one of the names in Groups (joined by ","), ignoring case and blanks
// around the whole texts; an empty Group or Groups never matches.
bool ADSIGroupMatch(const std::string& Group, const std::string& Groups);
