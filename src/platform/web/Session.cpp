#include "platform/web/Session.h"

#include "platform/db/ErrorText.h"
#include "platform/web/Application.h"
#include "platform/web/Control.h"
#include "platform/web/Form.h"
#include "platform/web/detail/CacheFolders.h"
#include "platform/web/detail/Random.h"
#include "platform/web/detail/SessionState.h"

#include <algorithm>
#include <fstream>
#include <stdexcept>
#include <system_error>

namespace platform::web {
namespace json = boost::json;
namespace db = platform::db;

namespace {
thread_local Session* tlsCurrent = nullptr;

} // namespace

CurrentSessionScope::CurrentSessionScope(Session* s) : previous_(tlsCurrent)
{
    tlsCurrent = s;
}
CurrentSessionScope::~CurrentSessionScope()
{
    tlsCurrent = previous_;
}

Session& Session::current()
{
    if (!tlsCurrent)
        throw std::logic_error("no current session on this thread");
    return *tlsCurrent;
}

Session* Session::currentOrNull()
{
    return tlsCurrent;
}

Session::Session(Application& app, std::string clientAddress)
    : d_(std::make_unique<SessionState>(app, std::move(clientAddress)))
{
}

Session::~Session()
{
    teardown();
}

void Session::teardown()
{
    if (d_->tearingDown)
        return;
    d_->tearingDown = true;
    d_->dialogs.clear();
    while (!d_->forms.empty()) {
        Form* f = d_->forms.back();
        delete f; // removes itself from forms
    }
    d_->module.reset();
    std::error_code ec;
    for (auto& p : d_->uploads)
        std::filesystem::remove(p, ec);
    if (!d_->cacheDir.empty()) {
        std::filesystem::remove_all(d_->cacheDir, ec);
    }
}

Application& Session::application() const
{
    return *d_->app;
}
const std::string& Session::clientAddress() const
{
    return d_->clientAddress;
}
bool Session::arabic() const
{
    return d_->arabic;
}
void Session::setArabic(bool arabic)
{
    d_->arabic = arabic;
}
void Session::setTitle(std::string title)
{
    d_->title = std::move(title);
}

std::vector<Form*> Session::forms() const
{
    return d_->forms;
}

Form* Session::findForm(std::string_view name) const
{
    for (auto it = d_->forms.rbegin(); it != d_->forms.rend(); ++it) {
        const auto& n = (*it)->name();
        if (n.size() == name.size() &&
            std::equal(n.begin(), n.end(), name.begin(),
                       [](char a, char b) {
                           return std::tolower(static_cast<unsigned char>(a)) ==
                                  std::tolower(static_cast<unsigned char>(b));
                       }) &&
            !(*it)->closed())
            return *it;
    }
    return nullptr;
}

Form* Session::mainForm() const
{
    return d_->mainForm;
}
void Session::setMainForm(Form* f)
{
    d_->mainForm = f;
}
SessionModule* Session::module() const
{
    return d_->module.get();
}
void Session::setModule(std::unique_ptr<SessionModule> m)
{
    d_->module = std::move(m);
}

void Session::messageBox(DialogKind kind, std::string text, Buttons buttons, DialogCallback cb,
                         int defaultResult, std::string title)
{
    const bool ar = d_->arabic;
    const char* kindName = "info";
    Text t;
    switch (kind) {
    case DialogKind::Error:
        kindName = "error";
        t = {"خطأ", "Error"};
        break;
    case DialogKind::Info:
        kindName = "info";
        t = {"معلومات", "Information"};
        break;
    case DialogKind::Warning:
        kindName = "warning";
        t = {"تنبيه", "Warning"};
        break;
    case DialogKind::Confirm:
        kindName = "confirm";
        t = {"تأكيد", "Confirm"};
        break;
    }
    auto button = [&](int result, const Text& caption) {
        json::object b;
        b["result"] = result;
        b["caption"] = caption.pick(ar);
        return b;
    };
    json::array bs;
    switch (buttons) {
    case Buttons::Ok:
        bs.push_back(button(mrOk, {"موافق", "OK"}));
        break;
    case Buttons::OkCancel:
        bs.push_back(button(mrOk, {"موافق", "OK"}));
        bs.push_back(button(mrCancel, {"إلغاء", "Cancel"}));
        break;
    case Buttons::YesNo:
        bs.push_back(button(mrYes, {"نعم", "Yes"}));
        bs.push_back(button(mrNo, {"لا", "No"}));
        break;
    case Buttons::YesNoCancel:
        bs.push_back(button(mrYes, {"نعم", "Yes"}));
        bs.push_back(button(mrNo, {"لا", "No"}));
        bs.push_back(button(mrCancel, {"إلغاء", "Cancel"}));
        break;
    }
    if (defaultResult == 0)
        defaultResult = bs.front().as_object().at("result").as_int64();
    const std::string id = "d" + std::to_string(++d_->nextDialog);
    json::object op;
    op["op"] = "dialog";
    op["id"] = id;
    op["kind"] = kindName;
    op["title"] = title.empty() ? t.pick(ar) : title;
    op["text"] = text;
    op["buttons"] = std::move(bs);
    op["default"] = defaultResult;
    d_->dialogs[id] = [cb = std::move(cb)](int r, const std::string&) {
        if (cb)
            cb(r);
    };
    queueOp(std::move(op));
}

void Session::prompt(std::string title, std::string text, std::string value, PromptCallback cb)
{
    const bool ar = d_->arabic;
    const std::string id = "d" + std::to_string(++d_->nextDialog);
    json::array bs;
    json::object ok, cancel;
    ok["result"] = static_cast<int>(mrOk);
    ok["caption"] = ar ? "موافق" : "OK";
    cancel["result"] = static_cast<int>(mrCancel);
    cancel["caption"] = ar ? "إلغاء" : "Cancel";
    bs.push_back(std::move(ok));
    bs.push_back(std::move(cancel));
    json::object op;
    op["op"] = "dialog";
    op["id"] = id;
    op["kind"] = "prompt";
    op["title"] = title;
    op["text"] = text;
    op["buttons"] = std::move(bs);
    op["default"] = static_cast<int>(mrOk);
    op["value"] = value;
    d_->dialogs[id] = std::move(cb);
    queueOp(std::move(op));
}

std::filesystem::path Session::tempFolder() const
{
    return d_->app->options().home / "files" / "Temp";
}

std::string Session::cacheFile(std::string_view bytes, std::string_view name)
{
    if (d_->cacheDir.empty()) {
        d_->cacheDir = detail::processCacheFolder(tempFolder()) / detail::randomHex(16);
        std::filesystem::create_directories(d_->cacheDir);
    }
    std::string key = detail::randomHex(16);
    auto path = d_->cacheDir / key;
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!out)
            throw std::runtime_error("cannot write the cache file");
    }
    d_->cache[key] = CacheEntry{path, std::string(name)};
    return "/cache/" + key;
}

