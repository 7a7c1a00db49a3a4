// The demo server of the browser tests: the toolkit's web server with one demo form.
//   qm_e2e_demo [--port N] [--lang en|ar] [--web DIR] [--home DIR]
// Prints "listening on 127.0.0.1:PORT" once it accepts connections; stops on SIGINT/SIGTERM.
#include "DemoForm.h"

#include "platform/web/Application.h"
#include "platform/web/Session.h"
#include "platform/web/server/HttpServer.h"

#include <cstdlib>
#include <iostream>
#include <map>
#include <mutex>
#include <string>
#include <string_view>

namespace {

// The language each browser chose, remembered per client address for the next session.
class LanguageChoice {
public:
    explicit LanguageChoice(bool arabicByDefault) : default_(arabicByDefault) {}
    // A client that never chose gets the language given on the command line.
    bool arabic(const std::string& client)
    {
        // The server runs four threads, so session starts and language switches may use the map at
        // once.
        std::lock_guard lock(mutex_);
        auto it = chosen_.find(client);
        return it == chosen_.end() ? default_ : it->second;
    }
    void choose(const std::string& client, bool arabic)
    {
        std::lock_guard lock(mutex_);
        // A later choice replaces the earlier one for that address.
        chosen_[client] = arabic;
    }

private:
    std::mutex mutex_;
    std::map<std::string, bool> chosen_;
    bool default_;
};

int usage()
{
    std::cerr << "usage: qm_e2e_demo [--port N] [--lang en|ar] [--web DIR] [--home DIR]\n";
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    platform::web::server::HttpServerOptions http;
    http.address = "127.0.0.1";
    http.port = 0;
    http.threads = 4;
    platform::web::ApplicationOptions options;
    options.title = "Quarrimel demo";
    bool arabic = false;
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        // Every option takes a value, so an option left without one is a usage error.
        if (i + 1 >= argc)
            return usage();
        std::string value = argv[++i];
        if (arg == "--port")
            http.port = static_cast<std::uint16_t>(std::atoi(value.c_str()));
        else if (arg == "--lang")
            arabic = value == "ar";
        else if (arg == "--web")
            http.webRoot = value;
        else if (arg == "--home")
            options.home = value;
        else
            return usage();
    }

    // Declared before the application and server, so it outlives every session that holds a
    // reference to it.
    LanguageChoice language(arabic);
    platform::web::Application app(options);
    app.setSessionFactory([&language](platform::web::Session& session) {
        // Copied, because the switch callback runs long after this factory call returns.
        const std::string client = session.clientAddress();
        session.setArabic(language.arabic(client));
        auto* form = session.create<e2e::DemoForm>([&language, &session, client](bool ar) {
            language.choose(client, ar);
            // The restarted session runs this factory again, which reads the choice just stored.
            session.restart();
        });
        session.setMainForm(form);
        form->show();
    });

    platform::web::server::HttpServer server(app, http);
    server.start();
    server.stopOnSignals();
    // Printed only after start, so a reader of this line can connect at once; the port comes from
    // the server, not from the option.
    std::cout << "listening on 127.0.0.1:" << server.port() << std::endl;
    server.wait();
    return 0;
}
