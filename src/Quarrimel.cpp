// Program entry: makes the server module, then serves browsers until SIGINT or SIGTERM.
//   Quarrimel [--home DIR] [--web DIR]
// --home: the program folder (ini files, files/); default the current folder.
// --web:  the renderer's files; default the source tree's web/.
#include "platform/web/Application.h"
#include "platform/web/Button.h"
#include "platform/web/Form.h"
#include "platform/web/Label.h"
#include "platform/web/Panel.h"
#include "platform/web/Session.h"
#include "platform/web/server/HttpServer.h"
#include "shell/TUniMainModule.h"
#include "shell/TUniServerModule.h"

#include <iostream>
#include <string>
#include <string_view>

namespace {

using namespace platform::web;

// Shown until the main page is part of the program.
class TPlaceholderForm : public Form {
public:
    explicit TPlaceholderForm(Session& s) : Form(s, "MainForm")
    {
        setCaption("كواريميل", "Quarrimel");
        setPosition(FormPosition::Full);
        setClosable(false);
        auto* pnlBody = new Panel(this, "pnlBody");
        pnlBody->setAlign(Align::Client);
        auto* lblTitle =
            new Label(pnlBody, "lblTitle",
                      Text("نظام الأرشفة ومتابعة المراسلات", "Archive and correspondence"));
        lblTitle->setBounds(24, 24, 600, 32);
        lblTitle->setFontBold(true);
        auto* lblState = new Label(
            pnlBody, "lblState",
            Text("الخادم يعمل. الصفحة الرئيسية وتسجيل الدخول والشاشات لم تُضف بعد إلى هذا الإصدار.",
                 "The server runs. The main page, the login and the screens are not yet part of "
                 "this build."));
        lblState->setBounds(24, 72, 600, 48);
        lblState->setWordWrap(true);
        auto* btnLanguage = new Button(pnlBody, "btnLanguage", Text("English", "عربي"));
        btnLanguage->setBounds(24, 136, 120, 32);
        btnLanguage->onClick = [this] {
            UniMainModule().SaveLanguageAndRestart(!session().arabic());
        };
    }
};

void placeholderSession(Session& s)
{
    CreateSessionModule(s); // the session module keeps the language per client address
    auto* f = s.create<TPlaceholderForm>();
    s.setMainForm(f);
    f->show();
}

int usage()
{
    std::cerr << "usage: Quarrimel [--home DIR] [--web DIR]\n";
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    std::filesystem::path home = std::filesystem::current_path();
    std::filesystem::path web;
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        if ((arg == "--home" || arg == "--web") && i + 1 < argc)
            (arg == "--home" ? home : web) = argv[++i];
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

        ApplicationOptions options;
        options.home = home;
        options.title = serverModule.Title();
        Application app(options);
        const auto& factory = RegisteredSessionFactory();
        app.setSessionFactory(factory ? factory : placeholderSession);

        server::HttpServerOptions http;
        http.port = serverModule.Port();
        if (!web.empty())
            http.webRoot = web;
        server::HttpServer server(app, http);
        server.start();
        server.stopOnSignals();
        std::cout << "Quarrimel: serving " << home.string()
                  << " on http://localhost:" << server.port() << "/" << std::endl;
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
