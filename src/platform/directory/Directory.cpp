/*
 * Wraps an OpenLDAP handle to look up users and groups and to check passwords against a directory
 * described by DirectoryConfig. Directory forwards each call to Impl, which owns the LDAP* handle;
 * ensureOpen connects and binds the service account on first use. Every lookup goes through
 * Impl::search, which pages large answers and passes each result to a callback as an Entry keyed
 * by lower-case attribute names. Users and groups are linked through the member attribute of group
 * entries, compared by dnKey. openAs turns the session into one bound as the given user, and
 * authenticate does the same on a separate Directory.
 */
#include "platform/directory/Directory.h"

#include <ldap.h>

#include <algorithm>
#include <cctype>
#include <functional>
#include <sys/time.h>
#include <unordered_map>
#include <utility>

namespace platform::directory {

namespace {

// Lower-cases byte by byte; attribute names and DN keys are compared in this form.
std::string lowerAscii(std::string s)
{
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// A string made only of whitespace gives an empty result.
std::string trimmed(const std::string& s)
{
    const char* ws = " \t\r\n";
    auto b = s.find_first_not_of(ws);
    if (b == std::string::npos)
        return {};
    return s.substr(b, s.find_last_not_of(ws) - b + 1);
}

// User text placed in a search filter: every filter metacharacter becomes \hh, so a name
// such as "*)(uid=*" matches only itself.
std::string escapeFilterValue(const std::string& value)
{
    berval in{static_cast<ber_len_t>(value.size()), const_cast<char*>(value.data())};
    berval out{0, nullptr};
    if (ldap_bv2escaped_filter_value(&in, &out) != 0)
        throw DirectoryError(LDAP_NO_MEMORY, "LDAP: cannot escape a filter value");
    std::string result(out.bv_val, out.bv_len);
    // The library allocates the escaped copy, so it is copied into the result and then released
    // with the library's own free function.
    ber_memfree(out.bv_val);
    return result;
}

bool isDn(const std::string& text)
{
    // A text with no '=' is never parsed, so a plain name such as "alice" goes down the name path.
    // A text that fails to parse, or parses to no RDN, is also not a DN.
    if (text.find('=') == std::string::npos)
        return false;
    LDAPDN dn = nullptr;
    if (ldap_str2dn(text.c_str(), &dn, LDAP_DN_FORMAT_LDAPV3) != LDAP_SUCCESS)
        return false;
    bool ok = dn != nullptr && dn[0] != nullptr;
    ldap_dnfree(dn);
    return ok;
}

// Comparable form of a DN: the directory returns member values as they were stored, which
// may differ from the entry's DN in spacing and case.
std::string dnKey(const std::string& dn)
{
    char* out = nullptr;
    // Parsing and printing again in LDAPv3 form removes spacing differences, and lower-casing
    // removes case differences, so "UID=Alice, OU=People" and "uid=alice,ou=people" get the same
    // key. If normalising fails, only lower-casing is applied.
    if (ldap_dn_normalize(dn.c_str(), LDAP_DN_FORMAT_LDAP, &out, LDAP_DN_FORMAT_LDAPV3) ==
            LDAP_SUCCESS &&
        out) {
        std::string key = lowerAscii(out);
        ldap_memfree(out);
        return key;
    }
    return lowerAscii(dn);
}

// The value of a DN's first RDN ("uid=alice,ou=people" gives "alice").
std::string firstRdnValue(const std::string& dn)
{
    LDAPDN parsed = nullptr;
    std::string value;
    if (ldap_str2dn(dn.c_str(), &parsed, LDAP_DN_FORMAT_LDAPV3) == LDAP_SUCCESS && parsed &&
        parsed[0] && parsed[0][0]) {
        const berval& v = parsed[0][0]->la_value;
        value.assign(v.bv_val, v.bv_len);
    }
    if (parsed)
        ldap_dnfree(parsed);
    // Falls back to the whole DN when parsing fails or the first value is empty.
    return value.empty() ? dn : value;
}

timeval toTimeval(std::chrono::milliseconds ms)
{
    // A zero or negative timeout is raised to 1 ms. For example, 2500 ms becomes 2 s and 500000
    // µs.
    if (ms.count() <= 0)
        ms = std::chrono::milliseconds(1);
    timeval tv{};
    tv.tv_sec = static_cast<time_t>(ms.count() / 1000);
    tv.tv_usec = static_cast<suseconds_t>((ms.count() % 1000) * 1000);
    return tv;
}

// Attribute values of one entry, keyed by lower-case attribute name.
using Attributes = std::unordered_map<std::string, std::vector<std::string>>;

struct Entry {
    std::string dn;
    Attributes attrs;

    const std::vector<std::string>& values(const std::string& name) const
    {
        // A shared empty vector lets values() return a reference for a missing attribute without
        // inserting it into attrs.
        static const std::vector<std::string> none;
        auto it = attrs.find(lowerAscii(name));
        return it == attrs.end() ? none : it->second;
    }
    std::string first(const std::string& name) const
    {
        const auto& v = values(name);
        return v.empty() ? std::string() : v.front();
    }
};

} // namespace

// One matching value is enough. With bits set, a value must be a whole number sharing a bit with
// the mask, so "514" with bits 2 applies. With value set, a value must equal it without regard to
// case. Otherwise any value that is non-empty, not "0" and not "false" applies. An empty attribute
// name never applies.
bool FlagRule::applies(const std::vector<std::string>& values) const
{
    if (attribute.empty())
        return false;
    for (const std::string& raw : values) {
        std::string v = trimmed(raw);
        if (bits != 0) {
            try {
                size_t used = 0;
                // Base 0 also accepts "0x202" (hex) and a leading 0 (octal); the check that used
                // equals the size rejects trailing text such as "12abc".
                long long n = std::stoll(v, &used, 0);
                if (used == v.size() && (static_cast<unsigned long long>(n) & bits) != 0)
                    return true;
            } catch (const std::exception&) {
                // A value that is no number has none of the bits.
            }
        } else if (!value.empty()) {
            if (lowerAscii(v) == lowerAscii(value))
                return true;
        } else if (!v.empty() && v != "0" && lowerAscii(v) != "false") {
            return true;
        }
    }
    return false;
}

// A null ld means the directory is closed; every member that talks to the server needs a connected
// handle.
struct Directory::Impl {
    DirectoryConfig config;
    LDAP* ld = nullptr;

