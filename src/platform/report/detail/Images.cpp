#include "platform/report/detail/Images.h"

#include <cairo.h>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace platform::report::detail {

namespace {

struct Reader {
    const std::string& bytes;
    std::size_t pos = 0;
};

cairo_status_t readPng(void* closure, unsigned char* data, unsigned int length)
{
    auto* r = static_cast<Reader*>(closure);
    if (r->bytes.size() - r->pos < length)
        return CAIRO_STATUS_READ_ERROR;
    std::memcpy(data, r->bytes.data() + r->pos, length);
    r->pos += length;
    return CAIRO_STATUS_SUCCESS;
}

// Pictures above this many pixels are refused: a small compressed file can claim a huge
// canvas, and decoding it would take gigabytes.
constexpr double kMaxPixels = 64e6;

std::uint32_t be32(const unsigned char* p)
{
    return (static_cast<std::uint32_t>(p[0]) << 24) | (p[1] << 16) | (p[2] << 8) | p[3];
}

cairo_surface_t* decodePng(const std::string& bytes)
{
    const auto* d = reinterpret_cast<const unsigned char*>(bytes.data());
    if (bytes.size() < 24 || static_cast<double>(be32(d + 16)) * be32(d + 20) > kMaxPixels)
        return nullptr;
    Reader r{bytes};
    cairo_surface_t* s = cairo_image_surface_create_from_png_stream(readPng, &r);
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(s);
        return nullptr;
    }
    return s;
}

// Size from the first start-of-frame marker; the PDF gets the JPEG bytes themselves.
cairo_surface_t* decodeJpeg(const std::string& bytes)
{
    const auto* d = reinterpret_cast<const unsigned char*>(bytes.data());
    std::size_t n = bytes.size(), i = 2;
    int width = 0, height = 0;
    while (i + 9 < n) {
        if (d[i] != 0xFF) {
            ++i;
            continue;
        }
        unsigned char marker = d[i + 1];
        if (marker == 0xFF) {
            ++i;
            continue;
        }
        std::size_t len = (d[i + 2] << 8) | d[i + 3];
        bool sof =
            marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (sof) {
            height = (d[i + 5] << 8) | d[i + 6];
            width = (d[i + 7] << 8) | d[i + 8];
            break;
        }
        if (len < 2)
            return nullptr;
        i += 2 + len;
    }
    if (width <= 0 || height <= 0 || static_cast<double>(width) * height > kMaxPixels)
        return nullptr;
    // The pixels stay blank: the PDF embeds the JPEG bytes themselves.
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(s);
        return nullptr;
    }
    auto* copy = static_cast<unsigned char*>(std::malloc(n));
    if (!copy) {
        cairo_surface_destroy(s);
        return nullptr;
    }
    std::memcpy(copy, d, n);
    if (cairo_surface_set_mime_data(s, CAIRO_MIME_TYPE_JPEG, copy, n, std::free, copy) !=
        CAIRO_STATUS_SUCCESS) {
        std::free(copy);
        cairo_surface_destroy(s);
        return nullptr;
    }
    return s;
}

std::uint32_t le32(const unsigned char* p)
{
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

cairo_surface_t* decodeBmp(const std::string& bytes)
{
    const auto* d = reinterpret_cast<const unsigned char*>(bytes.data());
    std::size_t n = bytes.size();
    if (n < 54)
        return nullptr;
    std::uint32_t offset = le32(d + 10);
    std::int32_t width = static_cast<std::int32_t>(le32(d + 18));
    std::int32_t height = static_cast<std::int32_t>(le32(d + 22));
    int bpp = d[28] | (d[29] << 8);
    std::uint32_t compression = le32(d + 30);
    bool topDown = height < 0;
    if (topDown)
        height = -height;
    if ((bpp != 24 && bpp != 32) || (compression != 0 && compression != 3) || width <= 0 ||
        height <= 0 || static_cast<double>(width) * height > kMaxPixels)
        return nullptr;
    std::size_t stride = ((static_cast<std::size_t>(width) * bpp / 8) + 3) & ~std::size_t(3);
    if (offset > n || (n - offset) / stride < static_cast<std::size_t>(height))
        return nullptr;
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(s);
        return nullptr;
    }
    cairo_surface_flush(s);
    unsigned char* out = cairo_image_surface_get_data(s);
    int outStride = cairo_image_surface_get_stride(s);
    for (int y = 0; y < height; ++y) {
        const unsigned char* row = d + offset + stride * (topDown ? y : height - 1 - y);
        auto* px = reinterpret_cast<std::uint32_t*>(out + static_cast<std::size_t>(y) * outStride);
        for (int x = 0; x < width; ++x) {
            const unsigned char* p = row + x * (bpp / 8);
            px[x] = 0xFF000000u | (p[2] << 16) | (p[1] << 8) | p[0];
        }
    }
    cairo_surface_mark_dirty(s);
    return s;
}

} // namespace

cairo_surface_t* decodePicture(const std::string& bytes)
{
    if (bytes.size() > 8 && bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") == 0)
        return decodePng(bytes);
    if (bytes.size() > 3 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
        static_cast<unsigned char>(bytes[1]) == 0xD8)
        return decodeJpeg(bytes);
    if (bytes.size() > 2 && bytes[0] == 'B' && bytes[1] == 'M')
        return decodeBmp(bytes);
    return nullptr;
}

} // namespace platform::report::detail
