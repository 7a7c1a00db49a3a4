// Uploads land under random names with a size limit; cache files reach only their session.
#include "WebFixture.h"

#include "platform/web/Button.h"
#include "platform/web/FileUpload.h"
#include "platform/web/Label.h"
#include "platform/web/UrlFrame.h"

#include <fstream>
#include <unistd.h>
#include <sstream>

using namespace webtest;
namespace fs = std::filesystem;

namespace {

class FilesForm : public Form {
public:
    explicit FilesForm(Session& s) : Form(s, "FilesForm")
    {
        lblOut = new Label(this, "lblOut");
        upOne = new FileUpload(this, "upOne");
        upOne->setMaxSize(1000);
        upOne->onUpload = [this](const std::vector<UploadedFile>& f) { received = f; };
        upMany = new FileUpload(this, "upMany");
        upMany->setMultiple(true);
        upMany->onUpload = [this](const std::vector<UploadedFile>& f) { received = f; };
        ufPreview = new UrlFrame(this, "ufPreview");
        btnReport = new Button(this, "btnReport", "Report");
        btnReport->onClick = [this] {
            ufPreview->setUrl(session().cacheFile("%PDF-1.4 report", "R-101010.000.pdf"));
        };
        btnDownload = new Button(this, "btnDownload", "Download");
        btnDownload->onClick = [this] { session().download(downloadBytes, downloadName); };
    }
    Label* lblOut;
    FileUpload *upOne, *upMany;
    UrlFrame* ufPreview;
    Button *btnReport, *btnDownload;
    std::vector<UploadedFile> received;
    std::string downloadBytes = "data", downloadName = "a.txt";
};

std::string slurp(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

std::string header(const Reply& r, std::string_view name)
{
    for (auto& [k, v] : r.headers)
        if (k == name)
            return v;
    return {};
}

} // namespace

class FilesTest : public WebTest {
protected:
    void SetUp() override
    {
        WebTest::SetUp();
        build = [this](Session& s) {
            form = s.create<FilesForm>();
            form->show();
        };
    }
    FilesForm* form = nullptr;
};

TEST_F(FilesTest, UploadNamesNeverBecomePaths)
{
    struct Case {
        std::string sent, kept;
    };
    const Case cases[] = {
        {"../../x", "x"},
        {"a\\b", "b"},
        {std::string("evil\0.pdf", 9), "evil.pdf"},
        {"/etc/passwd", "passwd"},
        {"..", "file"},
        {"", "file"},
        {"report.PDF", "report.PDF"},
        {"تقرير.docx", "تقرير.docx"},
        {"name. ", "name"},
    };
    auto d = open();
    const fs::path temp = home.path() / "files" / "Temp";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kept);
        form->received.clear();
        d->upload("FilesForm.upOne", {{c.sent, "content"}});
        ASSERT_EQ(form->received.size(), 1u);
        const auto& f = form->received[0];
        EXPECT_EQ(f.originalName, c.kept);
        EXPECT_EQ(f.size, 7u);
        EXPECT_EQ(f.path.parent_path(), temp);
        EXPECT_EQ(f.path.stem().string().size(), 32u); // random, not the user's name
        EXPECT_EQ(slurp(f.path), "content");
    }
    EXPECT_EQ(form->received[0].path.extension(), ""); // "name" has none
}

TEST_F(FilesTest, UploadSizeLimitAndMultipleFiles)
{
    auto d = open();
    d->upload("FilesForm.upOne", {{"big.bin", std::string(1001, 'x')}});
    EXPECT_TRUE(form->received.empty());
    ASSERT_TRUE(d->hasDialog());
    EXPECT_EQ(d->dialog().kind, "error");
    EXPECT_NE(d->dialog().text.find("big.bin"), std::string::npos);
    d->answer(mrOk);
    EXPECT_TRUE(!fs::exists(home.path() / "files" / "Temp") ||
                fs::is_empty(home.path() / "files" / "Temp")); // nothing kept

    // A single-file control keeps the first file; a multiple one keeps all.
    d->upload("FilesForm.upOne", {{"a.txt", "a"}, {"b.txt", "b"}});
    EXPECT_EQ(form->received.size(), 1u);
    d->upload("FilesForm.upMany", {{"a.txt", "a"}, {"b.txt", "bb"}, {"c.txt", "ccc"}});
    ASSERT_EQ(form->received.size(), 3u);
    EXPECT_EQ(form->received[2].originalName, "c.txt");
    EXPECT_EQ(form->received[2].path.extension(), ".txt");
    // What the handlers left behind goes with the session.
    auto left = form->received[2].path;
    app->endAll();
    EXPECT_FALSE(fs::exists(left));
}

