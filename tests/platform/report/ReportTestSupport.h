#pragma once
// Helpers of the report tests: sample templates, the poppler and zbar command-line tools.
#include "platform/ini/SourceTree.h"
#include "platform/report/Report.h"

#include <array>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

namespace reporttest {

inline std::filesystem::path dataFile(const std::string& name)
{
    return platform::sourceTreePath() / "tests/platform/report/data" / name;
}

inline std::string quoteArg(const std::filesystem::path& p)
{
    std::string out = "'";
    for (char c : p.string())
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// Output of a shell command (stdout only).
inline std::string run(const std::string& command)
{
    std::string out;
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
    if (!pipe)
        return out;
    std::array<char, 4096> buf;
    std::size_t n;
    while ((n = std::fread(buf.data(), 1, buf.size(), pipe.get())) > 0)
        out.append(buf.data(), n);
    return out;
}

inline int pdfPageCount(const std::filesystem::path& pdf)
{
    std::string info = run("pdfinfo " + quoteArg(pdf) + " 2>/dev/null");
    auto at = info.find("Pages:");
    return at == std::string::npos ? -1 : std::stoi(info.substr(at + 6));
}

// "Page size:" line of pdfinfo for one page, e.g. "141.732 x 70.8661 pts".
inline std::string pdfPageSize(const std::filesystem::path& pdf, int page = 1)
{
    std::string p = std::to_string(page);
    std::string info = run("pdfinfo -f " + p + " -l " + p + " " + quoteArg(pdf) + " 2>/dev/null");
    auto at = info.find("size:");
    if (at == std::string::npos)
        return {};
    auto start = info.find_first_not_of(' ', at + 5);
    return info.substr(start, info.find('\n', start) - start);
}

inline std::string pdfText(const std::filesystem::path& pdf)
{
    return run("pdftotext -layout " + quoteArg(pdf) + " - 2>/dev/null");
}

// Renders page 1 at 300 dpi and returns what zbarimg decodes, one symbol per line.
inline std::string decodeSymbols(const std::filesystem::path& pdf)
{
    std::filesystem::path png = pdf;
    png.replace_extension();
    run("pdftoppm -r 300 -f 1 -l 1 -singlefile -png " + quoteArg(pdf) + " " + quoteArg(png));
    png += ".png";
    return run("zbarimg -q " + quoteArg(png) + " 2>/dev/null");
}

// Mirrors a report for right-to-left printing, as the application does: every page but the
// data page, every object of every band.
inline void mirror(platform::report::Report& report)
{
    using namespace platform::report;
    auto& pages = report.pages();
    for (std::size_t i = 1; i < pages.size(); ++i)
        for (auto& band : pages[i]->objects()) {
            const double b = band->width();
            for (auto& obj : band->objects()) {
                obj->setLeft(b - obj->left() - obj->width());
                if (auto* m = obj->as<MemoView>()) {
                    m->setRightToLeft(!m->rightToLeft());
                    m->setGapX(4);
                    if (m->hAlign() == HAlign::Right)
                        m->setHAlign(HAlign::Left);
                    Frame& f = m->frame();
                    if (f.left && !f.right) {
                        f.left = false;
                        f.right = true;
                    } else if (f.right && !f.left) {
                        f.right = false;
                        f.left = true;
                    }
                }
            }
        }
}

// Memo texts of the prepared pages whose object is named `name`, in print order.
inline std::vector<std::string> printedTexts(const platform::report::Report& report,
                                             const std::string& name)
{
    std::vector<std::string> out;
    for (const auto& page : report.preparedPages())
        for (const auto& obj : page.objects)
            if (obj->name() == name)
                if (auto* m = obj->as<platform::report::MemoView>())
                    out.push_back(m->text());
    return out;
}

} // namespace reporttest
