#pragma once
// Pictures of templates and rows, decoded for Cairo: PNG, JPEG (passed to the PDF as it is)
// and uncompressed 24/32-bit BMP.
#include <string>

typedef struct _cairo_surface cairo_surface_t;

namespace platform::report::detail {

// A new surface (the caller destroys it), or null when the bytes are no picture we read.
cairo_surface_t* decodePicture(const std::string& bytes);

} // namespace platform::report::detail
