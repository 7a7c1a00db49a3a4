/*
 * Maps a PostgreSQL column type OID and type modifier to a field type and size; the case numbers
 * are the OIDs the PostgreSQL backend names, and any other OID reads as String.
 */
#include "platform/db/postgres/PostgresTypes.h"

namespace platform::db::detail {

PgType postgresType(unsigned oid, int mod)
{
    switch (oid) {
    case 16:
        return {FieldType::Boolean, 0};
    case 21:
        return {FieldType::SmallInt, 0};
    case 23:
    case 26:
        return {FieldType::Integer, 0};
    case 20:
        return {FieldType::LargeInt, 0};
    case 700:
    case 701:
        return {FieldType::Float, 0};
    case 790:
        return {FieldType::Currency, 0};
    case 1700: {
        // numeric(p,s): typmod = ((p << 16) | s) + 4; -1 when unconstrained (sums, averages).
        const int scale = mod >= 4 ? ((mod - 4) & 0xffff) : -1;
        // numeric(10,2) has typmod (10 << 16 | 2) + 4, giving scale 2 and Currency; numeric(12,6)
        // gives scale 6 and Float; unconstrained (-1) gives scale -1, also Currency.
        return {scale > 4 ? FieldType::Float : FieldType::Currency, 0};
    }
    case 1043:
        // varchar(50) has typmod 54, so its size is 50; an unsized column (-1) gets 0.
        return {FieldType::String, mod >= 4 ? mod - 4 : 0};
    case 1042:
        return {FieldType::FixedChar, mod >= 4 ? mod - 4 : 0};
    case 19:
        return {FieldType::String, 63};
    case 25:
        return {FieldType::Memo, 0};
    case 17:
        return {FieldType::Blob, 0};
    case 1082:
    case 1083:
    case 1114:
    case 1184:
        return {FieldType::DateTime, 0};
    case 2950:
        return {FieldType::Guid, 38};
    default:
        return {FieldType::String, 0};
    }
}

} // namespace platform::db::detail
