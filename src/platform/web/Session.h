#pragma once
// One browser's session: its module, its forms and everything they own. Events of a session
// run one at a time; during an event Session::current() names it on the running thread.
#include "platform/web/Dialogs.h"

#include <boost/json/fwd.hpp>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform::web {

class Application;
class Control;
class Form;
class SessionState;

// The application's per-session module (the shell derives its session module from it).
class SessionModule {
public:
    virtual ~SessionModule() = default;
};

class Session {
public:
    // The session whose event the calling thread runs; std::logic_error outside an event.
    static Session& current();
    static Session* currentOrNull();

    Application& application() const;
    const std::string& clientAddress() const;

    // Language: Arabic (right to left) or English. Set it before building forms; switching
    // languages later is a restart.
    bool arabic() const;
    void setArabic(bool arabic);
    const std::string& choose(const std::string& ar, const std::string& en) const
    {
        return arabic() ? ar : en;
    }
    void setTitle(std::string title);

    // Forms: the session owns every form; create<T>(args...) builds one (forms start hidden).
    template <class T, class... A> T* create(A&&... args)
    {
        return new T(*this, std::forward<A>(args)...);
    }
    std::vector<Form*> forms() const;
    Form* findForm(std::string_view name) const;
    Form* mainForm() const;
    void setMainForm(Form* f);

    SessionModule* module() const;
    void setModule(std::unique_ptr<SessionModule> m);
    template <class T> T& moduleAs() const { return dynamic_cast<T&>(*module()); }

    // Message boxes and prompts (see Dialogs.h for the free functions screens call).
    void messageBox(DialogKind kind, std::string text, Buttons buttons, DialogCallback cb,
                    int defaultResult = 0, std::string title = {});
    void prompt(std::string title, std::string text, std::string value, PromptCallback cb);

    // Files made for this session: served from /cache/{random} to this session only; the
    // copy is removed when the session ends. name is what the browser saves it as.
    std::string cacheFile(std::string_view bytes, std::string_view name);
    std::string cacheFileFrom(const std::filesystem::path& file, std::string_view name);
    // A new file of the cache under a random name, for the caller to write in place (a large
    // file is then never copied); url receives its /cache/ address. Until the file exists the
    // address answers 404.
    std::filesystem::path cachePath(std::string_view name, std::string& url);
    // Lets the browser fetch the file (a download op).
    void download(std::string_view bytes, std::string_view name);
    void downloadFile(const std::filesystem::path& file, std::string_view name);
    // The program folder's files/Temp/ (uploads land here under random names).
    std::filesystem::path tempFolder() const;

    // Ends this session after the running event; the browser reloads into a new one.
    void restart(std::string reason = {});
    // A new session id (and cookie) for the same session, as at login. From then on the
    // session counts as logged in: it leaves the anonymous sessions' caps.
    void renewId();
    bool loggedIn() const;
    bool ending() const;

    // Protocol glue used by controls.
    void queueOp(boost::json::object op);
    void markDirty(Control* c);
    void markExtra(Control* c);

    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

private:
    friend class Application;
    friend class Control;
    friend class Form;
    friend class SessionState;
    explicit Session(Application& app, std::string clientAddress);
    // Frees the forms, the module and the cache files (at the end of the session).
    void teardown();
    std::unique_ptr<SessionState> d_;
};

} // namespace platform::web
