#include "shell/TUniServerModule.h"

#include "library/Tx11AdoConnection.h"
#include "platform/ini/IniFile.h"
#include "domain/documents/DocStoreFiles.h"
#include "domain/documents/DocStoreServices.h"

#include <mutex>
#include <set>

namespace {
TUniServerModule* theModule = nullptr;

TSessionFactory& factorySlot()
{
    static TSessionFactory f;
    return f;
}
} // namespace

void RecoverStoreOnFirstUse(Tx11AdoConnection& conn,
                            const std::function<std::string()>& storageRoot,
                            const std::function<void(const std::string&)>& log)
{
    static std::mutex m;
    static std::set<std::string> done;
    const std::string key = docstore::databaseKey(conn);
    {
        std::lock_guard lock(m);
        if (!done.insert(key).second)
            return;
    }
    try {
        const std::string root = storageRoot ? storageRoot() : std::string();
        const int changed = RecoverStoreFiles(conn, root, kStoreRecoveryMarginSeconds);
        if (changed > 0 && log)
            log("RecoverStoreFiles: " + std::to_string(changed) +
                " file(s) finished or undone in " + root);
    } catch (const std::exception& e) {
        if (log)
            log(std::string("RecoverStoreFiles: ") + e.what());
    }
}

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
    std::error_code ec;
    std::filesystem::create_directories(TempFolderPath(), ec);
}