TEST_F(FilesTest, CacheFilesOnlyForTheirSession)
{
    auto d = open();
    auto other = open("10.1.1.1");
    d->click("FilesForm.btnReport");
    const std::string url(d->props("FilesForm.ufPreview").at("url").as_string());
    ASSERT_TRUE(url.starts_with("/cache/"));
    auto mine = d->fetch(url);
    EXPECT_EQ(mine.status, 200);
    EXPECT_EQ(mine.body, "%PDF-1.4 report");
    EXPECT_EQ(mine.contentType, "application/pdf");
    EXPECT_TRUE(header(mine, "Content-Disposition").starts_with("inline"));
    EXPECT_EQ(other->fetch(url).status, 404);
    EXPECT_EQ(d->fetch("/cache/0123456789abcdef0123456789abcdef").status, 404);
    EXPECT_EQ(d->fetch("/cache/../../etc/passwd").status, 404);
}

TEST_F(FilesTest, ActiveContentOnlyAsAttachment)
{
    struct Case {
        const char* name;
        const char* type;
        bool attachment;
        bool sandboxed = false; // shown in the page under a sandbox of its own
    };
    const Case cases[] = {
        {"page.html", "application/octet-stream", true},
        {"logo.svg", "application/octet-stream", true},
        {"run.js", "application/octet-stream", true},
        {"noext", "application/octet-stream", true},
        {"scan.PNG", "image/png", false, true},
        {"notes.txt", "text/plain; charset=utf-8", false, true},
        {"letter.pdf", "application/pdf", false},
        // Only PDF, pictures and plain text are shown in the page.
        {"list.csv", "text/csv; charset=utf-8", true},
        {"data.json", "application/json", true},
        {"clip.mp4", "video/mp4", true},
        {"sheet.xlsx", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet", true},
    };
    auto d = open();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        form->downloadName = c.name;
        d->click("FilesForm.btnDownload");
        ASSERT_FALSE(d->downloads().empty());
        EXPECT_EQ(d->downloads().back().name, c.name);
        auto r = d->fetch(d->downloads().back().url);
        EXPECT_EQ(r.status, 200);
        EXPECT_EQ(r.contentType, c.type);
        EXPECT_EQ(header(r, "Content-Disposition").starts_with("attachment"), c.attachment);
        EXPECT_EQ(header(r, "X-Content-Type-Options"), "nosniff");
        EXPECT_EQ(header(r, "Content-Security-Policy").starts_with("sandbox;"), c.sandboxed);
    }
}

TEST_F(FilesTest, CacheFilesEndWithTheSession)
{
    auto d = open();
    d->click("FilesForm.btnReport");
    const std::string url(d->props("FilesForm.ufPreview").at("url").as_string());
    d->click("FilesForm.btnReport");
    app->endAll();
    EXPECT_EQ(d->fetch(url).status, 404);
    // The process's cache folder stays for the next sessions, empty.
    std::size_t left = 0;
    for (auto it = fs::recursive_directory_iterator(home.path() / "files" / "Temp" / "cache");
         it != fs::recursive_directory_iterator(); ++it)
        left += it.depth() > 0; // anything inside the process's folder
    EXPECT_EQ(left, 0u);
}

TEST_F(FilesTest, CacheFoldersOfDeadProcessesGoAtStart)
{
    auto d = open();
    d->click("FilesForm.btnReport"); // this process's folder, with a live session's file
    const auto cache = home.path() / "files" / "Temp" / "cache";
    char host[256] = {};
    ::gethostname(host, sizeof host - 1);
    std::string tag;
    for (const char* p = host; *p; ++p)
        tag.push_back(std::isalnum(static_cast<unsigned char>(*p)) || *p == '-' ? *p : '_');
    // A pid that no process has (above the kernel's pid_max), one of another host, one of
    // the older layout.
    const auto dead = cache / (tag + ".99999999") / "0123456789abcdef0123456789abcdef";
    const auto otherHost = cache / "elsewhere.1" / "0123456789abcdef0123456789abcdef";
    const auto old = cache / "0123456789abcdef0123456789abcdef";
    for (auto& p : {dead, otherHost, old}) {
        fs::create_directories(p);
        std::ofstream(p / "file") << "x";
    }
    app->removeDeadCaches();
    EXPECT_FALSE(fs::exists(dead.parent_path()));
    EXPECT_FALSE(fs::exists(old));
    EXPECT_TRUE(fs::exists(otherHost));
    const std::string url(d->props("FilesForm.ufPreview").at("url").as_string());
    EXPECT_EQ(d->fetch(url).status, 200); // the live session's file stays
}

TEST(FileUploadName, CleanNameTable)
{
    struct Case {
        std::string raw, clean;
    };
    const Case cases[] = {{"a/b/c.txt", "c.txt"},
                          {"C:\\Users\\x\\doc.pdf", "doc.pdf"},
                          {"tab\tname", "tabname"},
                          {"   ", "file"},
                          {"a\x7f"
                           "b",
                           "ab"},
                          {std::string(300, 'a'), std::string(255, 'a')}};
    for (const auto& c : cases)
        EXPECT_EQ(FileUpload::cleanName(c.raw), c.clean) << c.raw;
    // Cut on a character boundary.
    std::string arabic;
    for (int i = 0; i < 200; ++i)
        arabic += "\xd8\xa8"; // two bytes each
    auto cut = FileUpload::cleanName(arabic);
    EXPECT_LE(cut.size(), 255u);
    EXPECT_EQ(cut.size() % 2, 0u);
}
