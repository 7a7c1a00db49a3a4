// Peak resident memory of one large upload through HTTP into the document store: a loopback
// client streams a multipart body (never held whole) to the server, which writes the file as
// it arrives; the upload's handler stores it with InsertOriginalDoc (compression with the
// checksum taken on the way, rows on SQLite). Reported: the process's peak resident memory
// before and after, and MB/s. 1 GB with QM_BENCH_1GB=1 (it writes about 2 GB), else 128 MB.
#include "BenchSupport.h"
#include "domain/documents/DocStoreServices.h"
#include "platform/web/Application.h"
#include "platform/web/FileUpload.h"
#include "platform/web/Form.h"
#include "platform/web/Session.h"
#include "platform/web/server/HttpClient.h"
#include "platform/web/server/HttpServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <benchmark/benchmark.h>
#include <boost/json.hpp>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <random>

namespace fs = std::filesystem;
using namespace platform::web;
using platform::db::Engine;

namespace {

using bench::Store;

// A global because the onUpload lambda captures nothing. It is set for the length of
// BM_UploadIntoTheStore and cleared at its end.
Store* theStore = nullptr;
// Atomic because the handler writes it on a server thread while the benchmark thread reads it.
std::atomic<int> storedDoc{0};

class UploadForm : public Form {
public:
    explicit UploadForm(Session& s) : Form(s, "UploadForm")
    {
        upFile = new FileUpload(this, "upFile");
        // A 4 GiB limit, above the 1 GiB body of the largest run.
        upFile->setMaxSize(4ull << 30);
        // Runs once the server has written the upload to disk. Each file goes through
        // InsertOriginalDoc; storedDoc keeps the last id, which is 0 on failure.
        upFile->onUpload = [](const std::vector<UploadedFile>& files) {
            TDocStore docs(*theStore->ctx);
            for (auto& f : files)
                storedDoc = docs.InsertOriginalDoc(f.originalName, "", 0, theStore->folder, 1,
                                                   f.path.string());
        };
    }
    FileUpload* upFile;
};

// ru_maxrss is the process's peak resident set in kilobytes on Linux. It never falls, so comparing
// before and after shows how far the upload raised the peak.
long peakRssKb()
{
    rusage u{};
    ::getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

// Loops over partial sends. MSG_NOSIGNAL turns a closed peer into a failed send instead of
// SIGPIPE; a return of 0 or less gives false.
bool sendAll(int fd, const char* p, std::size_t n)
{
    while (n > 0) {
        ssize_t w = ::send(fd, p, n, MSG_NOSIGNAL);
        if (w <= 0)
            return false;
        p += w;
        n -= static_cast<std::size_t>(w);
    }
    return true;
}

// Streams a multipart body of `size` bytes from a 1 MiB buffer; returns the answer's status.
int streamUpload(std::uint16_t port, const std::string& target, const std::string& cookie,
                 std::uint64_t size)
{
    const std::string boundary = "benchBoundary9a7c";
    const std::string head = "--" + boundary +
                             "\r\nContent-Disposition: form-data; name=\"file\"; "
                             "filename=\"big.bin\"\r\nContent-Type: application/octet-stream\r\n\r\n";
    const std::string tail = "\r\n--" + boundary + "--\r\n";
    // Content-Length covers the part header, the data and the closing boundary, so the server can
    // frame the body without chunking.
    const std::uint64_t length = head.size() + size + tail.size();
    std::string request = "POST " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nCookie: " +
                          cookie + "\r\nContent-Type: multipart/form-data; boundary=" + boundary +
                          "\r\nContent-Length: " + std::to_string(length) + "\r\n\r\n" + head;
    // Text-like data that compresses about as documents do, varied per block.
    std::string block(1 << 20, ' ');
    // A fixed seed sends the same bytes on every run. Each piece is picked by rng() % 8 from the
    // eight entries of words.
    std::mt19937 rng(7);
    const char* words[] = {"archive ", "letter ", "document ", "folder ", "\xd8\xb1\xd8\xb3\xd8\xa7\xd9\x84\xd8\xa9 ",
                           "2026-12-12 ", "ref/1044 ", "\n"};
    // Words are copied until the 1 MiB block is full, so the last one may be cut off. About one
    // word in five is followed by a random digit.
    for (std::size_t i = 0; i < block.size();) {
        const char* w = words[rng() % 8];
        for (; *w && i < block.size(); ++w, ++i)
            block[i] = *w;
        if (rng() % 5 == 0 && i < block.size())
            block[i++] = static_cast<char>('0' + rng() % 10);
    }
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // A failed socket or connect returns -1, like a missing answer.
    if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0)
        return -1;
    bool ok = sendAll(fd, request.data(), request.size());
    // The body goes out in 1 MiB chunks from the one reused buffer; the last chunk is shorter when
    // size is not a whole number of MiB.
    for (std::uint64_t sent = 0; ok && sent < size;) {
        // sent is always a multiple of 1 MiB. At 0 the flip hits byte 0, and at 1,048,576 it hits
        // byte 1,048,576 % 997 = 729.
        block[sent % 997] ^= 1; // no two blocks alike
        const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(block.size(), size - sent));
        ok = sendAll(fd, block.data(), n);
        sent += n;
    }
    ok = ok && sendAll(fd, tail.data(), tail.size());
    char buf[4096];
    // Reads only the first answer packet, at most 4096 bytes, which must hold the status line.
    ssize_t n = ok ? ::recv(fd, buf, sizeof buf, 0) : -1;
    ::close(fd);
    // In "HTTP/1.1 200 OK" the code starts at offset 9; fewer than 13 bytes received counts as no
    // status.
    return n > 12 ? std::atoi(buf + 9) : -1;
}

