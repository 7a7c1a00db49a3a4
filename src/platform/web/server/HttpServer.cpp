// The only translation unit with Beast and Asio: connections, routing, static files.
#include "platform/web/server/HttpServer.h"

#include "platform/web/Application.h"
#include "platform/web/detail/ContentTypes.h"
#include "platform/web/server/Gzip.h"
#include "platform/web/server/Multipart.h"

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <array>
#include <atomic>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

namespace platform::web::server {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

namespace {

constexpr std::size_t kGzipMin = 1024;
constexpr std::uint64_t kSmallBody = 1 << 20;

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

bool compressible(std::string_view type)
{
    return type.starts_with("application/json") || type.starts_with("text/") ||
           type.starts_with("image/svg") || type.starts_with("application/xml");
}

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

} // namespace

struct HttpServer::Impl {
    Application& app;
    HttpServerOptions options;
    asio::io_context ioc;
    tcp::acceptor acceptor{ioc};
    asio::steady_timer sweepTimer{ioc};
    std::unique_ptr<asio::signal_set> signals;
    std::vector<std::thread> threads;
    std::atomic<bool> stopping{false};
    std::filesystem::path webRoot;

    Impl(Application& a, HttpServerOptions o) : app(a), options(std::move(o)) {}

    void accept();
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

    // Answers one request: a string body, or a file body for cache files.
    template <class Send>
    void handle(http::request<http::string_body>& req, const std::string& client, Send&& send);
    Reply staticFile(std::string_view path);
};

namespace {

class Connection : public std::enable_shared_from_this<Connection> {
public:
    Connection(tcp::socket socket, HttpServer::Impl& server)
        : stream_(std::move(socket)), server_(server)
    {
        beast::error_code ec;
        auto ep = stream_.socket().remote_endpoint(ec);
        if (!ec)
            client_ = ep.address().to_string();
    }

    void run() { read(); }

private:
    void read()
    {
        parser_.emplace();
        parser_->header_limit(64 * 1024);
        stream_.expires_after(std::chrono::seconds(120));
        http::async_read_header(
            stream_, buffer_, *parser_,
            [self = shared_from_this()](beast::error_code ec, std::size_t) { self->onHeader(ec); });
    }

    // Only uploads may be large; every other request is a small JSON body or none.
    void onHeader(beast::error_code ec)
    {
        if (ec) {
            onRead(ec);
            return;
        }
        const bool upload = parser_->get().target().starts_with("/api/upload/");
        parser_->body_limit(upload ? server_.app.options().maxRequestBytes : kSmallBody);
        http::async_read(
            stream_, buffer_, *parser_,
            [self = shared_from_this()](beast::error_code ec, std::size_t) { self->onRead(ec); });
    }

    void onRead(beast::error_code ec)
    {
        if (ec == http::error::end_of_stream || ec) {
            if (ec == http::error::body_limit) {
                http::response<http::string_body> res{http::status::payload_too_large, 11};
                res.set(http::field::content_type, "application/json");
                res.set(http::field::connection, "close");
                res.body() = R"({"reason":"too large"})";
                res.prepare_payload();
                draining_ = true;
                sendString(std::move(res), true);
                return;
            }
            beast::error_code ignored;
            stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
            return;
        }
        auto req = parser_->release();
        const bool keepAlive = req.keep_alive();
        server_.handle(req, client_, [&](auto&& res) {
            res.keep_alive(keepAlive);
            sendAny(std::move(res), !keepAlive);
        });
    }

    template <class Res> void sendAny(Res&& res, bool close)
    {
        if constexpr (std::is_same_v<std::decay_t<Res>, http::response<http::string_body>>)
            sendString(std::move(res), close);
        else
            sendFile(std::move(res), close);
    }

    void sendString(http::response<http::string_body>&& res, bool close)
    {
        auto sp = std::make_shared<http::response<http::string_body>>(std::move(res));
        http::async_write(stream_, *sp,
                          [self = shared_from_this(), sp, close](
                              beast::error_code ec, std::size_t) { self->afterWrite(ec, close); });
    }

