// The second (and last) translation unit with Beast: a blocking test and benchmark client.
#include "platform/web/server/HttpClient.h"

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <stdexcept>
#include <zlib.h>

namespace platform::web::server {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

namespace {
std::string gunzip(const std::string& in)
{
    z_stream z{};
    if (inflateInit2(&z, 15 + 16) != Z_OK)
        throw std::runtime_error("inflateInit2");
    std::string out;
    char buf[65536];
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
    z.avail_in = static_cast<uInt>(in.size());
    int rc;
    do {
        z.next_out = reinterpret_cast<Bytef*>(buf);
        z.avail_out = sizeof buf;
        rc = inflate(&z, Z_NO_FLUSH);
        if (rc != Z_OK && rc != Z_STREAM_END) {
            inflateEnd(&z);
            throw std::runtime_error("bad gzip body");
        }
        out.append(buf, sizeof buf - z.avail_out);
    } while (rc != Z_STREAM_END);
    inflateEnd(&z);
    return out;
}
} // namespace

std::string HttpResponse::header(std::string_view name) const
{
    for (auto& [k, v] : headers)
        if (k.size() == name.size() &&
            std::equal(k.begin(), k.end(), name.begin(), [](char a, char b) {
                return std::tolower((unsigned char)a) == std::tolower((unsigned char)b);
            }))
            return v;
    return {};
}

struct HttpClient::Impl {
    std::string host;
    std::uint16_t port;
    asio::io_context ioc;
    std::unique_ptr<beast::tcp_stream> stream;
    beast::flat_buffer buffer;

    void connect()
    {
        tcp::resolver resolver(ioc);
        stream = std::make_unique<beast::tcp_stream>(ioc);
        stream->connect(resolver.resolve(host, std::to_string(port)));
        buffer.clear();
    }
};

HttpClient::HttpClient(std::string host, std::uint16_t port) : d_(std::make_unique<Impl>())
{
    d_->host = std::move(host);
    d_->port = port;
}

HttpClient::~HttpClient()
{
    if (d_->stream) {
        beast::error_code ec;
        d_->stream->socket().shutdown(tcp::socket::shutdown_both, ec);
    }
}

HttpResponse HttpClient::request(const std::string& method, const std::string& target,
                                 const std::string& body, const std::string& contentType,
                                 const std::string& cookie, bool acceptGzip)
{
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (!d_->stream)
            d_->connect();
        http::request<http::string_body> req{http::string_to_verb(method), target, 11};
        req.set(http::field::host, d_->host);
        req.keep_alive(true);
        if (!contentType.empty())
            req.set(http::field::content_type, contentType);
        if (!cookie.empty())
            req.set(http::field::cookie, cookie);
        if (acceptGzip)
            req.set(http::field::accept_encoding, "gzip");
        req.body() = body;
        req.prepare_payload();
        beast::error_code ec;
        http::write(*d_->stream, req, ec);
        http::response_parser<http::string_body> parser;
        parser.body_limit(1ull << 31);
        if (!ec)
            http::read(*d_->stream, d_->buffer, parser, ec);
        if (ec) {
            d_->stream.reset(); // a closed keep-alive connection: one fresh try
            if (attempt == 0)
                continue;
            throw std::runtime_error("http: " + ec.message());
        }
        auto res = parser.release();
        HttpResponse out;
        out.status = static_cast<int>(res.result_int());
        for (auto& f : res)
            out.headers.emplace_back(std::string(f.name_string()), std::string(f.value()));
        out.body = std::move(res.body());
        if (out.header("Content-Encoding") == "gzip")
            out.body = gunzip(out.body);
        if (!res.keep_alive())
            d_->stream.reset();
        return out;
    }
    throw std::runtime_error("http: no answer");
}

} // namespace platform::web::server