std::string Session::cacheFileFrom(const std::filesystem::path& file, std::string_view name)
{
    if (d_->cacheDir.empty()) {
        d_->cacheDir = detail::processCacheFolder(tempFolder()) / detail::randomHex(16);
        std::filesystem::create_directories(d_->cacheDir);
    }
    std::string key = detail::randomHex(16);
    auto path = d_->cacheDir / key;
    std::filesystem::copy_file(file, path, std::filesystem::copy_options::overwrite_existing);
    d_->cache[key] = CacheEntry{path, std::string(name)};
    return "/cache/" + key;
}

std::filesystem::path Session::cachePath(std::string_view name, std::string& url)
{
    if (d_->cacheDir.empty()) {
        d_->cacheDir = detail::processCacheFolder(tempFolder()) / detail::randomHex(16);
        std::filesystem::create_directories(d_->cacheDir);
    }
    std::string key = detail::randomHex(16);
    auto path = d_->cacheDir / key;
    d_->cache[key] = CacheEntry{path, std::string(name)};
    url = "/cache/" + key;
    return path;
}

void Session::download(std::string_view bytes, std::string_view name)
{
    json::object op;
    op["op"] = "download";
    op["url"] = cacheFile(bytes, name);
    op["name"] = name;
    queueOp(std::move(op));
}

void Session::downloadFile(const std::filesystem::path& file, std::string_view name)
{
    json::object op;
    op["op"] = "download";
    op["url"] = cacheFileFrom(file, name);
    op["name"] = name;
    queueOp(std::move(op));
}

void Session::restart(std::string reason)
{
    d_->restartRequested = true;
    d_->restartReason = reason;
    json::object op;
    op["op"] = "reload";
    if (!reason.empty())
        op["reason"] = reason;
    queueOp(std::move(op));
}

