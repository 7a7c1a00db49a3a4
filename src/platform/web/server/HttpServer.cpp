// The only translation unit with Beast and Asio on the serving side: connections, limits,
// routing, static files, streamed uploads.
//
// A request's headers are read first; the session, the token and the body's limit are
// decided from them, and only then is the body read: small bodies whole (each endpoint has
// its own limit), uploads piece by piece into files. Nothing waits on an I/O thread: an
// event whose predecessor has not arrived, or whose session is busy, is tried again from a
// timer.
#include "platform/web/server/HttpServer.h"

#include "platform/base/Text.h"
#include "platform/web/Application.h"
#include "platform/web/detail/ContentTypes.h"
#include "platform/web/server/Gzip.h"
#include "platform/web/server/Multipart.h"

#include <boost/asio.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>

#include <array>
#include <atomic>
#include <deque>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <mutex>
#include <sstream>
#include <thread>
#include <unistd.h>
#include <unordered_map>
#include <vector>

namespace platform::web::server {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace ssl = asio::ssl;
using tcp = asio::ip::tcp;
using Clock = std::chrono::steady_clock;

namespace {

// Replies shorter than this many bytes are sent as they are, because gzip would gain little on
// them; the check in respond also needs a compressible type and a client that accepts gzip.
constexpr std::size_t kGzipMin = 1024;
// Request line plus headers may take at most 16 KB; a larger head makes the header parser fail
// with header_limit, which failRead answers with 431.
constexpr std::uint32_t kHeaderLimit = 16 * 1024;
// Body limits per endpoint; uploads take theirs from the control that asked for the file.
constexpr std::uint64_t kEventBody = 1 << 20; // edited memo texts travel in `changed`
// Limit for a POST body to any other endpoint, such as /api/start or an unknown /api/ path; a
// larger declared Content-Length gets a 413 before anything is read.
constexpr std::uint64_t kSmallBody = 16 * 1024;
// Applies only while the echo option is on; with it off, /api/echo falls back to the small limit.
constexpr std::uint64_t kEchoBody = 1 << 20;
// After answering before a body was read, so much of it is still read (for a while) so that
// the client sees the answer rather than a reset in mid-send.
constexpr std::size_t kMaxDrain = 1 << 20;
// How long an event may wait for its predecessor: once this much time has passed since the body
// was read, eventStep is called with final set to true.
constexpr auto kGapWait = std::chrono::milliseconds(500);
// An upload body is read straight from the socket in pieces this large (Beast's own reads
// stop at 64 KB): fewer wake-ups and strand hand-offs per megabyte.
constexpr std::size_t kUploadRead = 1 << 20;
// Size of chunk_, the buffer each put() of the upload parser fills with decoded body bytes before
// they go to the multipart reader.
constexpr std::size_t kUploadChunk = 1 << 20;

// Sent with every reply that is not a file; only file replies get the looser policy, which only
// limits framing (see common).
const char* const kContentSecurityPolicy =
    "default-src 'self'; script-src 'self'; style-src 'self'; img-src 'self' data: blob:; "
    "connect-src 'self'; frame-src 'self'; object-src 'none'; base-uri 'none'; "
    "form-action 'self'; frame-ancestors 'self'";

// Finds the value of one cookie in a Cookie header. Separators and spaces before each item are
// skipped, and the name must be followed by '='. Example: for "a=1; qm_sid=xyz" the first item
// "a=1" does not match, the second yields "xyz"; a cookie named "qm_sidx" is not taken for
// "qm_sid". Returns an empty string when the cookie is absent.
std::string cookieValue(std::string_view header, std::string_view name)
{
    std::size_t pos = 0;
    while (pos < header.size()) {
        while (pos < header.size() && (header[pos] == ' ' || header[pos] == ';'))
            ++pos;
        auto end = header.find(';', pos);
        auto item = header.substr(pos, end == std::string_view::npos ? header.npos : end - pos);
        if (item.size() > name.size() && item.substr(0, name.size()) == name &&
            item[name.size()] == '=')
            return std::string(item.substr(name.size() + 1));
        if (end == std::string_view::npos)
            break;
        pos = end + 1;
    }
    return {};
}

// Same item scan as cookieValue, but over the query part after the first '?', with '&' as
// separator. Values are returned raw, without percent-decoding; no '?' or no match gives an empty
// string.
std::string queryParam(std::string_view target, std::string_view name)
{
    auto q = target.find('?');
    if (q == std::string_view::npos)
        return {};
    auto query = target.substr(q + 1);
    std::size_t pos = 0;
    while (pos <= query.size()) {
        auto end = query.find('&', pos);
        auto item = query.substr(pos, end == std::string_view::npos ? query.npos : end - pos);
        if (item.size() > name.size() && item.substr(0, name.size()) == name &&
            item[name.size()] == '=')
            return std::string(item.substr(name.size() + 1));
        if (end == std::string_view::npos)
            break;
        pos = end + 1;
    }
    return {};
}

// Types worth compressing, matched by prefix so that parameters such as "; charset=utf-8" do not
// matter.
bool compressible(std::string_view type)
{
    return type.starts_with("application/json") || type.starts_with("text/") ||
           type.starts_with("image/svg") || type.starts_with("application/xml");
}

// Reads the whole file into memory; false only when the file cannot be opened.
bool readFile(const std::filesystem::path& p, std::string& out)
{
    std::ifstream in(p, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream ss;
    ss << in.rdbuf();
    out = ss.str();
    return true;
}

// Strips spaces and tabs only, from both ends.
std::string_view trim(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

using platform::iequals;

// Builds the small JSON error body used for every refusal in this file; the reason is inserted as
// it is, and every caller here passes a fixed word.
Reply jsonFailure(int status, std::string_view reason)
{
    Reply r;
    r.status = status;
    r.contentType = "application/json";
    r.body = std::string(R"({"reason":")") + std::string(reason) + "\"}";
    return r;
}

} // namespace

// Whether an Accept-Encoding value lets us send gzip: "gzip" (or "x-gzip") with a q-value
// above 0, or "*" above 0 when gzip is not named.
bool acceptsGzip(std::string_view header)
{
    // named records whether any gzip entry asked for it (a later "gzip;q=0" does not undo an
    // earlier "gzip"); star records the last "*" entry. Examples: "gzip;q=0, *" gives false
    // because gzip is named with q 0; "br, *;q=0.5" gives true through the star; "gzip;q=abc"
    // gives false since a bad q becomes 0.
    std::optional<bool> named, star;
    std::size_t pos = 0;
    while (pos <= header.size()) {
        auto end = header.find(',', pos);
        auto item = header.substr(pos, end == std::string_view::npos ? header.npos : end - pos);
        auto semi = item.find(';');
        auto coding = trim(item.substr(0, semi));
        double q = 1.0;
        if (semi != std::string_view::npos) {
            auto params = item.substr(semi + 1);
            std::size_t p = 0;
            while (p <= params.size()) {
                auto e = params.find(';', p);
                auto param =
                    trim(params.substr(p, e == std::string_view::npos ? params.npos : e - p));
                // Only a parameter of the form q=... or Q=... is read; other parameters leave q at
                // its default of 1.
                if (param.size() > 2 && (param[0] == 'q' || param[0] == 'Q') && param[1] == '=') {
                    std::string v(trim(param.substr(2)));
                    char* stop = nullptr;
                    q = std::strtod(v.c_str(), &stop);
                    // Accepted only when strtod consumed the whole value and the result lies in
                    // [0, 1]; "0.8x", "2" or an empty value all count as 0. The negated form also
                    // rejects NaN.
                    if (stop == v.c_str() || *stop || !(q >= 0 && q <= 1))
                        q = 0; // a malformed q-value does not ask for anything
                }
                if (e == std::string_view::npos)
                    break;
                p = e + 1;
            }
        }
        if (iequals(coding, "gzip") || iequals(coding, "x-gzip"))
            named = named.value_or(false) || q > 0;
        else if (coding == "*")
            star = q > 0;
        if (end == std::string_view::npos)
            break;
        pos = end + 1;
    }
    // A named gzip entry decides on its own; "*" counts only when gzip was never named, and an
    // empty header gives false.
    return named ? *named : star.value_or(false);
}

// The host part of a Host header ("Example.org:8093" -> "example.org", "[::1]:80" -> "::1").
std::string hostName(std::string_view host)
{
    host = trim(host);
    std::string_view name = host;
    // A bracketed IPv6 literal keeps what lies between the brackets; with no closing bracket, the
    // whole text is kept.
    if (!host.empty() && host.front() == '[') {
        auto close = host.find(']');
        name = close == std::string_view::npos ? host : host.substr(1, close - 1);
    } else if (auto colon = host.rfind(':'); colon != std::string_view::npos) {
        // Otherwise everything after the last colon is taken as the port and dropped.
        name = host.substr(0, colon);
    }
    std::string out(name);
    for (auto& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Shared state of the server: the io_context and its threads, the acceptor, the connection and
// upload counters, and the hooks back into Application. Members are destroyed in reverse order, so
// the mutexes and counters declared above ioc are still there when ioc is destroyed and the
// connections it held run their destructors.
struct HttpServer::Impl {
    Application& app;
    HttpServerOptions options;
    // Open connections, in total and per peer address (before the io_context: connections
    // that it still holds release their slot when it goes).
    std::mutex countMutex;
    // Total of open connections, guarded by countMutex; it is checked against maxConnections in
    // takeSlot.
    std::size_t open = 0;
    // Open connections per client address. An entry is removed as soon as its count reaches zero,
    // so the map only grows with addresses that are connected right now.
    std::unordered_map<std::string, std::size_t> openByAddress;
    // Counters for stats(), written without the lock: connections turned away at a cap, and failed
    // accepts.
    std::atomic<std::size_t> refused{0}, acceptFailures{0};
    asio::io_context ioc;
    tcp::acceptor acceptor{ioc};
    asio::steady_timer sweepTimer{ioc};
    asio::steady_timer acceptBackoff{ioc};
    // Current wait after a resource failure on accept; 0 when the last accept went well.
    std::chrono::milliseconds backoff{0};
    std::unique_ptr<asio::signal_set> signals;
    std::vector<std::thread> threads;
    std::atomic<bool> stopping{false};
    std::filesystem::path webRoot;
    std::unique_ptr<ssl::context> tls;
    std::vector<std::string> hosts; // lower case
    // Upload bodies being read; the waiting ones read nothing, so their clients are held by
    // TCP back-pressure and hold no thread. Before the io_context: connections it destroys
    // may still give back a slot.
    std::mutex uploadMutex;
    // Slots now in use by uploads whose bodies are being read; waiters in uploadWaiters hold none.
    // A slot handed on by releaseUploadSlot keeps the count unchanged.
    std::size_t uploadsReading = 0;
    std::deque<std::function<void()>> uploadWaiters;

    Impl(Application& a, HttpServerOptions o) : app(a), options(std::move(o)) {}
    // Swapping the waiters out under the lock and letting them go at the end of this body drops
    // their Connection references while ioc still exists. Connection destructors that then call
    // releaseUploadSlot can take uploadMutex, because the lock is no longer held.
    ~Impl()
    {
        // The waiting connections go while the io_context that made them is still there.
        std::deque<std::function<void()>> waiters;
        {
            std::lock_guard lock(uploadMutex);
            waiters.swap(uploadWaiters);
        }
    }

    // True: read now. Otherwise `resume` is called (from any thread) once a slot is passed on.
    bool takeUploadSlot(std::function<void()> resume)
    {
        std::lock_guard lock(uploadMutex);
        // A maxConcurrentUploads of 0 means no cap. Otherwise the caller is queued and must not
        // read its body until resume runs.
        if (options.maxConcurrentUploads == 0 || uploadsReading < options.maxConcurrentUploads) {
            ++uploadsReading;
            return true;
        }
        uploadWaiters.push_back(std::move(resume));
        return false;
    }
    void releaseUploadSlot()
    {
        std::function<void()> next;
        {
            std::lock_guard lock(uploadMutex);
            // During shutdown, waiters are not resumed, and the slot is given back instead.
            if (!stopping && !uploadWaiters.empty()) {
                next = std::move(uploadWaiters.front()); // the slot passes on as it is
                uploadWaiters.pop_front();
            } else {
                --uploadsReading;
            }
        }
        // Called outside the lock, because resume posts work that can reach this mutex again.
        if (next)
            next();
    }

    void accept();
    void onAccept(beast::error_code ec, tcp::socket socket);
    void refuse(tcp::socket socket);
    bool takeSlot(const std::string& address);
    void releaseSlot(const std::string& address);

    // Runs app.sweep every sweepIntervalMs on the io_context, re-arming itself after each run. The
    // chain ends when the timer is cancelled by stop or when stopping is set.
    void scheduleSweep()
    {
        sweepTimer.expires_after(std::chrono::milliseconds(options.sweepIntervalMs));
        sweepTimer.async_wait([this](beast::error_code ec) {
            if (ec || stopping)
                return;
            app.sweep();
            scheduleSweep();
        });
    }

    bool hostAllowed(std::string_view host) const
    {
        // With no hosts configured, every Host header is accepted. Otherwise the name without
        // port, in lower case, must be one of them.
        if (hosts.empty())
            return true;
        const auto name = hostName(host);
        return std::find(hosts.begin(), hosts.end(), name) != hosts.end();
    }

    // The client's address: the peer's, or for the trusted proxy the last address it added.
    std::string clientAddress(const std::string& peer, std::string_view forwarded) const
    {
        // Forwarded-For is used only when the connection comes from the configured trusted proxy
        // and the header is present. Example: "A, B" from the proxy gives B, the entry the proxy
        // itself appended; a last entry that is not a valid address falls back to the proxy's own
        // address.
        if (options.trustedProxy.empty() || peer != options.trustedProxy || forwarded.empty())
            return peer;
        auto comma = forwarded.rfind(',');
        auto last = trim(comma == std::string_view::npos ? forwarded : forwarded.substr(comma + 1));
        beast::error_code ec;
        auto addr = asio::ip::make_address(std::string(last), ec);
        return ec ? peer : addr.to_string();
    }

    Reply staticFile(std::string_view path);
    // The answer of a request whose body (if any) has been read, except events and uploads.
    Reply route(http::verb method, std::string_view target, Request& ar);
};

namespace {

// What a response needs to know of its request.
struct RequestMeta {
    // HTTP version of the request, echoed in the response's status line.
    unsigned version = 11;
    bool keepAlive = false;
    bool head = false;
    bool gzip = false;
    // Set for paths under /api/; their responses get Cache-Control: no-store.
    bool api = false;
};

// One connection, over plain TCP or TLS.
template <class Stream> class Connection
    : public std::enable_shared_from_this<Connection<Stream>> {
public:
    // Anything other than a plain tcp_stream is the TLS stream, which also decides the Secure flag
    // on the session cookie.
    static constexpr bool kTls = !std::is_same_v<Stream, beast::tcp_stream>;

    template <class... A>
    Connection(HttpServer::Impl& server, std::string peer, A&&... streamArgs)
        : stream_(std::forward<A>(streamArgs)...), server_(server), peer_(std::move(peer)),
          retry_(stream_.get_executor())
    {
    }
    // Runs when the last handler holding the connection is gone. It gives back an upload slot
    // still held and the connection's place in the open-connection counts taken in onAccept.
    ~Connection()
    {
        if (holdsUploadSlot_)
            server_.releaseUploadSlot();
        server_.releaseSlot(peer_);
    }

    void run()
    {
        if constexpr (kTls) {
            // The handshake must finish within requestTimeout. If it fails, no further operation
            // is started, so the last reference drops and the destructor frees the slot.
            lowest().expires_after(server_.options.requestTimeout);
            stream_.async_handshake(ssl::stream_base::server,
                                    [self = this->shared_from_this()](beast::error_code ec) {
                                        if (!ec)
                                            self->readHeader();
                                    });
        } else {
            readHeader();
        }
    }

private:
    beast::tcp_stream& lowest() { return beast::get_lowest_layer(stream_); }

    void readHeader()
    {
        // A fresh parser is made for every request on the keep-alive connection, because a Beast
        // parser handles a single message.
        headerParser_.emplace();
        headerParser_->header_limit(kHeaderLimit);
        // The limit belongs to the endpoint, which is known only after the headers: none here,
        // or a large Content-Length would be refused while the headers are parsed.
        headerParser_->body_limit(boost::none);
        // Between requests, a connection may stay idle only for idleTimeout; the timeout error
        // then ends it quietly through quietEnd.
        lowest().expires_after(server_.options.idleTimeout);
        http::async_read_header(stream_, buffer_, *headerParser_,
                                [self = this->shared_from_this()](beast::error_code ec,
                                                                  std::size_t) {
                                    self->onHeader(ec);
                                });
    }

    // Errors that mean the client went away, stopped or timed out; there is nobody to answer, so
    // the connection is only closed.
    static bool quietEnd(beast::error_code ec)
    {
        return ec == http::error::end_of_stream || ec == beast::error::timeout ||
               ec == asio::error::operation_aborted || ec == asio::error::connection_reset ||
               ec == asio::error::eof || ec == asio::error::broken_pipe ||
               ec == http::error::partial_message || ec == ssl::error::stream_truncated;
    }

    // A request that cannot be read further: answered (when it can be) and the connection ends.
    void failRead(beast::error_code ec)
    {
        if (quietEnd(ec)) {
            close();
            return;
        }
        if (ec == http::error::body_limit) {
            answerAndClose(jsonFailure(413, "too large"));
            return;
        }
        if (ec == http::error::header_limit) {
            answerAndClose(jsonFailure(431, "headers too large"));
            return;
        }
        answerAndClose(jsonFailure(400, "bad request")); // a malformed request
    }

    // Decides everything a request needs from its headers alone: the reply's metadata, whether the
    // transfer coding and host are acceptable, the client address, the session, and which body
    // path follows. The three paths are the upload path, a refusal sent before any body byte is
    // read, or a whole-body read with a per-endpoint limit.
    void onHeader(beast::error_code ec)
    {
        if (ec) {
            failRead(ec);
            return;
        }
        auto& req = headerParser_->get();
        meta_ = RequestMeta{};
        meta_.version = req.version();
        meta_.keepAlive = req.keep_alive();
        meta_.head = req.method() == http::verb::head;
        meta_.gzip = acceptsGzip(req[http::field::accept_encoding]);
        method_ = req.method();
        // target_ keeps the query string for queryParam; path_ is the part before the first '?',
        // used for routing.
        target_ = std::string(req.target());
        path_ = target_.substr(0, target_.find('?'));
        meta_.api = path_.starts_with("/api/");
        contentType_ = std::string(req[http::field::content_type]);

        // Only chunked transfer coding: any other would leave the body's end to guesswork.
        if (auto te = req.find(http::field::transfer_encoding); te != req.end())
            if (!iequals(trim(te->value()), "chunked")) {
                answerAndClose(jsonFailure(400, "transfer encoding"));
                return;
            }
        // HTTP/1.1 requires a Host header; HTTP/1.0 requests may omit it, and then an empty name
        // is checked against the configured hosts.
        if (req.version() >= 11 && req.find(http::field::host) == req.end()) {
            answerAndClose(jsonFailure(400, "host"));
            return;
        }
        if (!server_.hostAllowed(req[http::field::host])) {
            answerAndClose(jsonFailure(400, "host"));
            return;
        }
        ar_ = Request{};
        ar_.clientAddress = server_.clientAddress(peer_, req["X-Forwarded-For"]);
        ar_.sessionId = cookieValue(req[http::field::cookie], "qm_sid");

        const bool post = method_ == http::verb::post;
        const auto length = headerParser_->content_length();
        // A chunked body counts even without a Content-Length; its size is then limited only by
        // body_limit while reading.
        const bool hasBody = (length && *length > 0) || headerParser_->chunked();

        if (post && path_.starts_with("/api/upload/")) {
            beginUpload(length);
            return;
        }
        // Limits by endpoint: 1 MB for /api/event, 1 MB for /api/echo with the echo option on, 16
        // KB for other POSTs, and 0 for other methods.
        std::uint64_t limit = kSmallBody;
        if (post && path_ == "/api/event")
            limit = kEventBody;
        else if (post && path_ == "/api/echo" && server_.options.echo)
            limit = kEchoBody;
        else if (!post)
            limit = 0; // GET, HEAD and the rest carry no body here
        // Example: a GET with "Content-Length: 5" is refused here with 400, before its body is
        // read.
        if (hasBody && limit == 0) {
            answerAndClose(jsonFailure(400, "unexpected body"));
            return;
        }
        // A declared length over the limit is refused up front; a chunked body that grows past it
        // fails later with body_limit and gets a 413 through failRead.
        if (length && *length > limit) {
            answerAndClose(jsonFailure(413, "too large"));
            return;
        }
        // No body is read for a session that does not exist.
        if (post && (path_ == "/api/event" || path_ == "/api/rows") && hasBody)
            if (auto gone = server_.app.unknownSession(ar_)) {
                answerAndClose(std::move(*gone));
                return;
            }
        // The body parser is built from the header parser, so it continues after the headers
        // already parsed, and buffer_ still holds any body bytes read along with them.
        bodyParser_.emplace(std::move(*headerParser_));
        headerParser_.reset();
        bodyParser_->body_limit(limit);
        lowest().expires_after(server_.options.requestTimeout);
        http::async_read(stream_, buffer_, *bodyParser_,
                         [self = this->shared_from_this()](beast::error_code ec, std::size_t) {
                             self->onBody(ec);
                         });
    }

    // Entered once the whole body has arrived within requestTimeout. Events and rows take the
    // retrying path, and every other request is routed once and answered.
    void onBody(beast::error_code ec)
    {
        if (ec) {
            failRead(ec);
            return;
        }
        ar_.body = std::move(bodyParser_->get().body());
        bodyParser_.reset();
        lowest().expires_never(); // application code may take its time
        if (method_ == http::verb::post && (path_ == "/api/event" || path_ == "/api/rows")) {
            pending_.reset();
            eventStarted_ = Clock::now();
            retryDelay_ = std::chrono::milliseconds(1);
            tryEvent();
            return;
        }
        Reply rep;
        try {
            // route may throw; the client then gets a plain 500, and only the exception text goes
            // to the log.
            rep = server_.route(method_, target_, ar_);
        } catch (const std::exception& e) {
            server_.app.log(std::string("http: ") + e.what());
            rep = Reply{};
            rep.status = 500;
            rep.contentType = "text/plain; charset=utf-8";
            rep.body = "Internal error";
        }
        // The connection stays open only when the request allowed keep-alive; afterWrite then
        // starts reading the next request.
        respond(std::move(rep), !meta_.keepAlive);
    }

    // An event (or a grid's rows) runs when its turn comes: until then a timer tries again, so
    // no thread waits for a missing predecessor or for its session's other request.
    void tryEvent()
    {
        std::optional<Reply> rep;
        try {
            // final becomes true 500 ms after the body was read. It is passed to eventStep, and
            // rowsStep does not receive it.
            const bool final = Clock::now() - eventStarted_ >= kGapWait;
            rep = path_ == "/api/rows" ? server_.app.rowsStep(ar_)
                                       : server_.app.eventStep(ar_, pending_, final);
        } catch (const std::exception& e) {
            server_.app.log(std::string("http: ") + e.what());
            rep = jsonFailure(500, "internal");
        }
        // An empty result means "not yet": the step could not run now and will be called again
        // with the same pending_ state.
        if (rep) {
            pending_.reset();
            respond(std::move(*rep), !meta_.keepAlive);
            return;
        }
        retry_.expires_after(retryDelay_);
        // The retry delay doubles per attempt from 1 ms and is capped at 20 ms: 1, 2, 4, 8, 16,
        // 20, 20 and so on.
        retryDelay_ = std::min(retryDelay_ * 2, std::chrono::milliseconds(20));
        retry_.async_wait([self = this->shared_from_this()](beast::error_code ec) {
            // Retries stop when the server is stopping or the timer is cancelled; the connection
            // is then released without an answer.
            if (!ec && !self->server_.stopping)
                self->tryEvent();
        });
    }

    // --- uploads -----------------------------------------------------------------------------

    // Writes the file parts as they arrive, under random names; removes them unless handed on.
    class UploadSink : public MultipartReader::Sink {
    public:
        explicit UploadSink(UploadTarget t) : target_(std::move(t)) {}
        ~UploadSink() override
        {
            closeFile();
            std::error_code ec;
            for (auto& f : files_)
                std::filesystem::remove(f.path, ec);
        }
        // Called for each file part. With multiple files not allowed, every part after the first
        // is read and discarded, so the request still succeeds with the first file.
        bool begin(const std::string& name) override
        {
            skipping_ = !target_.multiple && !files_.empty();
            if (skipping_)
                return true; // one file only: the rest is read and dropped
            std::error_code ec;
            std::filesystem::create_directories(target_.folder, ec);
            ReceivedFile f;
            f.fileName = name;
            f.path = target_.folder / uploadFileName(name);
            // O_EXCL makes the open fail rather than reuse an existing file, and 0600 leaves the
            // file readable by the server's user only. A failed open stops the parse, and
            // parseUpload answers with 500.
            fd_ = ::open(f.path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
            if (fd_ < 0) {
                failed_ = true;
                return false;
            }
            files_.push_back(std::move(f));
            return true;
        }
        bool data(const char* p, std::size_t n) override
        {
            if (skipping_)
                return true;
            auto& f = files_.back();
            // The per-file cap is checked before anything is written, so a file never exceeds
            // maxFileBytes on disk. Going over makes parseUpload answer 413.
            if (f.size + n > target_.maxFileBytes) {
                tooLarge_ = true;
                return false;
            }
            // write may store fewer bytes than asked for or be interrupted; the loop continues
            // until all n bytes are stored, and the file size counts only bytes actually written.
            while (n > 0) {
                ssize_t w = ::write(fd_, p, n);
                if (w < 0) {
                    if (errno == EINTR)
                        continue;
                    failed_ = true;
                    return false;
                }
                p += w;
                n -= static_cast<std::size_t>(w);
                f.size += static_cast<std::uint64_t>(w);
            }
            return true;
        }
        bool end() override
        {
            if (skipping_)
                return true;
            // A failing close can mean the data did not reach the disk, so it counts as a write
            // failure (500).
            if (::close(fd_) != 0) {
                fd_ = -1;
                failed_ = true;
                return false;
            }
            fd_ = -1;
            return true;
        }
        // Hands the finished files to the caller; the destructor removes only what the vector
        // still holds afterwards.
        std::vector<ReceivedFile> take() { return std::move(files_); }
        bool tooLarge() const { return tooLarge_; }
        bool failed() const { return failed_; }

    private:
        void closeFile()
        {
            if (fd_ >= 0)
                ::close(fd_);
            fd_ = -1;
        }
        UploadTarget target_;
        std::vector<ReceivedFile> files_;
        int fd_ = -1;
        bool skipping_ = false, tooLarge_ = false, failed_ = false;
    };

    // Upload path: the application checks the request before any body byte is read and either
    // refuses it or names the folder and limits. The body is then read once an upload slot is
    // free.
    void beginUpload(const boost::optional<std::uint64_t>& length)
    {
        // Skips the 12 characters of "/api/upload/"; the rest of the path is the upload id.
        uploadId_ = path_.substr(12);
        uploadToken_ = queryParam(target_, "token");
        std::variant<Reply, UploadTarget> begun;
        try {
            begun = server_.app.beginUpload(ar_, uploadId_, uploadToken_);
        } catch (const std::exception& e) {
            server_.app.log(std::string("http: ") + e.what());
            begun = jsonFailure(500, "internal");
        }
        if (auto* refusal = std::get_if<Reply>(&begun)) {
            answerAndClose(std::move(*refusal)); // not a byte of the body read
            return;
        }
        auto& target = std::get<UploadTarget>(begun);
        // A declared length over the target's maxBodyBytes is refused at once; a chunked body is
        // held to the same cap by body_limit.
        if (length && *length > target.maxBodyBytes) {
            answerAndClose(jsonFailure(413, "too large"));
            return;
        }
        auto boundary = multipartBoundary(contentType_);
        if (boundary.empty()) {
            answerAndClose(jsonFailure(400, "bad request"));
            return;
        }
        uploadParser_.emplace(std::move(*headerParser_));
        headerParser_.reset();
        uploadParser_->body_limit(target.maxBodyBytes);
        sink_ = std::make_unique<UploadSink>(target);
        reader_ = std::make_unique<MultipartReader>(boundary, *sink_);
        // No timeout while the connection waits in the queue. Once reading starts, every read sets
        // requestTimeout again.
        lowest().expires_never(); // no operation runs while it waits for a slot
        auto self = this->shared_from_this();
        // resume may run on another connection's thread, so it posts the start onto this
        // connection's own executor. The lambda holds self, so the connection stays alive while it
        // is queued.
        if (server_.takeUploadSlot([self] {
                asio::post(self->stream_.get_executor(), [self] { self->startUploadBody(); });
            }))
            startUploadBody();
    }

    void startUploadBody()
    {
        // From here on this connection owns a slot, released by endUpload or the destructor.
        holdsUploadSlot_ = true;
        chunk_.resize(kUploadChunk);
        // Eager mode makes each put() hand over body bytes as soon as they are parsed, not only
        // once the whole message is in.
        uploadParser_->eager(true);
        uploadStarted_ = Clock::now(); // the wait for a slot is not the client's slowness
        uploadBytes_ = 0;
        parseUpload();
    }

    // Hands what has been read to the parser (and the parts to their files), then reads on.
    void parseUpload()
    {
        for (;;) {
            if (uploadParser_->is_done()) {
                finishUploadBody();
                return;
            }
            if (buffer_.size() == 0)
                break;
            auto& body = uploadParser_->get().body();
            body.data = chunk_.data();
            body.size = chunk_.size();
            body.more = true;
            beast::error_code ec;
            const std::size_t used = uploadParser_->put(buffer_.data(), ec);
            buffer_.consume(used);
            if (ec == http::error::need_buffer || ec == http::error::need_more)
                ec = {};
            if (ec) {
                endUpload();
                failRead(ec);
                return;
            }
            // body.size is what is left of chunk_ after put, so the difference is the number of
            // decoded bytes. Example: a 1 MB chunk_ with 300 KB left means 724 KB were decoded.
            const std::size_t got = chunk_.size() - body.size;
            uploadBytes_ += got;
            if (got && !reader_->feed(std::string_view(chunk_.data(), got))) {
                // The sink's state tells why the reader stopped: a file over its cap gives 413, a
                // disk write failure 500, and anything else is a malformed multipart body (400).
                const int status = sink_->tooLarge() ? 413 : sink_->failed() ? 500 : 400;
                endUpload();
                answerAndClose(jsonFailure(status, status == 413 ? "too large"
                                                   : status == 500 ? "write"
                                                                   : "bad request"));
                return;
            }
            if (!used && !got)
                break; // what is left is an incomplete chunk header
        }
        // A body that trickles in is ended once its average rate stays below the floor.
        const auto elapsed = Clock::now() - uploadStarted_;
        const auto secs = std::chrono::duration<double>(elapsed).count();
        // Rate check only after requestTimeout has passed. Example: with a 30 s timeout and a
        // floor of 1000 bytes/s, an upload at 40 s with only 20000 bytes (below 40000) is ended
        // with 408.
        if (elapsed > server_.options.requestTimeout &&
            static_cast<double>(uploadBytes_) < secs * server_.options.minUploadRate) {
            endUpload();
            answerAndClose(jsonFailure(408, "too slow"));
            return;
        }
        lowest().expires_after(server_.options.requestTimeout);
        // Reads straight into buffer_ in pieces of up to 1 MB, then parseUpload runs again.
        stream_.async_read_some(buffer_.prepare(kUploadRead),
                                [self = this->shared_from_this()](beast::error_code ec,
                                                                  std::size_t n) {
                                    self->onUploadRead(ec, n);
                                });
    }

    void onUploadRead(beast::error_code ec, std::size_t n)
    {
        // End of stream in the middle of the body is reported as a partial message, which quietEnd
        // treats as the client going away.
        if (ec == asio::error::eof)
            ec = http::error::partial_message;
        if (ec) {
            endUpload();
            failRead(ec);
            return;
        }
        buffer_.commit(n);
        parseUpload();
    }

    // Frees all upload state; the order matters. reader_ was built on *sink_, so it goes first.
    // Destroying the sink removes files not taken. The slot is released at most once, because the
    // flag is cleared first.
    void endUpload()
    {
        reader_.reset();
        sink_.reset(); // removes files not handed on
        uploadParser_.reset();
        // Idle keep-alive connections keep no upload-sized buffers.
        std::vector<char>().swap(chunk_);
        buffer_.shrink_to_fit();
        if (holdsUploadSlot_) {
            holdsUploadSlot_ = false;
            server_.releaseUploadSlot();
        }
    }

    void finishUploadBody()
    {
        // finish fails when the closing boundary never came, for example when the body ended in
        // the middle of a part.
        if (!reader_->finish()) {
            endUpload();
            answerAndClose(jsonFailure(400, "bad request"));
            return;
        }
        lowest().expires_never();
        // The files are taken before endUpload, or the sink's destructor would delete them.
        auto files = sink_->take();
        endUpload();
        Reply rep;
        try {
            rep = server_.app.finishUpload(ar_, uploadId_, uploadToken_, std::move(files));
        } catch (const std::exception& e) {
            server_.app.log(std::string("http: ") + e.what());
            rep = jsonFailure(500, "internal");
        }
        respond(std::move(rep), !meta_.keepAlive);
    }

    // --- answers -----------------------------------------------------------------------------

    // Answers before the request's body was read (or after it failed): the connection ends.
    void answerAndClose(Reply rep)
    {
        // With draining_ set, afterWrite does not close at once but first reads and drops what the
        // client is still sending (see drain).
        draining_ = true;
        respond(std::move(rep), true);
    }

    // Headers shared by string and file replies. The reply's own headers are set after the fixed
    // ones and replace any of them with the same name.
    template <class Res> void common(Res& res, const Reply& rep)
    {
        res.set(http::field::server, "Quarrimel");
        res.set(http::field::content_type, rep.contentType);
        res.set("X-Content-Type-Options", "nosniff");
        res.set("Referrer-Policy", "same-origin");
        res.set("X-Frame-Options", "SAMEORIGIN");
        // Files made for the session (PDF previews among them) only keep others from framing
        // them; everything else is the renderer's page and its data.
        res.set("Content-Security-Policy",
                rep.file.empty() ? kContentSecurityPolicy : "frame-ancestors 'self'");
        if (meta_.api)
            res.set(http::field::cache_control, "no-store");
        for (auto& [k, v] : rep.headers)
            res.set(k, v);
        // Session cookie for the page's own requests only: no script access, not sent on
        // cross-site requests, and marked Secure when served over TLS.
        if (!rep.setSessionId.empty())
            res.set(http::field::set_cookie, "qm_sid=" + rep.setSessionId +
                                                 "; Path=/; HttpOnly; SameSite=Strict" +
                                                 (kTls ? "; Secure" : ""));
    }

    void respond(Reply rep, bool close)
    {
        // File replies are streamed from disk with status 200. If the file cannot be opened, the
        // reply becomes a plain 404, and the file's headers are dropped with it.
        if (!rep.file.empty()) {
            http::file_body::value_type body;
            beast::error_code ec;
            body.open(rep.file.c_str(), beast::file_mode::scan, ec);
            if (!ec) {
                auto res = std::make_shared<http::response<http::file_body>>(http::status::ok,
                                                                              meta_.version);
                common(*res, rep);
                const auto size = body.size();
                // For HEAD the body is left empty, but Content-Length still reports the size a GET
                // would get.
                if (!meta_.head)
                    res->body() = std::move(body);
                res->content_length(size);
                res->keep_alive(!close);
                write(res, close);
                return;
            }
            rep.status = 404;
            rep.contentType = "text/plain; charset=utf-8";
            rep.body = "Not found";
            rep.headers.clear();
            rep.file.clear();
        }
        auto res = std::make_shared<http::response<http::string_body>>(
            static_cast<http::status>(rep.status), meta_.version);
        common(*res, rep);
        // Only string bodies are compressed. Example: a 5000-byte JSON reply to a client that sent
        // "Accept-Encoding: gzip" is sent gzipped with Vary; an 800-byte one is sent as it is.
        if (rep.body.size() >= kGzipMin && compressible(rep.contentType) && meta_.gzip) {
            rep.body = gzip(rep.body);
            res->set(http::field::content_encoding, "gzip");
            res->set(http::field::vary, "Accept-Encoding");
        }
        const auto size = rep.body.size();
        if (!meta_.head)
            res->body() = std::move(rep.body);
        res->content_length(size);
        res->keep_alive(!close);
        write(res, close);
    }

    // The write timeout is requestTimeout plus one second per minUploadRate bytes of payload.
    // Example: 10 MB at a floor of 100000 bytes/s allows about 104 more seconds. The rate is held
    // to at least 1 so the division cannot be by zero.
    template <class Res> void write(std::shared_ptr<Res> res, bool close)
    {
        // Time for the answer grows with its size (a large download on a slow line), at the
        // same floor as an upload's rate; a client that stops reading is dropped.
        const auto bytes = res->payload_size().value_or(0);
        const auto rate = std::max<std::uint64_t>(server_.options.minUploadRate, 1);
        lowest().expires_after(server_.options.requestTimeout +
                               std::chrono::seconds(bytes / rate));
        // The handler captures res so the response lives until the write finishes.
        http::async_write(stream_, *res,
                          [self = this->shared_from_this(), res, close](beast::error_code ec,
                                                                        std::size_t) {
                              self->afterWrite(ec, close);
                          });
    }

    // After a failed write the connection is closed. After a final answer it is either drained or
    // closed. Otherwise the same connection waits for the next request.
    void afterWrite(beast::error_code ec, bool close)
    {
        if (ec || close) {
            if (!ec && draining_) {
                drain(0);
                return;
            }
            this->close();
            return;
        }
        readHeader();
    }

    // Closes the sending side so the client sees the end of the answer, then reads and drops what
    // it still sends for up to 2 seconds. The connection is closed at the first error or once more
    // than 1 MB has been dropped, so closing it does not reset a client still sending its body.
    void drain(std::size_t total)
    {
        if (total == 0) {
            beast::error_code ignored;
            lowest().socket().shutdown(tcp::socket::shutdown_send, ignored);
            lowest().expires_after(std::chrono::seconds(2));
        }
        if (total > kMaxDrain) {
            close();
            return;
        }
        lowest().async_read_some(asio::buffer(scratch_),
                                 [self = this->shared_from_this(), total](beast::error_code ec,
                                                                          std::size_t n) {
                                     if (ec)
                                         self->close();
                                     else
                                         self->drain(total + n);
                                 });
    }

    // Shutdown errors are ignored because the peer may already have gone; closing the stream also
    // ends any pending operation on it.
    void close()
    {
        beast::error_code ignored;
        lowest().socket().shutdown(tcp::socket::shutdown_both, ignored);
        lowest().close();
    }

    // The stream is declared first, so retry_ can take its executor in the constructor.
    Stream stream_;
    HttpServer::Impl& server_;
    std::string peer_;
    // Retry timer for tryEvent, on the stream's executor so retries run on the same strand as the
    // connection's I/O.
    asio::steady_timer retry_;
    // One buffer for the whole connection. Bytes read past the headers stay in it for the body
    // parser, the upload parser or the next request.
    beast::flat_buffer buffer_;
    std::optional<http::request_parser<http::empty_body>> headerParser_;
    std::optional<http::request_parser<http::string_body>> bodyParser_;
    std::optional<http::request_parser<http::buffer_body>> uploadParser_;
    RequestMeta meta_;
    http::verb method_ = http::verb::unknown;
    std::string target_, path_, contentType_;
    Request ar_;
    bool draining_ = false;
    // Receives, and drops, the bytes read while draining.
    std::array<char, 16384> scratch_{};

    // State that eventStep keeps between retries of one event; reset when the event starts and
    // after it is answered.
    PendingEventPtr pending_;
    Clock::time_point eventStarted_;
    std::chrono::milliseconds retryDelay_{1};

    std::string uploadId_, uploadToken_;
    std::unique_ptr<UploadSink> sink_;
    std::unique_ptr<MultipartReader> reader_;
    std::vector<char> chunk_;
    Clock::time_point uploadStarted_;
    std::uint64_t uploadBytes_ = 0;
    bool holdsUploadSlot_ = false;
};

} // namespace

// The trusted proxy is exempt from the per-address cap, because all its clients share its address,
// but it still counts toward the total. A cap of 0 means no limit.
bool HttpServer::Impl::takeSlot(const std::string& address)
{
    std::lock_guard lock(countMutex);
    const bool proxy = !options.trustedProxy.empty() && address == options.trustedProxy;
    // operator[] creates a zero entry for a new address; when the connection is refused, that
    // entry is erased again so refused addresses leave nothing in the map.
    auto& mine = openByAddress[address];
    if ((options.maxConnections && open >= options.maxConnections) ||
        (!proxy && options.maxConnectionsPerAddress && mine >= options.maxConnectionsPerAddress)) {
        if (mine == 0)
            openByAddress.erase(address);
        return false;
    }
    ++open;
    ++mine;
    return true;
}

void HttpServer::Impl::releaseSlot(const std::string& address)
{
    std::lock_guard lock(countMutex);
    // Guarded against going below zero. A missing address entry is ignored.
    if (open)
        --open;
    auto it = openByAddress.find(address);
    if (it != openByAddress.end() && --it->second == 0)
        openByAddress.erase(it);
}

// A connection past a cap gets a short 503 and is closed (over TLS it is only closed: the
// answer would need a handshake first).
void HttpServer::Impl::refuse(tcp::socket socket)
{
    // Counted in both cases. Over TLS no plain 503 can be sent, so the socket is only closed.
    ++refused;
    if (tls) {
        beast::error_code ignored;
        socket.close(ignored);
        return;
    }
    // The socket and the text are held by shared_ptrs captured in the handler, so they stay alive
    // until the write finishes. The write's result is ignored, and the socket is closed either
    // way.
    auto s = std::make_shared<tcp::socket>(std::move(socket));
    auto text = std::make_shared<std::string>(
        "HTTP/1.1 503 Service Unavailable\r\nRetry-After: " +
        std::to_string(options.retryAfterSeconds) +
        "\r\nContent-Type: application/json\r\nContent-Length: 19\r\nConnection: "
        "close\r\n\r\n{\"reason\":\"busy\"}\r\n");
    asio::async_write(*s, asio::buffer(*text), [s, text](beast::error_code, std::size_t) {
        beast::error_code ignored;
        s->shutdown(tcp::socket::shutdown_both, ignored);
        s->close(ignored);
    });
}

void HttpServer::Impl::accept()
{
    // Each accepted connection gets its own strand, so its handlers never run at the same time
    // even with several io_context threads.
    acceptor.async_accept(asio::make_strand(ioc), [this](beast::error_code ec, tcp::socket s) {
        onAccept(ec, std::move(s));
    });
}

void HttpServer::Impl::onAccept(beast::error_code ec, tcp::socket s)
{
    // After stop, or once the acceptor is closed, no new accept is started.
    if (stopping || ec == asio::error::operation_aborted)
        return;
    if (ec) {
        ++acceptFailures;
        // Out of descriptors (or memory): accepting again at once would only spin. Wait, a
        // little longer each time, while connections close.
        if (ec == asio::error::no_descriptors || ec.value() == ENFILE ||
            ec == asio::error::no_buffer_space || ec == asio::error::no_memory) {
            // Waits grow 10, 20, 40 ms and so on up to 1000 ms while descriptors or memory run
            // out. Only the first failure after a successful accept is logged, since only then
            // does the wait start at 10 ms.
            backoff = std::min(std::max(backoff * 2, std::chrono::milliseconds(10)),
                               std::chrono::milliseconds(1000));
            if (backoff == std::chrono::milliseconds(10))
                app.log("http: cannot accept connections (" + ec.message() + "); waiting");
            acceptBackoff.expires_after(backoff);
            acceptBackoff.async_wait([this](beast::error_code e) {
                if (!e && !stopping)
                    accept();
            });
            return;
        }
        accept(); // a connection that failed on its own (reset before accept)
        return;
    }
    backoff = std::chrono::milliseconds(0);
    beast::error_code pe;
    auto ep = s.remote_endpoint(pe);
    // If the peer address cannot be read, the connection is counted under the empty address.
    std::string peer = pe ? std::string() : ep.address().to_string();
    // An IPv4 client on a dual-stack socket arrives as an IPv4-mapped IPv6 address; it is turned
    // back into plain IPv4, so the per-address cap and the trusted-proxy match see the same
    // address either way.
    if (ep.address().is_v6() && ep.address().to_v6().is_v4_mapped())
        peer = asio::ip::make_address_v4(asio::ip::v4_mapped, ep.address().to_v6()).to_string();
    if (!takeSlot(peer)) {
        refuse(std::move(s));
    } else if (tls) {
        std::make_shared<Connection<beast::ssl_stream<beast::tcp_stream>>>(*this, peer,
                                                                           std::move(s), *tls)
            ->run();
    } else {
        std::make_shared<Connection<beast::tcp_stream>>(*this, peer, std::move(s))->run();
    }
    // The next accept is started only after this connection is handed off. Refused connections
    // also lead here.
    accept();
}

// Serves a file below webRoot. Names with "..", a backslash, a NUL or a leading '/' are refused,
// and so are file types staticFileType does not know. Anything that is not a readable regular file
// gives the same 404 as an unknown name.
Reply HttpServer::Impl::staticFile(std::string_view rel)
{
    Reply r;
    r.status = 404;
    r.contentType = "text/plain; charset=utf-8";
    r.body = "Not found";
    if (rel.empty() || rel.find("..") != std::string_view::npos ||
        rel.find('\\') != std::string_view::npos || rel.find('\0') != std::string_view::npos ||
        rel.front() == '/')
        return r;
    std::string type;
    if (!detail::staticFileType(rel, type))
        return r;
    auto path = webRoot / std::filesystem::path(std::string(rel));
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec))
        return r;
    std::string body;
    if (!readFile(path, body))
        return r;
    r.status = 200;
    r.contentType = type;
    r.body = std::move(body);
    // Browsers may keep the file but must check it again before using it.
    r.headers.emplace_back("Cache-Control", "no-cache");
    return r;
}

// Routes requests whose body has been read, except events, rows and uploads, which Connection
// handles itself. GET and HEAD serve the page, /web/ files and /cache/ entries. Other methods get
// 405 on /api/ paths, and everything else not matched is 404.
Reply HttpServer::Impl::route(http::verb method, std::string_view target, Request& ar)
{
    std::string_view path = target.substr(0, target.find('?'));
    const bool isGet = method == http::verb::get || method == http::verb::head;
    const bool isPost = method == http::verb::post;
    Reply rep;
    rep.status = 404;
    rep.contentType = "text/plain; charset=utf-8";
    rep.body = "Not found";
    if (isGet && (path == "/" || path == "/index.html"))
        return staticFile("index.html");
    if (isGet && path.starts_with("/web/"))
        return staticFile(path.substr(5));
    if (isGet && path.starts_with("/cache/"))
        return app.cache(ar, path.substr(7));
    if (!path.starts_with("/api/"))
        return rep;
    if (!isPost) {
        rep.status = 405;
        rep.body = "Method not allowed";
        return rep;
    }
    if (path == "/api/start")
        return app.start(ar);
    // Echo sends the request body back as JSON with status 200. With the option off, the path is a
    // 404 like any unknown one.
    if (path == "/api/echo" && options.echo) {
        rep.status = 200;
        rep.contentType = "application/json";
        rep.body = std::move(ar.body);
    }
    return rep;
}

HttpServer::HttpServer(Application& app, HttpServerOptions options)
    : d_(std::make_unique<Impl>(app, std::move(options)))
{
    std::error_code ec;
    // Resolved once at construction; when that fails, the configured path is used as it is.
    d_->webRoot = std::filesystem::weakly_canonical(d_->options.webRoot, ec);
    if (ec)
        d_->webRoot = d_->options.webRoot;
    // Host names are stored in the same form hostName gives incoming Host headers, lower case
    // without port. Entries that come out empty are dropped.
    for (auto& h : d_->options.hosts) {
        auto n = hostName(h);
        if (!n.empty())
            d_->hosts.push_back(n);
    }
}

// Stops and joins the threads, so no handler can touch Impl after it is destroyed.
HttpServer::~HttpServer()
{
    stop();
    wait();
}

// Loads TLS when a certificate or a key is configured, binds and listens, starts accepting and
// sweeping, then runs the io_context on the worker threads. Load and bind errors are thrown to the
// caller before any thread starts.
void HttpServer::start()
{
    const auto& o = d_->options;
    if (!o.tlsCertificate.empty() || !o.tlsPrivateKey.empty()) {
        auto ctx = std::make_unique<ssl::context>(ssl::context::tls_server);
        // Only TLS 1.2 and newer is accepted.
        ctx->set_options(ssl::context::default_workarounds | ssl::context::no_sslv2 |
                         ssl::context::no_sslv3 | ssl::context::no_tlsv1 |
                         ssl::context::no_tlsv1_1 | ssl::context::single_dh_use);
        try {
            ctx->use_certificate_chain_file(o.tlsCertificate.string());
        } catch (const std::exception& e) {
            throw std::runtime_error("cannot load the TLS certificate " +
                                     o.tlsCertificate.string() + ": " + e.what());
        }
        try {
            ctx->use_private_key_file(o.tlsPrivateKey.string(), ssl::context::pem);
        } catch (const std::exception& e) {
            throw std::runtime_error("cannot load the TLS private key " +
                                     o.tlsPrivateKey.string() + ": " + e.what());
        }
        d_->tls = std::move(ctx);
    }
    // make_address throws on an invalid address text.
    auto addr = asio::ip::make_address(o.address);
    tcp::endpoint ep{addr, o.port};
    d_->acceptor.open(ep.protocol());
    d_->acceptor.set_option(asio::socket_base::reuse_address(true));
    if (addr.is_v6()) // "::" takes IPv4 connections too
        d_->acceptor.set_option(asio::ip::v6_only(false));
    d_->acceptor.bind(ep);
    d_->acceptor.listen(asio::socket_base::max_listen_connections);
    d_->accept();
    d_->scheduleSweep();
    // Falls back to 4 threads when the hardware count is unknown (0).
    unsigned n = o.threads ? o.threads : std::thread::hardware_concurrency();
    if (n == 0)
        n = 4;
    for (unsigned i = 0; i < n; ++i)
        d_->threads.emplace_back([this] { d_->ioc.run(); });
}

std::uint16_t HttpServer::port() const
{
    beast::error_code ec;
    auto ep = d_->acceptor.local_endpoint(ec);
    // 0 when the acceptor is not bound, for example before start or after stop.
    return ec ? 0 : ep.port();
}

bool HttpServer::tls() const
{
    return d_->tls != nullptr;
}

HttpServerStats HttpServer::stats() const
{
    HttpServerStats s;
    {
        // Read under the same lock that takeSlot and releaseSlot use; the two atomic counters need
        // no lock.
        std::lock_guard lock(d_->countMutex);
        s.connections = d_->open;
    }
    s.refusedConnections = d_->refused;
    s.acceptFailures = d_->acceptFailures;
    return s;
}

void HttpServer::stopOnSignals()
{
    // SIGINT or SIGTERM calls stop once; stop cancels this wait again.
    d_->signals = std::make_unique<asio::signal_set>(d_->ioc, SIGINT, SIGTERM);
    d_->signals->async_wait([this](beast::error_code ec, int) {
        if (!ec)
            stop();
    });
}

void HttpServer::stop()
{
    // Only the first call does anything, so stop may be called from a signal, from the destructor
    // and by the owner.
    if (d_->stopping.exchange(true))
        return;
    // The acceptor, timers and signals are closed on an io_context thread rather than from the
    // calling thread.
    asio::post(d_->ioc, [this] {
        beast::error_code ec;
        d_->acceptor.close(ec);
        d_->sweepTimer.cancel();
        d_->acceptBackoff.cancel();
        if (d_->signals)
            d_->signals->cancel(ec);
    });
    // Requests in flight get a moment to finish; idle keep-alive connections do not hold us.
    auto grace = std::make_shared<asio::steady_timer>(d_->ioc, std::chrono::milliseconds(500));
    grace->async_wait([this, grace](beast::error_code) { d_->ioc.stop(); });
}

void HttpServer::wait()
{
    // A thread never joins itself, which matters when wait runs on one of the io_context threads,
    // for example through the destructor.
    for (auto& t : d_->threads)
        if (t.joinable() && t.get_id() != std::this_thread::get_id())
            t.join();
    d_->threads.clear();
}

} // namespace platform::web::server
