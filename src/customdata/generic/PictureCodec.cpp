#include "customdata/generic/PictureCodec.h"

#include "platform/base/Error.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <memory>

namespace generic {

namespace {

platform::UserError notAPicture()
{
    return {"الملف ليس صورة (PNG أو JPEG أو GIF أو BMP أو TIFF)",
            "The file is not a picture (PNG, JPEG, GIF, BMP or TIFF)"};
}

bool startsWith(std::string_view b, std::string_view magic)
{
    return b.size() >= magic.size() && b.substr(0, magic.size()) == magic;
}

} // namespace

bool LooksLikePicture(std::string_view b)
{
    using namespace std::string_view_literals;
    return startsWith(b, "\x89PNG\r\n\x1a\n"sv) || startsWith(b, "\xFF\xD8\xFF"sv) ||
           startsWith(b, "GIF87a"sv) || startsWith(b, "GIF89a"sv) || startsWith(b, "BM"sv) ||
           startsWith(b, "II*\0"sv) || startsWith(b, "MM\0*"sv);
}

platform::db::Blob ToPng(std::string_view bytes)
{
    if (bytes.size() > kMaxPictureBytes)
        throw platform::UserError("الصورة أكبر من 10 ميجابايت", "The picture is larger than 10 MB");
    // Only the formats named above go to the decoder: never SVG, XPM or the other loaders.
    if (!LooksLikePicture(bytes))
        throw notAPicture();
    std::unique_ptr<GdkPixbufLoader, void (*)(gpointer)> loader(gdk_pixbuf_loader_new(),
                                                                g_object_unref);
    GError* err = nullptr;
    const bool written =
        gdk_pixbuf_loader_write(loader.get(), reinterpret_cast<const guchar*>(bytes.data()),
                                bytes.size(), &err) &&
        gdk_pixbuf_loader_close(loader.get(), &err);
    if (err)
        g_error_free(err);
    GdkPixbuf* pix = written ? gdk_pixbuf_loader_get_pixbuf(loader.get()) : nullptr;
    if (!pix)
        throw notAPicture();
    gchar* out = nullptr;
    gsize size = 0;
    err = nullptr;
    if (!gdk_pixbuf_save_to_buffer(pix, &out, &size, "png", &err, nullptr)) {
        if (err)
            g_error_free(err);
        throw notAPicture();
    }
    platform::db::Blob png(reinterpret_cast<const std::uint8_t*>(out),
                           reinterpret_cast<const std::uint8_t*>(out) + size);
    g_free(out);
    return png;
}

} // namespace generic
