#pragma once
// PostgreSQL type OIDs and modifiers read as field types.
#include "platform/db/FieldType.h"

namespace platform::db::detail {

struct PgType {
    FieldType type = FieldType::String;
    int size = 0;
};

PgType postgresType(unsigned oid, int typmod);

} // namespace platform::db::detail
