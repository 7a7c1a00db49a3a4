#pragma once
// Random identifiers from the kernel's generator (session ids, tokens, file names).
#include <cstddef>
#include <string>

namespace platform::web::detail {

// bytes random bytes as lower-case hexadecimal (2 * bytes characters).
std::string randomHex(std::size_t bytes);

} // namespace platform::web::detail