    void sendFile(http::response<http::file_body>&& res, bool close)
    {
        auto sp = std::make_shared<http::response<http::file_body>>(std::move(res));
        http::async_write(stream_, *sp,
                          [self = shared_from_this(), sp, close](
                              beast::error_code ec, std::size_t) { self->afterWrite(ec, close); });
    }

    void afterWrite(beast::error_code ec, bool close)
    {
        if (ec || close) {
            beast::error_code ignored;
            stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
            if (!ec && draining_)
                drain(0);
            return;
        }
        read();
    }

    // After refusing a body that is too large, read the rest of it for a while before the
    // socket closes, so the client sees the answer and not a reset in mid-send.
    void drain(std::size_t total)
    {
        constexpr std::size_t kMaxDrain = 64u << 20;
        if (total > kMaxDrain)
            return;
        if (total == 0)
            stream_.expires_after(std::chrono::seconds(5));
        stream_.async_read_some(asio::buffer(scratch_), [self = shared_from_this(), total](
                                                            beast::error_code ec, std::size_t n) {
            if (!ec)
                self->drain(total + n);
        });
    }

    beast::tcp_stream stream_;
    beast::flat_buffer buffer_;
    bool draining_ = false;
    std::array<char, 16384> scratch_{};
    std::optional<http::request_parser<http::string_body>> parser_;
    HttpServer::Impl& server_;
    std::string client_;
};

} // namespace

void HttpServer::Impl::accept()
{
    acceptor.async_accept(asio::make_strand(ioc), [this](beast::error_code ec, tcp::socket s) {
        if (ec) {
            if (ec == asio::error::operation_aborted || stopping)
                return;
        } else
            std::make_shared<Connection>(std::move(s), *this)->run();
        if (!stopping)
            accept();
    });
}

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
    r.headers.emplace_back("Cache-Control", "no-cache");
    return r;
}

template <class Send>
void HttpServer::Impl::handle(http::request<http::string_body>& req, const std::string& client,
                              Send&& send)
{
    Request ar;
    ar.clientAddress = client;
    ar.sessionId = cookieValue(req[http::field::cookie], "qm_sid");
    std::string_view target = req.target();
    std::string_view path = target.substr(0, target.find('?'));
    const bool isGet = req.method() == http::verb::get || req.method() == http::verb::head;
    const bool isPost = req.method() == http::verb::post;

    Reply rep;
    rep.status = 404;
    rep.contentType = "text/plain; charset=utf-8";
    rep.body = "Not found";
    bool api = false;
    try {
        if (isGet && (path == "/" || path == "/index.html"))
            rep = staticFile("index.html");
        else if (isGet && path.starts_with("/web/"))
            rep = staticFile(path.substr(5));
        else if (isGet && path.starts_with("/cache/"))
            rep = app.cache(ar, path.substr(7));
        else if (path.starts_with("/api/")) {
            api = true;
            if (!isPost) {
                rep.status = 405;
                rep.body = "Method not allowed";
            } else {
                ar.body = std::move(req.body());
                if (path == "/api/start")
                    rep = app.start(ar);
                else if (path == "/api/event")
                    rep = app.event(ar);
                else if (path == "/api/rows")
                    rep = app.rows(ar);
                else if (path.starts_with("/api/upload/")) {
                    auto boundary = multipartBoundary(req[http::field::content_type]);
                    auto parts = parseMultipart(ar.body, boundary);
                    if (!parts) {
                        rep.status = 400;
                        rep.contentType = "application/json";
                        rep.body = R"({"reason":"bad request"})";
                    } else {
                        std::string token = queryParam(target, "token");
                        std::string id(path.substr(12));
                        ar.body.clear();
                        rep = app.upload(ar, id, token, std::move(*parts));
                    }
                } else if (path == "/api/echo" && options.echo) {
                    rep.status = 200;
                    rep.contentType = "application/json";
                    rep.body = std::move(ar.body);
                }
            }
        }
    } catch (const std::exception& e) {
        app.log(std::string("http: ") + e.what());
        rep = Reply{};
        rep.status = 500;
        rep.contentType = "text/plain; charset=utf-8";
        rep.body = "Internal error";
    }

    auto common = [&](auto& res) {
        res.set(http::field::server, "Quarrimel");
        res.set(http::field::content_type, rep.contentType);
        res.set("X-Content-Type-Options", "nosniff");
        res.set("Referrer-Policy", "same-origin");
        res.set("X-Frame-Options", "SAMEORIGIN");
        if (api)
            res.set(http::field::cache_control, "no-store");
        for (auto& [k, v] : rep.headers)
            res.set(k, v);
        if (!rep.setSessionId.empty())
            res.set(http::field::set_cookie,
                    "qm_sid=" + rep.setSessionId + "; Path=/; HttpOnly; SameSite=Strict");
    };

    if (!rep.file.empty()) {
        http::file_body::value_type body;
        beast::error_code ec;
        body.open(rep.file.c_str(), beast::file_mode::scan, ec);
        if (!ec) {
            http::response<http::file_body> res{http::status::ok, req.version()};
            common(res);
            const auto size = body.size();
            if (req.method() != http::verb::head)
                res.body() = std::move(body);
            res.content_length(size);
            send(std::move(res));
            return;
        }
        rep.status = 404;
        rep.contentType = "text/plain; charset=utf-8";
        rep.body = "Not found";
        rep.headers.clear();
    }
    http::response<http::string_body> res{static_cast<http::status>(rep.status), req.version()};
    common(res);
    auto ae = req[http::field::accept_encoding];
    if (rep.body.size() >= kGzipMin && compressible(rep.contentType) &&
        ae.find("gzip") != std::string_view::npos) {
        rep.body = gzip(rep.body);
        res.set(http::field::content_encoding, "gzip");
        res.set(http::field::vary, "Accept-Encoding");
    }
    const auto size = rep.body.size();
    if (req.method() != http::verb::head)
        res.body() = std::move(rep.body);
    res.content_length(size);
    send(std::move(res));
}

