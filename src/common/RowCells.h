#pragma once
// Small readers the list screens share: a text in the browser session's language, and the cells
// of query rows as numbers and texts.
#include <string>

namespace platform::db {
class Variant;
}
namespace platform::web {
struct Text;
}

namespace rowcells {

// The Arabic or the English text, as the current browser session reads.
std::string pick(const platform::web::Text& t);
// 0 for no value.
int intOf(const platform::db::Variant& v);
// Trimmed; "" for no value.
std::string textOf(const platform::db::Variant& v);

} // namespace rowcells