    explicit Impl(DirectoryConfig c) : config(std::move(c)) {}
    ~Impl() { disconnect(); }

    void disconnect()
    {
        if (ld) {
            // Unbinding also frees the handle, so ld must not be used afterwards.
            ldap_unbind_ext_s(ld, nullptr, nullptr);
            ld = nullptr;
        }
    }

    // The server's diagnostic text can only be read while the handle exists, which is why callers
    // call describe before disconnect.
    std::string describe(const char* what, int rc) const
    {
        std::string msg = std::string("LDAP ") + what + ": " + ldap_err2string(rc) + " (" +
                          std::to_string(rc) + ")";
        if (ld) {
            char* diag = nullptr;
            if (ldap_get_option(ld, LDAP_OPT_DIAGNOSTIC_MESSAGE, &diag) == LDAP_OPT_SUCCESS &&
                diag) {
                if (*diag)
                    msg += std::string(": ") + diag;
                ldap_memfree(diag);
            }
        }
        return msg;
    }

    // A fresh, unbound connection handle with the timeouts set; no traffic yet.
    void connect()
    {
        // The library sets up its process-wide defaults on first use; sessions connect from
        // several threads, so that first use happens once, here.
        static const bool initialised = [] {
            int version = LDAP_VERSION3;
            ldap_set_option(nullptr, LDAP_OPT_PROTOCOL_VERSION, &version);
            return true;
        }();
        (void)initialised;
        // Each connect starts from a new handle, and any earlier one is unbound first.
        disconnect();
        if (config.url.empty())
            throw DirectoryError(LDAP_PARAM_ERROR, "LDAP: no server URL configured");
        int rc = ldap_initialize(&ld, config.url.c_str());
        if (rc != LDAP_SUCCESS || !ld) {
            // Resetting ld keeps isOpen and disconnect from touching a handle that failed to
            // initialise.
            ld = nullptr;
            throw DirectoryError(rc, "LDAP: invalid server URL \"" + config.url +
                                         "\": " + ldap_err2string(rc));
        }
        int version = LDAP_VERSION3;
        ldap_set_option(ld, LDAP_OPT_PROTOCOL_VERSION, &version);
        // Referrals would be chased anonymously to hosts nobody configured.
        ldap_set_option(ld, LDAP_OPT_REFERRALS, LDAP_OPT_OFF);
        // The same timeout limits both setting up the connection and each synchronous operation.
        timeval tv = toTimeval(config.timeout);
        ldap_set_option(ld, LDAP_OPT_NETWORK_TIMEOUT, &tv);
        ldap_set_option(ld, LDAP_OPT_TIMEOUT, &tv);
        // StartTLS runs before any bind, so credentials are sent only after TLS is in place.
        if (config.startTls) {
            rc = ldap_start_tls_s(ld, nullptr, nullptr);
            if (rc != LDAP_SUCCESS) {
                std::string msg = describe("StartTLS", rc);
                disconnect();
                throw DirectoryError(rc, msg);
            }
        }
    }