HttpServer::HttpServer(Application& app, HttpServerOptions options)
    : d_(std::make_unique<Impl>(app, std::move(options)))
{
    std::error_code ec;
    d_->webRoot = std::filesystem::weakly_canonical(d_->options.webRoot, ec);
    if (ec)
        d_->webRoot = d_->options.webRoot;
}

HttpServer::~HttpServer()
{
    stop();
    wait();
}

void HttpServer::start()
{
    auto addr = asio::ip::make_address(d_->options.address);
    tcp::endpoint ep{addr, d_->options.port};
    d_->acceptor.open(ep.protocol());
    d_->acceptor.set_option(asio::socket_base::reuse_address(true));
    d_->acceptor.bind(ep);
    d_->acceptor.listen(asio::socket_base::max_listen_connections);
    d_->accept();
    d_->scheduleSweep();
    unsigned n = d_->options.threads ? d_->options.threads : std::thread::hardware_concurrency();
    if (n == 0)
        n = 4;
    for (unsigned i = 0; i < n; ++i)
        d_->threads.emplace_back([this] { d_->ioc.run(); });
}

std::uint16_t HttpServer::port() const
{
    beast::error_code ec;
    auto ep = d_->acceptor.local_endpoint(ec);
    return ec ? 0 : ep.port();
}

void HttpServer::stopOnSignals()
{
    d_->signals = std::make_unique<asio::signal_set>(d_->ioc, SIGINT, SIGTERM);
    d_->signals->async_wait([this](beast::error_code ec, int) {
        if (!ec)
            stop();
    });
}

void HttpServer::stop()
{
    if (d_->stopping.exchange(true))
        return;
    asio::post(d_->ioc, [this] {
        beast::error_code ec;
        d_->acceptor.close(ec);
        d_->sweepTimer.cancel();
        if (d_->signals)
            d_->signals->cancel(ec);
    });
    // Requests in flight get a moment to finish; idle keep-alive connections do not hold us.
    auto grace = std::make_shared<asio::steady_timer>(d_->ioc, std::chrono::milliseconds(500));
    grace->async_wait([this, grace](beast::error_code) { d_->ioc.stop(); });
}

void HttpServer::wait()
{
    for (auto& t : d_->threads)
        if (t.joinable() && t.get_id() != std::this_thread::get_id())
            t.join();
    d_->threads.clear();
}

} // namespace platform::web::server
