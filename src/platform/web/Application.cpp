#include "platform/web/Application.h"

#include "platform/base/Error.h"
#include "platform/db/ErrorText.h"
#include "platform/web/Control.h"
#include "platform/web/FileUpload.h"
#include "platform/web/Form.h"
#include "platform/web/Grid.h"
#include "platform/web/Session.h"
#include "platform/web/detail/CacheFolders.h"
#include "platform/web/detail/ContentTypes.h"
#include "platform/web/detail/EventRequest.h"
#include "platform/web/detail/Random.h"
#include "platform/web/detail/SessionState.h"

#include <boost/json.hpp>

#include <deque>
#include <fstream>
#include <iostream>
#include <optional>
#include <shared_mutex>
#include <thread>
#include <unordered_map>

namespace platform::web {
namespace json = boost::json;
namespace db = platform::db;
using Clock = std::chrono::steady_clock;

namespace {

Reply jsonReply(int status, const json::value& v)
{
    Reply r;
    r.status = status;
    r.body = json::serialize(v);
    return r;
}

Reply failure(int status, std::string_view reason, std::string_view text = {})
{
    json::object o;
    o["reason"] = reason;
    if (!text.empty())
        o["text"] = text;
    return jsonReply(status, o);
}

// The request body as a JSON object; nothing when it is not one.
std::optional<json::object> bodyObject(std::string_view body)
{
    boost::system::error_code ec;
    auto v = json::parse(body, ec);
    if (!ec && v.is_object())
        return std::move(v.as_object());
    return std::nullopt;
}

std::string shortMessage(std::string_view m)
{
    constexpr std::size_t kMax = 400;
    if (m.size() <= kMax)
        return std::string(m);
    std::size_t n = kMax;
    while (n > 0 && (static_cast<unsigned char>(m[n]) & 0xC0) == 0x80)
        --n;
    return std::string(m.substr(0, n)) + "...";
}

std::string safeExtension(std::string_view name)
{
    auto dot = name.find_last_of('.');
    if (dot == std::string_view::npos)
        return {};
    auto e = name.substr(dot + 1);
    if (e.empty() || e.size() > 10)
        return {};
    std::string out;
    for (char c : e) {
        if (!std::isalnum(static_cast<unsigned char>(c)))
            return {};
        out.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    }
    return "." + out;
}

struct Tomb {
    std::string reason;
    bool arabic = false;
};

} // namespace

struct Application::Impl {
    Application* self;
    ApplicationOptions options;
    std::function<void(Session&)> factory;
    std::function<void(const std::string&)> logger;

    mutable std::shared_mutex mapMutex;
    std::unordered_map<std::string, std::shared_ptr<Session>> sessions;
    std::unordered_map<std::string, Tomb> tombs;
    std::deque<std::string> tombOrder;
    // Sessions not logged in, in total and per client address (under mapMutex).
    std::size_t anonymous = 0;
    std::unordered_map<std::string, std::size_t> anonymousByAddress;

    void dropAnonymous(SessionState& st) // with mapMutex held
    {
        if (!st.countedAnonymous)
            return;
        st.countedAnonymous = false;
        if (anonymous)
            --anonymous;
        auto it = anonymousByAddress.find(st.clientAddress);
        if (it != anonymousByAddress.end() && --it->second == 0)
            anonymousByAddress.erase(it);
    }

    Clock::time_point now() const { return options.clock ? options.clock() : Clock::now(); }

    std::shared_ptr<Session> find(const std::string& sid) const
    {
        std::shared_lock lock(mapMutex);
        auto it = sessions.find(sid);
        return it == sessions.end() ? nullptr : it->second;
    }

    Reply gone(const std::string& sid) const
    {
        Tomb t{"unknown", false};
        {
            std::shared_lock lock(mapMutex);
            if (auto it = tombs.find(sid); it != tombs.end())
                t = it->second;
        }
        // The page adds "a new session starts"; the text says only why this one ended.
        if (t.reason == "timeout")
            return failure(410, t.reason,
                           t.arabic ? "انتهت مهلة الجلسة لعدم النشاط."
                                    : "The session timed out after a period without activity.");
        if (t.reason == "ended")
            return failure(410, t.reason, t.arabic ? "أُغلقت الجلسة." : "The session was closed.");
        // Unknown: the language is unknown too.
        return failure(410, t.reason,
                       "الخادم لا يعرف هذه الجلسة. / The server does not know this session.");
    }