    // Simple bind on the current handle; the password is never empty here.
    int bind(const std::string& dn, const std::string& password)
    {
        berval cred{static_cast<ber_len_t>(password.size()), const_cast<char*>(password.data())};
        return ldap_sasl_bind_s(ld, dn.c_str(), LDAP_SASL_SIMPLE, &cred, nullptr, nullptr, nullptr);
    }

    void bindService()
    {
        // With no service DN the handle stays anonymous. A DN without a password is refused before
        // any bind is sent.
        if (config.serviceDn.empty())
            return; // anonymous: LDAPv3 needs no bind
        if (config.servicePassword.empty())
            throw DirectoryError(LDAP_INAPPROPRIATE_AUTH,
                                 "LDAP: the service account has no password");
        int rc = bind(config.serviceDn, config.servicePassword);
        if (rc != LDAP_SUCCESS)
            throw DirectoryError(rc, describe("service bind", rc));
    }

    void ensureOpen()
    {
        if (ld)
            return;
        connect();
        // If the bind fails, the handle is dropped, so the next ensureOpen reconnects instead of
        // reusing an unbound handle.
        try {
            bindService();
        } catch (...) {
            disconnect();
            throw;
        }
    }

    const std::string& userBase() const
    {
        // An empty userBase or groupBase falls back to baseDn.
        return config.userBase.empty() ? config.baseDn : config.userBase;
    }
    const std::string& groupBase() const
    {
        return config.groupBase.empty() ? config.baseDn : config.groupBase;
    }

