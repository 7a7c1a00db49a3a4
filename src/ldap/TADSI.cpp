/*
 * Wraps a platform directory connection, built from the ini's Directory settings, to read and
 * authenticate domain users and to list users, groups and group members. Every read first checks
 * the asked domain with domainMatches, then calls bind(), which reuses the open connection while
 * FUserName and FPassword are unchanged and otherwise reopens it. Failures set LastResult and
 * ErrorMsg, and fail() also logs them when given a prefix. A directory exception during a read or
 * listing closes the connection, so the next call binds again. Authenticate layers the disabled,
 * locked-out and group checks on top of a user read.
 */
#include "ldap/TADSI.h"

#include "common/AppLog.h"
#include "library/LibUtils.h"
#include "platform/directory/Directory.h"

#include <algorithm>
#include <cctype>
#include <chrono>

namespace dir = platform::directory;

namespace {

// Each char is cast to unsigned char before std::tolower, because passing a negative char value is
// undefined behaviour.
std::string lowerAscii(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// {"Admins","Users"} gives "Admins,Users"; an empty list gives "".
std::string joined(const std::vector<std::string>& names)
{
    std::string out;
    for (const auto& n : names) {
        if (!out.empty())
            out += ",";
        out += n;
    }
    return out;
}

// The default is trimmed along with any value read from the ini.
std::string iniText(const char* key, const char* def = "")
{
    return Trim(ReadIniValue("Directory", key, def));
}

} // namespace

// Any exception while reading clears url, so Configured() is false and reads end with
// NotConfigured.
dir::DirectoryConfig ReadDirectorySettings()
{
    dir::DirectoryConfig c;
    try {
        c.url = iniText("URL");
        c.baseDn = iniText("BaseDN");
        c.domain = iniText("Domain");
        c.userBase = iniText("UserBase");
        c.groupBase = iniText("GroupBase");
        c.startTls = IsTrueText(iniText("StartTLS", "False"));
        c.serviceDn = iniText("ServiceDN");
        // The password is not trimmed, so blanks around it stay part of it.
        c.servicePassword = ReadIniValue("Directory", "ServicePassword", "");
        // The Kind is trimmed and lowercased before the comparison; any other value, including an
        // empty one, takes the OpenLDAP branch.
        if (lowerAscii(iniText("Kind", "OpenLDAP")) == "activedirectory") {
            c.userFilter = "(&(objectCategory=person)(objectClass=user))";
            c.userNameAttribute = "sAMAccountName";
            c.groupFilter = "(objectClass=group)";
            c.groupNameAttribute = "sAMAccountName";
            c.disabled = {"userAccountControl", "", 0x2};
            c.locked = {"lockoutTime", "", 0};
            c.bindAsTyped = true; // "user@domain" is a name Active Directory binds directly
        } else {
            c.locked = {"pwdAccountLockedTime", "", 0};
            c.disabled = {iniText("DisabledAttribute"), iniText("DisabledValue"), 0};
        }
        // Zero, a negative number or a value that parses to 0 falls back to 10 seconds; "30" gives
        // 30.
        const int seconds = StrToIntOrZero(iniText("Timeout", "10"));
        c.timeout = std::chrono::seconds(seconds > 0 ? seconds : 10);
    } catch (const std::exception& e) {
        AppendLogLine(std::string("Directory settings: ") + e.what());
        c.url.clear();
    }
    return c;
}

// Both texts are wrapped in commas so only whole names match: "admin" against "Admins,Users"
// searches for ",admin," in ",admins,users," and fails. Only the outer blanks are trimmed, so
// "Admins, Users" does not match "users".
bool ADSIGroupMatch(const std::string& Group, const std::string& Groups)
{
    if (Group.empty() || Groups.empty())
        return false;
    // An exact match returns before any trimming or lowercasing.
    if (Group == Groups)
        return true;
    const std::string g = "," + lowerAscii(Trim(Group)) + ",";
    const std::string all = "," + lowerAscii(Trim(Groups)) + ",";
    return all.find(g) != std::string::npos;
}

// Each default construction reads the ini again.
TADSI::TADSI() : TADSI(ReadDirectorySettings()) {}

TADSI::TADSI(dir::DirectoryConfig config)
    : dir_(std::make_unique<dir::Directory>(std::move(config)))
{
}

// The destructor is defined here because the header only forward-declares Directory, and
// unique_ptr needs the complete type to delete it.
TADSI::~TADSI() = default;

bool TADSI::Configured() const
{
    return !dir_->config().url.empty();
}

const std::string& TADSI::DomainName() const
{
    return dir_->config().domain;
}

// Clearing the bound state makes the next bind() reopen instead of reusing.
void TADSI::Close()
{
    dir_->close();
    bound_ = false;
    boundUser_.clear();
    boundPassword_.clear();
}

void TADSI::fail(TADSIResult result, const std::string& message, const char* logPrefix)
{
    LastResult = result;
    ErrorMsg = message;
    // The prefix is joined to the message with no space, giving "GetUser:" followed by the
    // message.
    if (logPrefix)
        AppendLogLine(std::string(logPrefix) + message);
}

bool TADSI::domainMatches(const std::string& Domain)
{
    const std::string asked = Trim(Domain);
    const std::string own = Trim(dir_->config().domain);
    // An empty domain on either side accepts; otherwise " EXAMPLE.org" matches "example.org" after
    // trimming and lowercasing.
    return asked.empty() || own.empty() || lowerAscii(asked) == lowerAscii(own);
}

bool TADSI::bind()
{
    if (!Configured()) {
        LastResult = TADSIResult::NotConfigured;
        ErrorMsg = "no directory is configured";
        return false;
    }
    // A name made only of blanks counts as no user, so the connection opens without user
    // credentials.
    const bool asUser = !Trim(FUserName).empty();
    // The stored credentials are compared untrimmed, so any change to FUserName or FPassword
    // forces a new bind.
    if (bound_ && dir_->isOpen() && boundUser_ == (asUser ? FUserName : std::string()) &&
        boundPassword_ == (asUser ? FPassword : std::string()))
        return true;
    // The old connection is dropped first, so a failed bind leaves bound_ false.
    Close();
    if (asUser) {
        const dir::AuthResult r = dir_->openAs(FUserName, FPassword);
        // Accepted leaves LastResult as it was; readUser and OpenDomain set it to Ok beforehand.
        switch (r.outcome) {
        case dir::AuthOutcome::Accepted:
            break;
        case dir::AuthOutcome::EmptyPassword:
            LastResult = TADSIResult::EmptyPassword;
            break;
        case dir::AuthOutcome::UnknownUser:
            LastResult = TADSIResult::UnknownUser;
            break;
        case dir::AuthOutcome::WrongPassword:
            LastResult = TADSIResult::WrongPassword;
            break;
        case dir::AuthOutcome::Failed:
            LastResult = TADSIResult::Failed;
            break;
        }
        if (!r.accepted()) {
            ErrorMsg = r.message;
            return false;
        }
    } else {
        try {
            dir_->open();
        } catch (const std::exception& e) {
            LastResult = TADSIResult::Failed;
            ErrorMsg = e.what();
            return false;
        }
    }
    // Recording the credentials lets the next call reuse this connection.
    bound_ = true;
    boundUser_ = asUser ? FUserName : std::string();
    boundPassword_ = asUser ? FPassword : std::string();
    return true;
}

bool TADSI::readUser(const std::string& Domain, const std::string& UserName,
                     TADSIUserInfo& ADSIUser, const char* logPrefix)
{
    // The output is reset and Disabled and LockedOut start true, so a failed read never looks like
    // a usable account.
    ADSIUser.UID.clear();
    ADSIUser.UserName.clear();
    ADSIUser.Description.clear();
    ADSIUser.Groups.clear();
    ADSIUser.Password = {};
    ADSIUser.Disabled = true;
    ADSIUser.LockedOut = true;
    LastResult = TADSIResult::Ok;
    ErrorMsg.clear();

    if (!Configured()) {
        fail(TADSIResult::NotConfigured, "no directory is configured", logPrefix);
        return false;
    }
    if (Trim(UserName).empty()) {
        // An empty user name is reported as OtherDomain and is not logged.
        fail(TADSIResult::OtherDomain, "no user name", nullptr);
        return false;
    }
    if (!domainMatches(Domain)) {
        fail(TADSIResult::OtherDomain,
             "the domain \"" + Domain + "\" is not the directory's domain \"" +
                 dir_->config().domain + "\"",
             logPrefix);
        return false;
    }
    // Both reads bind by the credentials rule before reading, so refused credentials end
    // either of them; they differ only in their log prefix.
    if (!bind()) {
        // bind() has already set the result and message; this call only repeats them so that they
        // are logged with the prefix.
        fail(LastResult, ErrorMsg, logPrefix);
        return false;
    }
    try {
        const auto user = dir_->findUser(Trim(UserName));
        if (!user) {
            fail(TADSIResult::UnknownUser, "no single user named \"" + UserName + "\"", logPrefix);
            return false;
        }
        // UID keeps the name exactly as it was passed, untrimmed, while the search uses the
        // trimmed name.
        ADSIUser.UID = UserName;
        ADSIUser.UserName = user->fullName;
        ADSIUser.Description = user->description;
        ADSIUser.Disabled = user->disabled;
        ADSIUser.LockedOut = user->locked;
        ADSIUser.Groups = joined(user->groups);
        return true;
    } catch (const std::exception& e) {
        // The connection is closed so that the next call rebinds instead of reusing a connection
        // that failed.
        Close();
        fail(TADSIResult::Failed, e.what(), logPrefix);
        return false;
    }
}

bool TADSI::GetUser(const std::string& Domain, const std::string& UserName, TADSIUserInfo& ADSIUser)
{
    return readUser(Domain, UserName, ADSIUser, "GetUser:");
}

bool TADSI::GetUser2(const std::string& Domain, const std::string& UserName,
                     TADSIUserInfo& ADSIUser)
{
    return readUser(Domain, UserName, ADSIUser, "GetUser2:");
}

// The checks run in order: read, disabled, locked out, group. The first one that fails sets
// LastResult.
bool TADSI::authenticate(const std::string& Domain, const std::string& UserName,
                         const std::string& Group, bool second)
{
    TADSIUserInfo u;
    if (!(second ? GetUser2(Domain, UserName, u) : GetUser(Domain, UserName, u)))
        return false;
    if (u.Disabled) {
        LastResult = TADSIResult::Disabled;
        ErrorMsg = "the account is disabled";
        return false;
    }
    if (u.LockedOut) {
        LastResult = TADSIResult::LockedOut;
        ErrorMsg = "the account is locked out";
        return false;
    }
    // An empty Group skips the membership check.
    if (!Group.empty() && !ADSIGroupMatch(Group, u.Groups)) {
        LastResult = TADSIResult::NotInGroup;
        ErrorMsg = "the account is not in the group \"" + Group + "\"";
        return false;
    }
    return true;
}

bool TADSI::Authenticate(const std::string& Domain, const std::string& UserName,
                         const std::string& Group)
{
    return authenticate(Domain, UserName, Group, false);
}

bool TADSI::Authenticate2(const std::string& Domain, const std::string& UserName,
                          const std::string& Group)
{
    return authenticate(Domain, UserName, Group, true);
}

bool TADSI::OpenDomain(const std::string& Domain)
{
    // The result is reset here because bind() leaves it unchanged on success.
    LastResult = TADSIResult::Ok;
    ErrorMsg.clear();
    if (!domainMatches(Domain)) {
        LastResult = TADSIResult::OtherDomain;
        ErrorMsg = "the domain \"" + Domain + "\" is not the directory's domain \"" +
                   dir_->config().domain + "\"";
        return false;
    }
    return bind();
}

// Only a DirectoryError is caught. It closes the connection and is not logged.
bool TADSI::enumerate(const std::string& Domain, const std::function<bool()>& read)
{
    if (!OpenDomain(Domain))
        return false;
    try {
        return read();
    } catch (const platform::directory::DirectoryError& e) {
        Close();
        fail(TADSIResult::Failed, e.what(), nullptr);
        return false;
    }
}

bool TADSI::EnumerateContainer(const std::string& Domain, TADSIClass Filter,
                               const TADSICallback& Callback)
{
    return enumerate(Domain, [&] {
        // Any Filter other than User lists groups.
        if (Filter == TADSIClass::User) {
            for (const auto& u : dir_->users()) {
                TADSIObject o;
                o.Class = TADSIClass::User;
                o.Name = u.name;
                o.FullName = u.fullName;
                o.Description = u.description;
                o.Path = u.dn;
                o.Disabled = u.disabled;
                o.LockedOut = u.locked;
                o.Groups = joined(u.groups);
                Callback(o);
            }
        } else {
            for (const auto& g : dir_->groups(false)) {
                TADSIObject o;
                o.Class = TADSIClass::Group;
                o.Name = g.name;
                o.Description = g.description;
                o.Path = g.dn;
                o.GroupType = g.type;
                Callback(o);
            }
        }
        return true;
    });
}

bool TADSI::EnumerateMembers(const std::string& Domain, const std::string& GroupName,
                             const TADSICallback& Callback)
{
    return enumerate(Domain, [&] {
        // Unlike a user read, the group name is not trimmed. A missing group fails without closing
        // the connection or logging.
        const auto group = dir_->findGroup(GroupName);
        if (!group) {
            LastResult = TADSIResult::Failed;
            ErrorMsg = "no single group named \"" + GroupName + "\"";
            return false;
        }
        for (const auto& m : group->members) {
            TADSIObject o;
            // Member entries carry only a class, a name and a DN; their other fields stay at their
            // defaults.
            o.Class = m.isGroup ? TADSIClass::Group : TADSIClass::User;
            o.Name = m.name;
            o.Path = m.dn;
            Callback(o);
        }
        return true;
    });
}
