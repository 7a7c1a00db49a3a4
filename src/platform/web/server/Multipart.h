#pragma once
// multipart/form-data bodies of uploads: the file parts, their names as sent, their bytes.
#include "platform/web/Application.h"

#include <optional>
#include <string_view>
#include <vector>

namespace platform::web::server {

// The boundary of a multipart Content-Type header value; empty when it has none.
std::string multipartBoundary(std::string_view contentType);
// The parts that carry a file (a filename parameter); std::nullopt for a malformed body.
std::optional<std::vector<UploadPart>> parseMultipart(std::string_view body,
                                                      std::string_view boundary);

} // namespace platform::web::server
