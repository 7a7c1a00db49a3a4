#pragma once
#include <string>
#include <string_view>

namespace platform::web::server {

// gzip (RFC 1952) of data at zlib's default level.
std::string gzip(std::string_view data);

} // namespace platform::web::server
