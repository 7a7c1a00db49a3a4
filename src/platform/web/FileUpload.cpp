#include "platform/web/FileUpload.h"

#include "platform/web/Session.h"

#include <boost/json.hpp>

namespace platform::web {

FileUpload::FileUpload(Control* parent, std::string name)
    : Control(parent, std::move(name), "upload")
{
}

void FileUpload::setMultiple(bool m)
{
    if (m != multiple_) {
        multiple_ = m;
        changed();
    }
}

void FileUpload::setAccept(std::string a)
{
    if (a != accept_) {
        accept_ = std::move(a);
        changed();
    }
}

void FileUpload::setMaxSize(std::uint64_t bytes)
{
    if (bytes != maxSize_) {
        maxSize_ = bytes;
        changed();
    }
}

void FileUpload::setTitle(Text t)
{
    title_ = std::move(t);
    changed();
}

std::string FileUpload::cleanName(std::string_view raw)
{
    auto cut = raw.find_last_of("/\\");
    if (cut != std::string_view::npos)
        raw = raw.substr(cut + 1);
    std::string out;
    for (char c : raw)
        if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7f)
            out.push_back(c);
    while (!out.empty() && (out.back() == ' ' || out.back() == '.'))
        out.pop_back();
    while (!out.empty() && out.front() == ' ')
        out.erase(out.begin());
    if (out.empty() || out == "." || out == "..")
        out = "file";
    if (out.size() > 255) {
        std::size_t n = 255;
        while (n > 0 && (static_cast<unsigned char>(out[n]) & 0xC0) == 0x80)
            --n;
        out.resize(n);
    }
    return out;
}

void FileUpload::describe(boost::json::object& p) const
{
    Control::describe(p);
    const bool ar = session().arabic();
    p["multiple"] = multiple_;
    if (!accept_.empty())
        p["accept"] = accept_;
    if (maxSize_)
        p["maxSize"] = maxSize_;
    boost::json::object texts;
    texts["title"] = title_.empty() ? (ar ? "تحميل ملف" : "Upload a file") : title_.pick(ar);
    texts["browse"] = ar ? "استعراض..." : "Browse...";
    texts["upload"] = ar ? "تحميل" : "Upload";
    texts["tooLarge"] = ar ? "حجم الملف أكبر من المسموح به" : "The file is larger than allowed";
    texts["uploading"] = ar ? "جاري التحميل..." : "Uploading...";
    p["texts"] = std::move(texts);
}

} // namespace platform::web