    // Runs application code of a session: a silent abort ends it quietly; any other error
    // becomes an error box in the session's language and the session lives on. A UserError
    // shows its own message; anything else a general text, its details (statement, engine
    // code) going to the log only.
    template <class F> void guarded(Session& s, F&& f)
    {
        std::string text;
        try {
            f();
            return;
        } catch (const SilentAbort&) {
            return;
        } catch (const std::exception& e) {
            if (!db::isUserError(e))
                self->log("session " + s.d_->clientAddress + ": " + db::logText(e));
            text = db::userText(e, s.arabic());
        } catch (...) {
            self->log("session " + s.d_->clientAddress + ": an exception of unknown type");
            text = db::unknownErrorText(s.arabic());
        }
        try {
            s.messageBox(DialogKind::Error, shortMessage(text), Buttons::Ok, {});
        } catch (const std::exception& e) {
            // The session cannot show a box (it is ending); the log has the error already.
            self->log("session " + s.d_->clientAddress + ": no error box: " + e.what());
        }
    }

    json::array takeOps(Session& s)
    {
        auto& st = *s.d_;
        for (int round = 0; round < 8 && !st.deleteQueue.empty(); ++round)
            st.runDeletes();
        st.flush();
        json::array ops = std::move(st.ops);
        st.ops = json::array();
        return ops;
    }

    // With the session's lock held.
    void end(const std::shared_ptr<Session>& s, const std::string& reason)
    {
        auto& st = *s->d_;
        if (st.ended)
            return;
        st.ended = true;
        {
            std::unique_lock lock(mapMutex);
            sessions.erase(st.sid);
            dropAnonymous(st);
            tombs[st.sid] = Tomb{reason, st.arabic};
            tombOrder.push_back(st.sid);
            while (tombOrder.size() > 10000) {
                tombs.erase(tombOrder.front());
                tombOrder.pop_front();
            }
        }
        CurrentSessionScope scope(s.get());
        try {
            s->teardown();
        } catch (const std::exception& e) {
            self->log(std::string("session end: ") + e.what());
        }
        st.turn.notify_all();
    }

