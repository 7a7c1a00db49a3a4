// Program entry: makes the server module, then serves browsers until SIGINT or SIGTERM.
//   Quarrimel [--home DIR] [--web DIR] [--new-connection]
// --home: the program folder (ini files, files/); default the current folder.
// --web:  the renderer's files; default the source tree's web/.
// --new-connection: prints a one-time setup code on the console; a browser that types it when
//   the saved database cannot be opened may replace the saved connection without a login.
#include "database/TOvikAdoConnection.h"
#include "platform/web/Application.h"
#include "platform/web/Session.h"
#include "platform/web/server/HttpServer.h"
#include "security/PasswordHash.h"
#include "shell/TMainForm.h"
#include "shell/TUniServerModule.h"

#include <iostream>
#include <string>
#include <string_view>

namespace {

using namespace platform::web;

int usage()
{
    std::cerr << "usage: Quarrimel [--home DIR] [--web DIR] [--new-connection]\n";
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    std::filesystem::path home = std::filesystem::current_path();
    std::filesystem::path web;
    bool newConnection = false;
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        if ((arg == "--home" || arg == "--web") && i + 1 < argc)
            (arg == "--home" ? home : web) = argv[++i];
        else if (arg == "--new-connection")
            newConnection = true;
        else
            return usage();
    }
    try {
        std::error_code ec;
        home = std::filesystem::absolute(home);
        if (!std::filesystem::is_directory(home, ec)) {
            std::cerr << "Quarrimel: the program folder " << home << " does not exist.\n";
            return 1;
        }
        TUniServerModule serverModule(home);
        serverModule.UniGUIServerModuleCreate();

        const auto& settings = serverModule.Settings();
        ApplicationOptions options;
        options.home = home;
        options.title = serverModule.Title();
        options.maxRequestBytes = settings.uploadBytes;
        options.maxAnonymousSessions = settings.maxAnonymousSessions;
        options.maxAnonymousSessionsPerAddress = settings.maxAnonymousSessionsPerAddress;
        Application app(options);
        app.removeDeadCaches();
        const auto& factory = RegisteredSessionFactory();
        app.setSessionFactory(factory ? factory : MainFormSession);

        server::HttpServerOptions http;
        http.port = serverModule.Port();
        http.address = settings.address;
        http.hosts = settings.hosts;
        http.trustedProxy = settings.trustedProxy;
        http.tlsCertificate = settings.tlsCertificate;
        http.tlsPrivateKey = settings.tlsPrivateKey;
        http.maxConnections = settings.maxConnections;
        http.maxConnectionsPerAddress = settings.maxConnectionsPerAddress;
        http.requestTimeout = std::chrono::seconds(settings.requestSeconds);
        http.maxConcurrentUploads = settings.uploadsAtOnce;
        SetPasswordChecksAtOnce(settings.passwordChecksAtOnce);
        if (!web.empty())
            http.webRoot = web;
        server::HttpServer server(app, http);
        server.start();
        server.stopOnSignals();
        const bool v6 = http.address.find(':') != std::string::npos;
        std::cout << "Quarrimel: serving " << home.string() << " on "
                  << (server.tls() ? "https://" : "http://") << (v6 ? "[" : "") << http.address
                  << (v6 ? "]" : "") << ":" << server.port() << "/"
                  << (http.address == "0.0.0.0" || http.address == "::" ? " (every interface)"
                                                                         : "")
                  << std::endl;
        if (newConnection) {
            // Only the console shows it, so only someone at the server can give it.
            const std::string code = NewConnectionSetupCode();
            SetConnectionSetupCode(code);
            std::cout << "Quarrimel: setup code for a new connection: " << code << std::endl;
        }
        server.wait();
        app.endAll();
        std::cout << "Quarrimel: stopped." << std::endl;
        return 0;
    } catch (const TPortError& e) {
        std::cerr << "Quarrimel: " << e.what() << "\n";
        return 1;
    } catch (const std::exception& e) {
        std::cerr << "Quarrimel: " << e.what() << "\n";
        return 1;
    }
}