void Session::renewId()
{
    d_->renewRequested = true;
}

bool Session::loggedIn() const
{
    return d_->loggedIn;
}
bool Session::ending() const
{
    return d_->restartRequested || d_->ended;
}

void Session::queueOp(json::object op)
{
    if (d_->tearingDown)
        return;
    d_->sync();
    d_->ops.push_back(std::move(op));
}

void Session::markDirty(Control* c)
{
    if (!d_->tearingDown)
        d_->dirty.push_back(c);
}

void Session::markExtra(Control* c)
{
    if (!d_->tearingDown)
        d_->extra.push_back(c);
}

// --- SessionState ---------------------------------------------------------------------------

void SessionState::sync()
{
    flush();
}

void SessionState::flush()
{
    // Creation order puts every parent before its children.
    for (std::size_t i = 0; i < pendingCreate.size(); ++i) {
        Control* c = pendingCreate[i];
        json::object props;
        c->describe(props);
        json::object op;
        op["op"] = "create";
        op["id"] = c->id_;
        if (c->parent_)
            op["parent"] = c->parent_->id_;
        else
            op["parent"] = nullptr;
        op["kind"] = c->kind_;
        op["props"] = props;
        ops.push_back(std::move(op));
        c->sent_ = true;
        c->dirty_ = false;
        c->sentProps_ = std::make_unique<json::object>(std::move(props));
    }
    pendingCreate.clear();
    for (std::size_t i = 0; i < dirty.size(); ++i) {
        Control* c = dirty[i];
        if (!c->dirty_)
            continue;
        c->dirty_ = false;
        json::object props;
        c->describe(props);
        json::object diff;
        auto& old = *c->sentProps_;
        for (auto& kv : props) {
            auto* o = old.if_contains(kv.key());
            if (!o || *o != kv.value())
                diff[kv.key()] = kv.value();
        }
        for (auto& kv : old)
            if (!props.contains(kv.key()))
                diff[kv.key()] = nullptr;
        if (!diff.empty()) {
            json::object op;
            op["op"] = "set";
            op["id"] = c->id_;
            op["props"] = std::move(diff);
            ops.push_back(std::move(op));
        }
        old = std::move(props);
    }
    dirty.clear();
    for (std::size_t i = 0; i < extra.size(); ++i) {
        Control* c = extra[i];
        if (!c->extraDirty_)
            continue;
        c->extraDirty_ = false;
        c->emitExtraOps(ops);
    }
    extra.clear();
}

void SessionState::runDeletes()
{
    while (!deleteQueue.empty()) {
        auto id = std::move(deleteQueue.front());
        deleteQueue.erase(deleteQueue.begin());
        auto it = controls.find(id);
        if (it != controls.end())
            delete it->second;
    }
}

// --- dialogs on the current session ---------------------------------------------------------

void silentAbort()
{
    throw SilentAbort();
}

void showError(std::string text, DialogCallback cb)
{
    Session::current().messageBox(DialogKind::Error, std::move(text), Buttons::Ok, std::move(cb));
}

void showException(const std::exception& e, DialogCallback cb)
{
    Session& s = Session::current();
    if (!db::isUserError(e))
        s.application().log("session " + s.clientAddress() + ": " + db::logText(e));
    s.messageBox(DialogKind::Error, db::userText(e, s.arabic()), Buttons::Ok, std::move(cb));
}

void showInfo(std::string text, DialogCallback cb)
{
    Session::current().messageBox(DialogKind::Info, std::move(text), Buttons::Ok, std::move(cb));
}

void showWarning(std::string text, DialogCallback cb)
{
    Session::current().messageBox(DialogKind::Warning, std::move(text), Buttons::Ok, std::move(cb));
}

void confirm(std::string text, DialogCallback cb, Buttons buttons, int defaultResult)
{
    if (buttons == Buttons::OkCancel && defaultResult == mrYes)
        defaultResult = mrOk;
    Session::current().messageBox(DialogKind::Confirm, std::move(text), buttons, std::move(cb),
                                  defaultResult);
}

void promptText(std::string title, std::string text, std::string value, PromptCallback cb)
{
    Session::current().prompt(std::move(title), std::move(text), std::move(value), std::move(cb));
}

} // namespace platform::web
