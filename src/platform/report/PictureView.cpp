#include "platform/report/PictureView.h"

#include "platform/report/detail/Images.h"

#include <cairo.h>

#include <fstream>
#include <sstream>

namespace platform::report {

void PictureView::setPicture(std::string bytes)
{
    picture_ = std::make_shared<const std::string>(std::move(bytes));
}

bool PictureView::loadFromFile(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream data;
    data << in.rdbuf();
    if (in.bad())
        return false;
    setPicture(data.str());
    return true;
}

std::string pictureExtension(const std::string& bytes)
{
    cairo_surface_t* s = detail::decodePicture(bytes);
    if (!s)
        return {};
    const bool ok = cairo_surface_status(s) == CAIRO_STATUS_SUCCESS &&
                    cairo_image_surface_get_width(s) > 0 && cairo_image_surface_get_height(s) > 0;
    cairo_surface_destroy(s);
    if (!ok)
        return {};
    if (bytes.rfind("\x89PNG", 0) == 0)
        return ".png";
    if (bytes.rfind("\xFF\xD8", 0) == 0)
        return ".jpg";
    return ".bmp";
}

std::string plainLogoPng()
{
    const int side = 96;
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, side, side);
    cairo_t* cr = cairo_create(s);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_set_source_rgb(cr, 0.13, 0.29, 0.49);
    cairo_set_line_width(cr, 6);
    cairo_rectangle(cr, 6, 6, side - 12, side - 12);
    cairo_stroke(cr);
    for (int i = 0; i < 4; ++i)
        cairo_rectangle(cr, 24, 24 + i * 14, i == 3 ? 28 : 48, 6);
    cairo_fill(cr);
    cairo_destroy(cr);
    std::string out;
    cairo_surface_write_to_png_stream(
        s,
        [](void* closure, const unsigned char* data, unsigned int length) {
            static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
            return CAIRO_STATUS_SUCCESS;
        },
        &out);
    cairo_surface_destroy(s);
    return out;
}

} // namespace platform::report
