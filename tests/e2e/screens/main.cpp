// The program as shipped, plus a small form through which the browser tests open screens
// that no button of the main page reaches yet (pickers, editors opened from screens still to
// come). Test-only: not part of the product.
//   qm_e2e_screens --home DIR [--web DIR]
// The gallery's edit takes "Screen" or "Screen:number"; its button opens that screen.
#include "library/ServerBoxes.h"
#include "platform/web/Application.h"
#include "platform/web/Button.h"
#include "platform/web/Edit.h"
#include "platform/web/Form.h"
#include "platform/web/Session.h"
#include "platform/web/server/HttpServer.h"
#include "shell/TMainForm.h"
#include "shell/TUniServerModule.h"
#include "support/ScreenOpeners.h"

#include <iostream>
#include <string>
#include <string_view>

namespace {

using namespace platform::web;

// "Form" or "Form:arg": the screen of tests/support/ScreenOpeners.h, or ErrorBox for a
// message box.
void galleryOpen(const std::string& request)
{
    const auto colon = request.find(':');
    const std::string name = request.substr(0, colon);
    if (name == "ErrorBox") {
        ShowBoxErrorAE("لا يمكن فتح الملف", "The file cannot be opened",
                       Session::current().arabic());
        return;
    }
    const screentest::ScreenOpener* s = screentest::FindScreenOpener(name);
    if (!s)
        throw std::runtime_error("no such screen in the gallery: " + name);
    s->open(colon == std::string::npos ? s->arg : std::stoi(request.substr(colon + 1)));
}

void sessionWithGallery(Session& s)
{
    const auto& factory = RegisteredSessionFactory();
    (factory ? factory : MainFormSession)(s);
    auto* f = s.create<Form>("ScreenGallery");
    f->setCaption(Text("Screens"));
    f->setPosition(FormPosition::None);
    f->setClosable(false);
    f->setWidth(260);
    f->setHeight(90);
    auto* edit = new Edit(f, "xScreen");
    edit->setLeft(8);
    edit->setTop(8);
    edit->setWidth(160);
    auto* open = new Button(f, "btnOpen", Text("Open"));
    open->setLeft(176);
    open->setTop(8);
    open->setWidth(72);
    open->onClick = [edit] { galleryOpen(edit->text()); };
    f->show();
}

} // namespace

int main(int argc, char** argv)
{
    std::filesystem::path home;
    std::filesystem::path web;
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string_view arg = argv[i];
        if (arg == "--home")
            home = argv[i + 1];
        else if (arg == "--web")
            web = argv[i + 1];
    }
    if (home.empty()) {
        std::cerr << "usage: qm_e2e_screens --home DIR [--web DIR]\n";
        return 2;
    }
    try {
        home = std::filesystem::absolute(home);
        TUniServerModule serverModule(home);
        serverModule.UniGUIServerModuleCreate();
        ApplicationOptions options;
        options.home = home;
        options.title = serverModule.Title();
        Application app(options);
        app.setSessionFactory(sessionWithGallery);
        server::HttpServerOptions http;
        http.port = serverModule.Port();
        if (!web.empty())
            http.webRoot = web;
        server::HttpServer server(app, http);
        server.start();
        server.stopOnSignals();
        std::cout << "Quarrimel: serving " << home.string() << " on http://localhost:"
                  << server.port() << "/" << std::endl;
        server.wait();
        app.endAll();
        return 0;
    } catch (const std::exception& e) {
        std::cerr << "qm_e2e_screens: " << e.what() << "\n";
        return 1;
    }
}