    // Runs one search; `limit` > 0 asks for at most that many entries in one page, otherwise
    // the answer is fetched page by page. Throws DirectoryError on failure; a base that does
    // not exist gives no entries.
    void search(const std::string& base, int scope, const std::string& filter,
                const std::vector<std::string>& attributes,
                const std::function<void(Entry&&)>& onEntry, int limit = 0)
    {
        std::vector<char*> attrs;
        // Empty attribute names from the config are dropped. The C API needs a null-terminated
        // array that points into the caller's strings, which live until the search returns.
        for (const std::string& a : attributes)
            if (!a.empty())
                attrs.push_back(const_cast<char*>(a.c_str()));
        attrs.push_back(nullptr);
        timeval tv = toTimeval(config.timeout);
        // Paging is used only when no limit was asked for, the scope is not a base search and a
        // page size is configured.
        const bool paged = limit <= 0 && scope != LDAP_SCOPE_BASE && config.pageSize > 0;
        berval* cookie = nullptr;
        for (;;) {
            LDAPControl* pageControl = nullptr;
            if (paged) {
                // The cookie is null for the first page; after that it carries the server's
                // position from the last response.
                int rc = ldap_create_page_control(ld, config.pageSize, cookie, 0, &pageControl);
                if (rc != LDAP_SUCCESS) {
                    ber_bvfree(cookie);
                    throw DirectoryError(rc, describe("paged search", rc));
                }
            }
            LDAPControl* serverControls[] = {pageControl, nullptr};
            LDAPMessage* res = nullptr;
            int rc = ldap_search_ext_s(ld, base.c_str(), scope, filter.c_str(), attrs.data(), 0,
                                       paged ? serverControls : nullptr, nullptr, &tv,
                                       limit > 0 ? limit : 0, &res);
            if (pageControl)
                ldap_control_free(pageControl);
            ber_bvfree(cookie);
            cookie = nullptr;
            // Entries that arrived before a size limit still count (an ambiguity test asks
            // for two and stops there).
            if (rc != LDAP_SUCCESS && rc != LDAP_SIZELIMIT_EXCEEDED) {
                std::string msg = describe("search", rc);
                if (res)
                    ldap_msgfree(res);
                if (rc == LDAP_NO_SUCH_OBJECT)
                    return;
                throw DirectoryError(rc, msg);
            }
            // Entries are passed on page by page as they arrive, so callbacks run before the whole
            // answer is known.
            for (LDAPMessage* e = ldap_first_entry(ld, res); e; e = ldap_next_entry(ld, e))
                onEntry(readEntry(e));
            if (paged) {
                LDAPControl** controls = nullptr;
                if (ldap_parse_result(ld, res, nullptr, nullptr, nullptr, nullptr, &controls, 0) ==
                        LDAP_SUCCESS &&
                    controls) {
                    if (LDAPControl* c =
                            ldap_control_find(LDAP_CONTROL_PAGEDRESULTS, controls, nullptr)) {
                        ber_int_t estimate = 0;
                        berval next{0, nullptr};
                        // The cookie is duplicated because next is freed just after. An empty
                        // cookie means the last page, and the loop then ends.
                        if (ldap_parse_pageresponse_control(ld, c, &estimate, &next) ==
                                LDAP_SUCCESS &&
                            next.bv_len > 0)
                            cookie = ber_bvdup(&next);
                        ber_memfree(next.bv_val);
                    }
                    ldap_controls_free(controls);
                }
            }
            ldap_msgfree(res);
            if (!cookie)
                return;
        }
    }

    Entry readEntry(LDAPMessage* e)
    {
        Entry entry;
        if (char* dn = ldap_get_dn(ld, e)) {
            entry.dn = dn;
            ldap_memfree(dn);
        }
        BerElement* ber = nullptr;
        for (char* a = ldap_first_attribute(ld, e, &ber); a; a = ldap_next_attribute(ld, e, ber)) {
            // Attribute names are lower-cased to match Entry::values. Values are copied by length,
            // so binary values survive.
            std::vector<std::string>& out = entry.attrs[lowerAscii(a)];
            if (berval** vals = ldap_get_values_len(ld, e, a)) {
                for (berval** v = vals; *v; ++v)
                    out.emplace_back((*v)->bv_val, (*v)->bv_len);
                ldap_value_free_len(vals);
            }
            ldap_memfree(a);
        }
        if (ber)
            ber_free(ber, 0);
        return entry;
    }

    std::vector<std::string> userAttributes() const
    {
        // Empty names (an unset disabled or locked attribute) are removed by search.
        return {config.userNameAttribute,  config.fullNameAttribute, "cn", "description",
                config.disabled.attribute, config.locked.attribute};
    }
    std::vector<std::string> groupAttributes(bool withMembers) const
    {
        std::vector<std::string> a{config.groupNameAttribute, "description",
                                   config.groupTypeAttribute};
        if (withMembers)
            a.push_back(config.memberAttribute);
        return a;
    }

