#include "common/RowCells.h"

#include "library/LibUtils.h"
#include "platform/db/Variant.h"
#include "platform/web/Session.h"
#include "platform/web/Text.h"

namespace rowcells {

std::string pick(const platform::web::Text& t)
{
    return t.pick(platform::web::Session::current().arabic());
}

int intOf(const platform::db::Variant& v)
{
    return v.isNullOrEmpty() ? 0 : static_cast<int>(v.toInt());
}

std::string textOf(const platform::db::Variant& v)
{
    return v.isNullOrEmpty() ? std::string() : Trim(v.toString());
}

} // namespace rowcells
