#pragma once
// Pictures of object-table rows: an upload is accepted only when its content is a PNG, JPEG,
// GIF, BMP or TIFF picture of at most kMaxPictureBytes, and is kept as PNG.
#include "platform/db/Variant.h"

#include <cstdint>
#include <string_view>

namespace generic {

constexpr std::uint64_t kMaxPictureBytes = 10'485'760;

// The picture re-encoded as PNG; UserError for anything else (by content, whatever the name),
// a larger file, or a picture that cannot be decoded.
platform::db::Blob ToPng(std::string_view bytes);
// Whether the bytes begin like one of the accepted picture formats.
bool LooksLikePicture(std::string_view bytes);

} // namespace generic