    DirectoryUser toUser(const Entry& e) const
    {
        DirectoryUser u;
        u.dn = e.dn;
        u.name = e.first(config.userNameAttribute);
        u.fullName = e.first(config.fullNameAttribute);
        // When the configured full-name attribute is missing, cn is used.
        if (u.fullName.empty())
            u.fullName = e.first("cn");
        u.description = e.first("description");
        u.disabled = config.disabled.applies(e.values(config.disabled.attribute));
        u.locked = config.locked.applies(e.values(config.locked.attribute));
        return u;
    }
    DirectoryGroup toGroup(const Entry& e) const
    {
        DirectoryGroup g;
        g.dn = e.dn;
        g.name = e.first(config.groupNameAttribute);
        g.description = e.first("description");
        g.type = e.first(config.groupTypeAttribute);
        return g;
    }

    std::string userFilterFor(const std::string& name) const
    {
        // With userFilter "(objectClass=person)" and attribute uid, the name "a*" gives
        // "(&(objectClass=person)(uid=a\2a))".
        return "(&" + config.userFilter + "(" + config.userNameAttribute + "=" +
               escapeFilterValue(name) + "))";
    }

    // The entry of a name: DNs as given; "name@domain" only for the configured domain.
    // Returns the entry's DN, empty when there is none or more than one.
    std::string findUserDn(const std::string& typed)
    {
        std::string text = trimmed(typed);
        if (text.empty())
            return {};
        // A DN is checked with a base search under the user filter, so a DN that is not a user
        // entry gives an empty result. "1.1" asks the server for no attributes.
        if (isDn(text)) {
            std::string dn;
            search(text, LDAP_SCOPE_BASE, config.userFilter, {"1.1"},
                   [&](Entry&& e) { dn = e.dn; });
            return dn;
        }
        std::string name = text;
        // "alice@corp" gives "alice" when the configured domain is "corp" or unset. Another domain
        // gives no user.
        if (auto at = text.find('@'); at != std::string::npos) {
            name = trimmed(text.substr(0, at));
            std::string domain = trimmed(text.substr(at + 1));
            if (!config.domain.empty() && !domain.empty() &&
                lowerAscii(domain) != lowerAscii(config.domain))
                return {};
        }
        if (name.empty())
            return {};
        std::vector<std::string> dns;
        // A limit of 2 is enough to tell one hit from several; two hits give an empty DN, so an
        // ambiguous name never matches.
        search(
            userBase(), LDAP_SCOPE_SUBTREE, userFilterFor(name), {"1.1"},
            [&](Entry&& e) { dns.push_back(e.dn); }, 2);
        return dns.size() == 1 ? dns.front() : std::string();
    }

    std::vector<std::string> groupsOf(const std::string& userDn)
    {
        std::vector<std::string> names;
        // The server matches the stored member value against the escaped DN; names come back in
        // the server's order.
        std::string filter = "(&" + config.groupFilter + "(" + config.memberAttribute + "=" +
                             escapeFilterValue(userDn) + "))";
        search(groupBase(), LDAP_SCOPE_SUBTREE, filter, {config.groupNameAttribute},
               [&](Entry&& e) { names.push_back(e.first(config.groupNameAttribute)); });
        return names;
    }