void BM_UploadIntoTheStore(benchmark::State& state)
{
    const std::uint64_t size = std::getenv("QM_BENCH_1GB") ? (1ull << 30) : (128ull << 20);
    Store store(Engine::SQLite, "upload_bench");
    theStore = &store;
    testenv::TempDir home{"upload_bench_home"};
    ApplicationOptions o;
    o.home = home.path();
    Application app(o);
    app.setLogger([](const std::string&) {});
    // Every session opens UploadForm as its main form, so the start reply lists the upFile
    // control.
    app.setSessionFactory([](Session& s) {
        auto* f = s.create<UploadForm>();
        s.setMainForm(f);
        f->show();
    });
    server::HttpServerOptions ho;
    ho.address = "127.0.0.1";
    // Port 0 lets the system pick a free port, read back with srv.port().
    ho.port = 0;
    ho.threads = 2;
    server::HttpServer srv(app, ho);
    srv.start();

    // Taken before the loop, so this includes the store and the running server but not the upload.
    const long before = peakRssKb();
    double seconds = 0;
    for (auto _ : state) {
        server::HttpClient c("127.0.0.1", srv.port());
        // Opening a session returns the created controls in ops, which are scanned for the one
        // named upFile to get its id.
        auto start = c.request("POST", "/api/start", "{}", "application/json");
        auto body = boost::json::parse(start.body).as_object();
        std::string id;
        for (auto& op : body["ops"].as_array()) {
            auto& o2 = op.as_object();
            if (o2.contains("props") && o2.at("props").as_object().contains("name") &&
                o2.at("props").at("name") == "upFile")
                id = std::string(o2.at("id").as_string());
        }
        // Keeps only name=value from Set-Cookie, dropping the attributes after the first ';'.
        const std::string cookie =
            start.header("Set-Cookie").substr(0, start.header("Set-Cookie").find(';'));
        const std::string target =
            "/api/upload/" + id + "?token=" + std::string(body["token"].as_string());
        // Only the streamed request and the wait for its answer are timed, not the session start.
        const auto t0 = std::chrono::steady_clock::now();
        const int status = streamUpload(srv.port(), target, cookie, size);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        // Both an HTTP 200 and a positive stored id are required; either failing skips with the
        // status and the store's last error.
        if (status != 200 || storedDoc <= 0) {
            state.SkipWithError(("upload failed: " + std::to_string(status) + " " +
                                 store.lastError)
                                    .c_str());
            break;
        }
    }
    const long after = peakRssKb();
    state.counters["size_MB"] = static_cast<double>(size >> 20);
    state.counters["peak_rss_before_MB"] = before / 1024.0;
    state.counters["peak_rss_MB"] = after / 1024.0;
    state.counters["MB_per_s"] =
        seconds > 0 ? static_cast<double>(size >> 20) * state.iterations() / seconds : 0;
    // Order matters: the server stops and its threads finish before sessions end, and theStore is
    // cleared before store is destroyed.
    srv.stop();
    srv.wait();
    app.endAll();
    theStore = nullptr;
}
BENCHMARK(BM_UploadIntoTheStore)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