    // After an event: a renewed id or a requested restart.
    void afterEvent(const std::shared_ptr<Session>& s, Reply& reply)
    {
        auto& st = *s->d_;
        if (st.restartRequested) {
            end(s, "ended");
            return;
        }
        if (st.renewRequested) {
            st.renewRequested = false;
            std::string fresh = detail::randomHex(16);
            std::unique_lock lock(mapMutex);
            st.loggedIn = true;
            dropAnonymous(st);
            sessions.erase(st.sid);
            st.sid = fresh;
            sessions[fresh] = s;
            reply.setSessionId = fresh;
        }
    }
};

Application::Application(ApplicationOptions options) : d_(std::make_unique<Impl>())
{
    d_->self = this;
    d_->options = std::move(options);
}

Application::~Application()
{
    endAll();
}

void Application::setSessionFactory(std::function<void(Session&)> factory)
{
    d_->factory = std::move(factory);
}

void Application::setLogger(std::function<void(const std::string&)> logger)
{
    d_->logger = std::move(logger);
}

void Application::log(const std::string& line) const
{
    if (d_->logger)
        d_->logger(line);
    else
        std::cerr << line << std::endl;
}

const ApplicationOptions& Application::options() const
{
    return d_->options;
}

Reply Application::start(const Request& r)
{
    if (!r.sessionId.empty())
        if (auto old = d_->find(r.sessionId)) {
            std::unique_lock lock(old->d_->mutex);
            d_->end(old, "ended");
        }
    std::shared_ptr<Session> s(new Session(*this, r.clientAddress));
    auto& st = *s->d_;
    st.sid = detail::randomHex(16);
    st.token = detail::randomHex(16);
    st.title = d_->options.title;
    st.lastActivity = d_->now();
    std::unique_lock lock(st.mutex);
    {
        std::unique_lock mlock(d_->mapMutex);
        const auto& o = d_->options;
        auto& mine = d_->anonymousByAddress[r.clientAddress];
        if ((o.maxAnonymousSessions && d_->anonymous >= o.maxAnonymousSessions) ||
            (o.maxAnonymousSessionsPerAddress && mine >= o.maxAnonymousSessionsPerAddress)) {
            if (mine == 0)
                d_->anonymousByAddress.erase(r.clientAddress);
            mlock.unlock();
            st.ended = true; // never registered: nothing to end
            Reply busy = failure(503, "busy",
                                 "الخادم مشغول، حاول مرة أخرى بعد قليل. / The server is busy; "
                                 "try again in a moment.");
            busy.headers.emplace_back("Retry-After", std::to_string(o.retryAfterSeconds));
            return busy;
        }
        ++mine;
        ++d_->anonymous;
        st.countedAnonymous = true;
        d_->sessions[st.sid] = s;
    }
    json::array ops;
    {
        CurrentSessionScope scope(s.get());
        if (d_->factory)
            d_->guarded(*s, [&] { d_->factory(*s); });
        ops = d_->takeOps(*s);
    }
    json::object page;
    page["op"] = "page";
    page["lang"] = st.arabic ? "ar" : "en";
    page["rtl"] = st.arabic;
    page["title"] = st.title;
    ops.insert(ops.begin(), std::move(page));
    json::object body;
    body["token"] = st.token;
    body["lang"] = st.arabic ? "ar" : "en";
    body["rtl"] = st.arabic;
    body["ops"] = std::move(ops);
    Reply reply = jsonReply(200, body);
    reply.setSessionId = st.sid;
    d_->afterEvent(s, reply);
    return reply;
}

std::optional<Reply> Application::unknownSession(const Request& r) const
{
    if (d_->find(r.sessionId))
        return std::nullopt;
    return d_->gone(r.sessionId);
}

struct PendingEvent {
    std::shared_ptr<Session> session;
    detail::EventRequest event;
};

void PendingEventDeleter::operator()(PendingEvent* p) const
{
    delete p;
}

std::optional<Reply> Application::eventStep(const Request& r, PendingEventPtr& pending,
                                            bool final)
{
    if (!pending) {
        auto decoded = detail::decodeEventRequest(r.body);
        // seq must be a positive integer: the decoder reads anything else (missing, a string,
        // a float, beyond INT64_MAX) as 0, and no event may skip the order check.
        if (!decoded || decoded->seq <= 0)
            return failure(400, "bad request");
        auto s = d_->find(r.sessionId);
        if (!s)
            return d_->gone(r.sessionId);
        pending.reset(new PendingEvent{std::move(s), std::move(*decoded)});
    }
    auto& s = pending->session;
    auto& st = *s->d_;
    auto& ev = pending->event;
    std::unique_lock lock(st.mutex, std::try_to_lock);
    if (!lock.owns_lock())
        return std::nullopt; // the session runs another request
    if (st.ended)
        return d_->gone(r.sessionId);
    if (!ev.token || *ev.token != st.token)
        return failure(403, "token");
    // Events of a page arrive in order; one that overtook its predecessor waits a moment for
    // it (the page sends one at a time, so a gap that stays is a lost event, not a late one).
    // seq >= 1, so seq - 1 cannot overflow where lastSeq + 1 could.
    if (!final && ev.seq - 1 > st.lastSeq)
        return std::nullopt;
    if (ev.seq <= st.lastSeq) {
        if (ev.seq == st.lastSeq) { // a retry of the last event: the same answer
            Reply rep;
            rep.body = st.lastAnswer;
            return rep;
        }
        return failure(409, "sequence");
    }
    st.lastSeq = ev.seq;
    // Only what the user does keeps a session alive: a timer tick does not, unless it carries
    // values the user edited.
    if (ev.type != "timer" || !ev.changed.empty())
        st.lastActivity = d_->now();

    json::array ops;
    {
        CurrentSessionScope scope(s.get());
        d_->guarded(*s, [&] {
            for (auto& kv : ev.changed) {
                auto it = st.controls.find(std::string(kv.key()));
                if (it != st.controls.end() && it->second->acceptsInput())
                    it->second->applyClientValue(kv.value());
            }
            const std::string& id = ev.id;
            const std::string& type = ev.type;
            const json::object* args = &ev.args;
            if (type == "dialog") {
                auto it = st.dialogs.find(id);
                if (it == st.dialogs.end())
                    return;
                auto cb = std::move(it->second);
                st.dialogs.erase(it);
                int result = mrCancel;
                std::string value;
                if (auto* rv = args->if_contains("result"); rv && rv->is_int64())
                    result = static_cast<int>(rv->get_int64());
                if (auto* vv = args->if_contains("value"); vv && vv->is_string())
                    value = vv->get_string();
                if (cb)
                    cb(result, value);
                return;
            }
            auto it = st.controls.find(id);
            if (it == st.controls.end() || type.empty())
                return; // the control went away while the event travelled
            Control* c = it->second;
            // A disabled or hidden control takes no input (the page may be stale). A form's
            // close and a timer's tick are its own, not the user's input to a control.
            if (type != "close" && type != "timer" && !c->acceptsInput())
                return;
            c->handleEvent(type, *args);
        });
        ops = d_->takeOps(*s);
    }
    json::object body;
    body["seq"] = ev.seq;
    body["ops"] = std::move(ops);
    Reply reply = jsonReply(200, body);
    st.lastAnswer = reply.body;
    d_->afterEvent(s, reply);
    st.turn.notify_all();
    return reply;
}

Reply Application::event(const Request& r)
{
    // The waiting form, for callers on their own thread (the headless driver, tests).
    constexpr auto kGapWait = std::chrono::milliseconds(500);
    PendingEventPtr pending;
    const auto deadline = Clock::now() + kGapWait;
    for (;;) {
        const bool final = Clock::now() >= deadline;
        if (auto rep = eventStep(r, pending, final))
            return std::move(*rep);
        auto& st = *pending->session->d_;
        std::unique_lock lock(st.mutex);
        const bool ready = st.ended || pending->event.seq - 1 <= st.lastSeq;
        if (ready || final) { // the session was busy: let its request finish
            lock.unlock();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            continue;
        }
        st.turn.wait_until(lock, deadline, [&] {
            return st.ended || pending->event.seq - 1 <= st.lastSeq;
        });
    }
}

Reply Application::rows(const Request& r)
{
    for (;;) { // the waiting form: the session may be running an event
        if (auto rep = rowsStep(r))
            return std::move(*rep);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

std::optional<Reply> Application::rowsStep(const Request& r)
{
    auto parsed = bodyObject(r.body);
    if (!parsed)
        return failure(400, "bad request");
    json::object& in = *parsed;
    auto s = d_->find(r.sessionId);
    if (!s)
        return d_->gone(r.sessionId);
    auto& st = *s->d_;
    std::unique_lock lock(st.mutex, std::try_to_lock);
    if (!lock.owns_lock())
        return std::nullopt;
    if (st.ended)
        return d_->gone(r.sessionId);
    auto* tokV = in.if_contains("token");
    if (!tokV || !tokV->is_string() || tokV->get_string() != st.token)
        return failure(403, "token");
    st.lastActivity = d_->now();
    auto intArg = [&](const char* k) {
        auto* v = in.if_contains(k);
        return v && v->is_int64() ? static_cast<int>(v->get_int64()) : 0;
    };
    std::string id;
    if (auto* v = in.if_contains("id"); v && v->is_string())
        id = v->get_string();
    auto it = st.controls.find(id);
    auto* grid = it == st.controls.end() ? nullptr : dynamic_cast<Grid*>(it->second);
    if (!grid)
        return failure(404, "no such grid");
    json::array ops;
    {
        CurrentSessionScope scope(s.get());
        d_->guarded(*s, [&] { ops.push_back(grid->rowsOp(intArg("start"), intArg("count"))); });
        for (auto& op : d_->takeOps(*s))
            ops.push_back(std::move(op));
    }
    json::object body;
    body["ops"] = std::move(ops);
    return jsonReply(200, body);
}

std::variant<Reply, UploadTarget> Application::beginUpload(const Request& r,
                                                         std::string_view controlId,
                                                         std::string_view token)
{
    auto s = d_->find(r.sessionId);
    if (!s)
        return d_->gone(r.sessionId);
    auto& st = *s->d_;
    std::unique_lock lock(st.mutex);
    if (st.ended)
        return d_->gone(r.sessionId);
    if (token != st.token)
        return failure(403, "token");
    auto it = st.controls.find(std::string(controlId));
    auto* up = it == st.controls.end() ? nullptr : dynamic_cast<FileUpload*>(it->second);
    if (!up || !up->acceptsInput())
        return failure(404, "no such upload");
    UploadTarget t;
    t.maxFileBytes = up->maxSize() ? up->maxSize() : d_->options.maxRequestBytes;
    t.multiple = up->multiple();
    // Room for the multipart framing: a few hundred bytes per part in practice.
    constexpr std::uint64_t kFraming = 64 * 1024;
    t.maxBodyBytes = t.multiple ? std::max(t.maxFileBytes, d_->options.maxRequestBytes) + kFraming
                                : t.maxFileBytes + kFraming;
    t.folder = s->tempFolder();
    return t;
}

Reply Application::finishUpload(const Request& r, std::string_view controlId,
                                std::string_view token, std::vector<ReceivedFile> files)
{
    struct Remover { // whatever is not handed over is removed
        std::vector<ReceivedFile>* files;
        ~Remover()
        {
            std::error_code ec;
            for (auto& f : *files)
                if (!f.path.empty())
                    std::filesystem::remove(f.path, ec);
        }
    } remover{&files};
    auto s = d_->find(r.sessionId);
    if (!s)
        return d_->gone(r.sessionId);
    auto& st = *s->d_;
    std::unique_lock lock(st.mutex);
    if (st.ended)
        return d_->gone(r.sessionId);
    if (token != st.token)
        return failure(403, "token");
    st.lastActivity = d_->now();
    auto it = st.controls.find(std::string(controlId));
    auto* up = it == st.controls.end() ? nullptr : dynamic_cast<FileUpload*>(it->second);
    if (!up || !up->acceptsInput())
        return failure(404, "no such upload");
    json::array ops;
    {
        CurrentSessionScope scope(s.get());
        d_->guarded(*s, [&] {
            if (!up->multiple() && files.size() > 1) {
                std::error_code ec;
                for (std::size_t i = 1; i < files.size(); ++i)
                    std::filesystem::remove(files[i].path, ec);
                files.resize(1);
            }
            for (auto& f : files)
                if (up->maxSize() && f.size > up->maxSize()) {
                    s->messageBox(DialogKind::Error,
                                  s->choose("حجم الملف أكبر من المسموح به: ",
                                            "The file is larger than allowed: ") +
                                      FileUpload::cleanName(f.fileName),
                                  Buttons::Ok, {});
                    return;
                }
            std::vector<UploadedFile> handed;
            for (auto& f : files) {
                UploadedFile u;
                u.originalName = FileUpload::cleanName(f.fileName);
                u.sentName = f.fileName;
                u.path = f.path;
                u.size = f.size;
                st.uploads.push_back(f.path); // removed at the session's end if still there
                f.path.clear();
                handed.push_back(std::move(u));
            }
            if (!handed.empty())
                up->onUpload(*up, handed);
        });
        ops = d_->takeOps(*s);
    }
    json::object body;
    body["ops"] = std::move(ops);
    Reply reply = jsonReply(200, body);
    d_->afterEvent(s, reply);
    return reply;
}

Reply Application::upload(const Request& r, std::string_view controlId, std::string_view token,
                          std::vector<UploadPart> parts)
{
    // The in-memory form (the headless driver): the same path as a streamed upload.
    auto begun = beginUpload(r, controlId, token);
    if (auto* refusal = std::get_if<Reply>(&begun))
        return std::move(*refusal);
    auto& target = std::get<UploadTarget>(begun);
    std::vector<ReceivedFile> files;
    std::error_code ec;
    std::filesystem::create_directories(target.folder, ec);
    for (auto& p : parts) {
        ReceivedFile f;
        f.fileName = p.fileName;
        f.path = target.folder / uploadFileName(p.fileName);
        f.size = p.data.size();
        std::ofstream out(f.path, std::ios::binary | std::ios::trunc);
        out.write(p.data.data(), static_cast<std::streamsize>(p.data.size()));
        out.close();
        files.push_back(std::move(f));
        if (!out) {
            for (auto& g : files)
                std::filesystem::remove(g.path, ec);
            return failure(500, "write");
        }
    }
    return finishUpload(r, controlId, token, std::move(files));
}

std::string uploadFileName(std::string_view sentName)
{
    return detail::randomHex(16) + safeExtension(FileUpload::cleanName(sentName));
}

Reply Application::cache(const Request& r, std::string_view name)
{
    auto notFound = [] {
        Reply n;
        n.status = 404;
        n.contentType = "text/plain; charset=utf-8";
        n.body = "Not found";
        return n;
    };
    auto s = d_->find(r.sessionId);
    if (!s)
        return notFound();
    auto& st = *s->d_;
    std::unique_lock lock(st.mutex);
    auto it = st.cache.find(name);
    if (st.ended || it == st.cache.end())
        return notFound();
    auto type = detail::cacheFileType(it->second.downloadName);
    Reply reply;
    reply.file = it->second.path;
    reply.contentType = type.contentType; // octet-stream for anything off the list
    reply.headers.emplace_back(
        "Content-Disposition",
        detail::contentDisposition(!type.inlineAllowed, it->second.downloadName));
    reply.headers.emplace_back("Cache-Control", "private, no-store");
    // A picture or a text shown in the page runs nothing and reaches nothing: a sandbox of its
    // own origin. A PDF keeps the plain policy, since a sandbox stops the browser's viewer.
    if (type.inlineAllowed && type.contentType != "application/pdf")
        reply.headers.emplace_back("Content-Security-Policy",
                                   "sandbox; default-src 'none'; img-src 'self'; "
                                   "style-src 'unsafe-inline'; frame-ancestors 'self'");
    return reply;
}

std::size_t Application::sweep()
{
    std::vector<std::shared_ptr<Session>> all;
    {
        std::shared_lock lock(d_->mapMutex);
        for (auto& [sid, s] : d_->sessions)
            all.push_back(s);
    }
    const auto now = d_->now();
    std::size_t ended = 0;
    for (auto& s : all) {
        std::unique_lock lock(s->d_->mutex, std::try_to_lock);
        if (!lock.owns_lock() || s->d_->ended)
            continue;
        if (now - s->d_->lastActivity >= d_->options.sessionTimeout) {
            d_->end(s, "timeout");
            ++ended;
        }
    }
    return ended;
}

std::size_t Application::sessionCount() const
{
    std::shared_lock lock(d_->mapMutex);
    return d_->sessions.size();
}

std::size_t Application::anonymousSessionCount() const
{
    std::shared_lock lock(d_->mapMutex);
    return d_->anonymous;
}

void Application::removeDeadCaches()
{
    const auto n = detail::removeDeadCacheFolders(d_->options.home / "files" / "Temp");
    if (n)
        log("removed " + std::to_string(n) + " cache folder(s) of ended processes");
}

void Application::endAll()
{
    std::vector<std::shared_ptr<Session>> all;
    {
        std::shared_lock lock(d_->mapMutex);
        for (auto& [sid, s] : d_->sessions)
            all.push_back(s);
    }
    for (auto& s : all) {
        std::unique_lock lock(s->d_->mutex);
        d_->end(s, "ended");
    }
}

} // namespace platform::web
