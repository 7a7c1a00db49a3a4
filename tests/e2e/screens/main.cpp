// The program as shipped, plus a small form through which the browser tests open screens
// that no button of the main page reaches yet (pickers, editors opened from screens still to
// come). Test-only: not part of the product.
//   qm_e2e_screens --home DIR [--web DIR]
// The gallery's edit takes "Screen" or "Screen:number"; its button opens that screen.
#include "common/TAskForRangeF.h"
#include "common/TFolderSearch.h"
#include "common/TGeneralSearch.h"
#include "common/TSelectUser.h"
#include "common/TTUniFormCalendar.h"
#include "common/TUniFormAskFor.h"
#include "common/TUniFormSelectUser.h"
#include "library/ServerBoxes.h"
#include "platform/web/Application.h"
#include "platform/web/Button.h"
#include "platform/web/Edit.h"
#include "platform/web/Form.h"
#include "platform/web/Session.h"
#include "platform/web/server/HttpServer.h"
#include "security/TDepSelect.h"
#include "security/TGroupDetails.h"
#include "security/TUserLog.h"
#include "security/TfrmLDapManager.h"
#include "shell/TMainForm.h"
#include "shell/TUniServerModule.h"

#include <functional>
#include <iostream>
#include <map>
#include <string>
#include <string_view>

namespace {

using namespace platform::web;

const std::map<std::string, std::function<void(int)>, std::less<>>& screens()
{
    static const std::map<std::string, std::function<void(int)>, std::less<>> table = {
        {"DepSelect", [](int) { ShowDepSelect([](int, TDepSelect&) {}); }},
        {"GroupDetails", [](int id) { ShowGroupDetails(id); }},
        {"UserLog", [](int id) { ShowUserLog(id); }},
        {"frmLDapManager", [](int) { ShowLDapManager(); }},
        {"FolderSearch",
         [](int) {
             static thread_local int id = 0;
             static thread_local std::string name;
             ShowFolderSearch([](TFolderSearch&, int) {}, id, name);
         }},
        {"SelectUser",
         [](int) {
             static thread_local int id = 0;
             ShowSelectUser([](TSelectUser&, int) {}, id);
         }},
        {"UniFormSelectUser",
         [](int) {
             static thread_local int id = 0;
             static thread_local std::string name;
             ShowUniFormSelectUser([](TUniFormSelectUser&, int) {}, id, name);
         }},
        {"UniFormAskFor",
         [](int) {
             ShowAskFor([](TUniFormAskFor&, int) {}, "", "", "", false);
         }},
        {"AskForRangeF", [](int) { ShowAskForRange([](TAskForRangeF&, int) {}); }},
        {"UniFormCalendar",
         [](int hijri) { ShowFormCalendar([](TTUniFormCalendar&, int) {}, hijri != 0, 0); }},
        {"GeneralSearch",
         [](int) {
             ShowGeneralSearch([](TGeneralSearch&, int) {},
                               "Select User_id, User_name From secUsers", "User_id", "User_name",
                               "", "");
         }},
        {"ErrorBox",
         [](int) {
             ShowBoxErrorAE("لا يمكن فتح الملف", "The file cannot be opened",
                            Session::current().arabic());
         }},
    };
    return table;
}

void galleryOpen(const std::string& request)
{
    const auto colon = request.find(':');
    const std::string name = request.substr(0, colon);
    const int arg = colon == std::string::npos ? 0 : std::stoi(request.substr(colon + 1));
    const auto it = screens().find(name);
    if (it == screens().end())
        throw std::runtime_error("no such screen in the gallery: " + name);
    it->second(arg);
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