    // Member DNs to names: from the known entries when given, else by reading each entry.
    std::vector<DirectoryMember>
    members(const std::vector<std::string>& dns,
            const std::unordered_map<std::string, DirectoryMember>* known)
    {
        // A DN found in known gets its name from memory and keeps the DN as the group stored it.
        // Without known, the entry is read as a group first and then as a user. In either case a
        // DN that is not found takes its first RDN value as its name, with isGroup false.
        std::vector<DirectoryMember> out;
        for (const std::string& dn : dns) {
            if (known) {
                auto it = known->find(dnKey(dn));
                if (it != known->end()) {
                    out.push_back(it->second);
                    out.back().dn = dn;
                    continue;
                }
            }
            DirectoryMember m{dn, {}, false};
            bool found = false;
            if (!known) {
                search(dn, LDAP_SCOPE_BASE, config.groupFilter, {config.groupNameAttribute},
                       [&](Entry&& e) {
                           m.name = e.first(config.groupNameAttribute);
                           m.isGroup = found = true;
                       });
                if (!found)
                    search(dn, LDAP_SCOPE_BASE, config.userFilter, {config.userNameAttribute},
                           [&](Entry&& e) {
                               m.name = e.first(config.userNameAttribute);
                               found = true;
                           });
            }
            if (m.name.empty())
                m.name = firstRdnValue(dn);
            out.push_back(std::move(m));
        }
        return out;
    }
};

Directory::Directory(DirectoryConfig config) : impl_(std::make_unique<Impl>(std::move(config))) {}
Directory::~Directory() = default;
Directory::Directory(Directory&&) noexcept = default;
Directory& Directory::operator=(Directory&&) noexcept = default;

const DirectoryConfig& Directory::config() const
{
    return impl_->config;
}

void Directory::open()
{
    // Always reconnects, even when a handle is already open.
    impl_->disconnect();
    impl_->ensureOpen();
}

bool Directory::isOpen() const
{
    return impl_->ld != nullptr;
}

void Directory::close()
{
    impl_->disconnect();
}

// An empty password or user name is rejected before any network traffic. On Accepted the session
// stays bound as the user, and every other outcome leaves it closed. The result codes map to
// outcomes: invalid credentials give WrongPassword, and a bad DN syntax or missing entry gives
// UnknownUser. Exceptions derived from std::exception become Failed.
AuthResult Directory::openAs(const std::string& user, const std::string& password)
{
    Impl& d = *impl_;
    d.disconnect();
    if (password.empty())
        return {AuthOutcome::EmptyPassword, "LDAP: an empty password is not accepted"};
    if (trimmed(user).empty())
        return {AuthOutcome::UnknownUser, "LDAP: no user name"};
    try {
        d.connect();
        std::string dn;
        // In bindAsTyped mode the trimmed text is used as the bind DN without any lookup.
        if (d.config.bindAsTyped) {
            dn = trimmed(user);
        } else {
            d.bindService();
            dn = d.findUserDn(user);
            if (dn.empty()) {
                d.disconnect();
                return {AuthOutcome::UnknownUser, "LDAP: no single user named \"" + user + "\""};
            }
        }
        int rc = d.bind(dn, password);
        if (rc == LDAP_SUCCESS)
            return {AuthOutcome::Accepted, {}};
        std::string msg = d.describe("bind", rc);
        d.disconnect();
        if (rc == LDAP_INVALID_CREDENTIALS)
            return {AuthOutcome::WrongPassword, msg};
        if (rc == LDAP_INVALID_DN_SYNTAX || rc == LDAP_NO_SUCH_OBJECT)
            return {AuthOutcome::UnknownUser, msg};
        return {AuthOutcome::Failed, msg};
    } catch (const DirectoryError& e) {
        d.disconnect();
        return {AuthOutcome::Failed, e.what()};
    } catch (const std::exception& e) {
        d.disconnect();
        return {AuthOutcome::Failed, std::string("LDAP: ") + e.what()};
    }
}

AuthResult Directory::authenticate(const std::string& user, const std::string& password)
{
    // The probe copies the config and unbinds when it is destroyed, so this directory's own
    // session is left as it was.
    Directory probe(impl_->config);
    return probe.openAs(user, password);
}

std::optional<DirectoryUser> Directory::findUser(const std::string& name)
{
    Impl& d = *impl_;
    d.ensureOpen();
    std::string dn = d.findUserDn(name);
    if (dn.empty())
        return std::nullopt;
    std::optional<DirectoryUser> user;
    // The resolved entry is read again under the user filter with the full user attributes, and
    // its groups are then fetched by groupsOf.
    d.search(dn, LDAP_SCOPE_BASE, d.config.userFilter, d.userAttributes(),
             [&](Entry&& e) { user = d.toUser(e); });
    if (user)
        user->groups = d.groupsOf(user->dn);
    return user;
}

std::vector<DirectoryUser> Directory::users()
{
    Impl& d = *impl_;
    d.ensureOpen();
    std::vector<DirectoryUser> result;
    std::unordered_map<std::string, size_t> byDn;
    d.search(d.userBase(), LDAP_SCOPE_SUBTREE, d.config.userFilter, d.userAttributes(),
             [&](Entry&& e) {
                 // emplace keeps the first index when two entries share a key.
                 byDn.emplace(dnKey(e.dn), result.size());
                 result.push_back(d.toUser(e));
             });
    // One pass over the groups gives every user's groups, in the directory's group order.
    d.search(d.groupBase(), LDAP_SCOPE_SUBTREE, d.config.groupFilter,
             {d.config.groupNameAttribute, d.config.memberAttribute}, [&](Entry&& e) {
                 std::string name = e.first(d.config.groupNameAttribute);
                 // Member values that match no listed user are ignored.
                 for (const std::string& member : e.values(d.config.memberAttribute)) {
                     auto it = byDn.find(dnKey(member));
                     if (it != byDn.end())
                         result[it->second].groups.push_back(name);
                 }
             });
    return result;
}

std::vector<DirectoryGroup> Directory::groups(bool withMembers)
{
    Impl& d = *impl_;
    d.ensureOpen();
    std::vector<DirectoryGroup> result;
    // memberDns runs parallel to result, with one list per group at the same index.
    std::vector<std::vector<std::string>> memberDns;
    std::unordered_map<std::string, DirectoryMember> known;
    d.search(d.groupBase(), LDAP_SCOPE_SUBTREE, d.config.groupFilter,
             d.groupAttributes(withMembers), [&](Entry&& e) {
                 result.push_back(d.toGroup(e));
                 if (withMembers) {
                     memberDns.push_back(e.values(d.config.memberAttribute));
                     known.emplace(dnKey(e.dn), DirectoryMember{e.dn, result.back().name, true});
                 }
             });
    if (!withMembers)
        return result;
    d.search(d.userBase(), LDAP_SCOPE_SUBTREE, d.config.userFilter, {d.config.userNameAttribute},
             [&](Entry&& e) {
                 // emplace never overwrites, so a DN that is both a group and a user keeps its
                 // group entry. Members are then resolved from memory, without a search per
                 // member.
                 known.emplace(dnKey(e.dn),
                               DirectoryMember{e.dn, e.first(d.config.userNameAttribute), false});
             });
    for (size_t i = 0; i < result.size(); ++i)
        result[i].members = d.members(memberDns[i], &known);
    return result;
}

std::optional<DirectoryGroup> Directory::findGroup(const std::string& name)
{
    Impl& d = *impl_;
    d.ensureOpen();
    std::string filter = "(&" + d.config.groupFilter + "(" + d.config.groupNameAttribute + "=" +
                         escapeFilterValue(trimmed(name)) + "))";
    std::vector<std::pair<DirectoryGroup, std::vector<std::string>>> found;
    d.search(
        d.groupBase(), LDAP_SCOPE_SUBTREE, filter, d.groupAttributes(true),
        [&](Entry&& e) { found.emplace_back(d.toGroup(e), e.values(d.config.memberAttribute)); },
        2);
    if (found.size() != 1)
        return std::nullopt;
    DirectoryGroup group = std::move(found.front().first);
    // With no known map, each member DN is read by its own base search.
    group.members = d.members(found.front().second, nullptr);
    return group;
}

} // namespace platform::directory
