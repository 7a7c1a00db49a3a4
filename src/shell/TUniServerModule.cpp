#include "shell/TUniServerModule.h"

#include "platform/ini/IniFile.h"

#include <arpa/inet.h>

namespace {
TUniServerModule* theModule = nullptr;

TSessionFactory& factorySlot()
{
    static TSessionFactory f;
    return f;
}
} // namespace

TUniServerModule* UniServerModule()
{
    return theModule;
}

void RegisterSessionFactory(TSessionFactory factory)
{
    factorySlot() = std::move(factory);
}
const TSessionFactory& RegisteredSessionFactory()
{
    return factorySlot();
}

TUniServerModule::TUniServerModule(std::filesystem::path startPath)
    : startPath_(std::move(startPath))
{
    theModule = this;
}

TUniServerModule::~TUniServerModule()
{
    if (theModule == this)
        theModule = nullptr;
}

std::optional<std::uint16_t> TUniServerModule::ParsePort(std::string_view t)
{
    while (!t.empty() && (t.front() == ' ' || t.front() == '\t'))
        t.remove_prefix(1);
    while (!t.empty() && (t.back() == ' ' || t.back() == '\t'))
        t.remove_suffix(1);
    if (t.empty() || t.size() > 5)
        return std::nullopt;
    unsigned v = 0;
    for (char c : t) {
        if (c < '0' || c > '9')
            return std::nullopt;
        v = v * 10 + static_cast<unsigned>(c - '0');
    }
    if (v == 0 || v > 65535)
        return std::nullopt;
    return static_cast<std::uint16_t>(v);
}

namespace {

std::string trimmed(std::string_view t)
{
    while (!t.empty() && (t.front() == ' ' || t.front() == '\t'))
        t.remove_prefix(1);
    while (!t.empty() && (t.back() == ' ' || t.back() == '\t'))
        t.remove_suffix(1);
    return std::string(t);
}

bool isAddress(const std::string& a)
{
    unsigned char buf[16];
    return ::inet_pton(AF_INET, a.c_str(), buf) == 1 || ::inet_pton(AF_INET6, a.c_str(), buf) == 1;
}

} // namespace

void TUniServerModule::UniGUIServerModuleCreate()
{
    title_ = "Quarrimel 5.0";
    port_ = kDefaultPort;
    platform::ini::IniFile ini(IniPath());
    const std::string text = ini.readString("Port", "HTTP", std::to_string(kDefaultPort));
    auto port = ParsePort(text);
    if (!port)
        throw TPortError("The HTTP port \"" + text + "\" in " + IniPath().string() +
                         " (section [Port], key HTTP) is not a port number from 1 to 65535.\n"
                         "منفذ HTTP \"" +
                         text + "\" في " + IniPath().string() +
                         " (القسم [Port]، المفتاح HTTP) ليس رقم منفذ من 1 إلى 65535.");
    port_ = *port;
    ini.writeString("Port", "HTTP", std::to_string(port_));

    auto refuse = [&](const std::string& section, const std::string& key, const std::string& v,
                      const std::string& en, const std::string& ar) {
        return TPortError("The value \"" + v + "\" in " + IniPath().string() + " (section [" +
                          section + "], key " + key + ") " + en + ".\nالقيمة \"" + v + "\" في " +
                          IniPath().string() + " (القسم [" + section + "]، المفتاح " + key +
                          ") " + ar + ".");
    };
    auto address = [&](const char* key, std::string& out) {
        std::string v = trimmed(ini.readString("Port", key, ""));
        if (!v.empty() && !isAddress(v))
            throw refuse("Port", key, v, "is not an IP address", "ليست عنوان IP");
        if (!v.empty())
            out = v;
    };
    settings_ = TServerSettings{};
    address("Address", settings_.address);
    address("TrustedProxy", settings_.trustedProxy);
    {
        const std::string hosts = ini.readString("Port", "Hosts", "");
        std::size_t pos = 0;
        while (pos <= hosts.size()) {
            auto comma = hosts.find(',', pos);
            auto h = trimmed(std::string_view(hosts).substr(
                pos, comma == std::string::npos ? std::string::npos : comma - pos));
            if (!h.empty())
                settings_.hosts.push_back(h);
            if (comma == std::string::npos)
                break;
            pos = comma + 1;
        }
    }
    auto file = [&](const char* key) -> std::filesystem::path {
        std::string v = trimmed(ini.readString("TLS", key, ""));
        if (v.empty())
            return {};
        std::filesystem::path p(v);
        return p.is_absolute() ? p : startPath_ / p;
    };
    settings_.tlsCertificate = file("Certificate");
    settings_.tlsPrivateKey = file("PrivateKey");
    if (settings_.tlsCertificate.empty() != settings_.tlsPrivateKey.empty())
        throw refuse("TLS", settings_.tlsCertificate.empty() ? "Certificate" : "PrivateKey", "",
                     "is missing: HTTPS needs both the certificate and the private key",
                     "ناقصة: يحتاج HTTPS إلى الشهادة والمفتاح الخاص معا");
    auto number = [&](const char* key, auto& out) {
        const std::string v = trimmed(ini.readString("Limits", key, ""));
        if (v.empty())
            return;
        unsigned long long n = 0;
        for (char c : v) {
            if (c < '0' || c > '9' || n > 1000000000ull)
                throw refuse("Limits", key, v, "is not a whole number from 0",
                             "ليست عددا صحيحا من 0");
            n = n * 10 + static_cast<unsigned>(c - '0');
        }
        out = static_cast<std::remove_reference_t<decltype(out)>>(n);
    };
    number("Connections", settings_.maxConnections);
    number("ConnectionsPerAddress", settings_.maxConnectionsPerAddress);
    number("AnonymousSessions", settings_.maxAnonymousSessions);
    number("AnonymousSessionsPerAddress", settings_.maxAnonymousSessionsPerAddress);
    number("RequestSeconds", settings_.requestSeconds);
    number("UploadsAtOnce", settings_.uploadsAtOnce);
    number("PasswordChecksAtOnce", settings_.passwordChecksAtOnce);
    if (settings_.requestSeconds <= 0)
        settings_.requestSeconds = 30;
    std::uint64_t uploadMB = settings_.uploadBytes >> 20;
    number("UploadMB", uploadMB);
    if (uploadMB > 0)
        settings_.uploadBytes = uploadMB << 20;
    std::error_code ec;
    std::filesystem::create_directories(TempFolderPath(), ec);
}
