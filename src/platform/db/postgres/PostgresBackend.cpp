// PostgreSQL engine over libpq: keyword/value connection parameters, UTF-8, every value bound
// as a parameter, results read in text form and converted by column type.
#include "platform/db/Error.h"
#include "platform/db/detail/Backend.h"
#include "platform/db/postgres/PostgresTypes.h"

#include <libpq-fe.h>

#include <poll.h>

#include <cerrno>
#include <charconv>
#include <cstring>

namespace platform::db::detail {

namespace {

// Type OIDs of the built-in types this layer reads (pg_type.dat).
enum : Oid {
    BoolOid = 16,
    ByteaOid = 17,
    NameOid = 19,
    Int8Oid = 20,
    Int2Oid = 21,
    Int4Oid = 23,
    TextOid = 25,
    OidOid = 26,
    Float4Oid = 700,
    Float8Oid = 701,
    MoneyOid = 790,
    BpcharOid = 1042,
    VarcharOid = 1043,
    DateOid = 1082,
    TimeOid = 1083,
    TimestampOid = 1114,
    TimestampTzOid = 1184,
    NumericOid = 1700,
    UuidOid = 2950,
};

void quietNotices(void*, const char*) {}

[[noreturn]] void raise(PGconn* conn, const PGresult* res, const std::string& sql)
{
    const char* state = res ? PQresultErrorField(res, PG_DIAG_SQLSTATE) : nullptr;
    const char* primary = res ? PQresultErrorField(res, PG_DIAG_MESSAGE_PRIMARY) : nullptr;
    std::string msg = primary ? primary : PQerrorMessage(conn);
    while (!msg.empty() && (msg.back() == '\n' || msg.back() == ' '))
        msg.pop_back();
    const std::string code = state ? state : "";
    // 08P01 (protocol violation) is a bad request on a healthy connection, not a lost one.
    if (PQstatus(conn) == CONNECTION_BAD || (code.rfind("08", 0) == 0 && code != "08P01") ||
        code == "57P01" || code == "57P02" || code == "57P03")
        throw ConnectionError(msg.empty() ? "connection to the server was lost" : msg, sql, code);
    if (code == "23505")
        throw UniqueViolation(msg, sql, code);
    if (code == "40001" || code == "40P01" || code == "55P03")
        throw SerializationFailure(msg, sql, code);
    throw SqlError(msg, sql, code);
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return 0;
}

class PostgresBackend final : public Backend {
public:
    explicit PostgresBackend(const ConnectionParams& p)
    {
        std::vector<const char*> keys, values;
        bool hasTimeout = false;
        for (const auto& [k, v] : p.server) {
            if (k == "client_encoding")
                continue; // always UTF-8: every string in the program is
            hasTimeout = hasTimeout || k == "connect_timeout";
            keys.push_back(k.c_str());
            values.push_back(v.c_str());
        }
        keys.push_back("client_encoding");
        values.push_back("UTF8");
        if (!hasTimeout) { // an unreachable server fails in seconds, not minutes
            keys.push_back("connect_timeout");
            values.push_back("10");
        }
        keys.push_back(nullptr);
        values.push_back(nullptr);
        // expand_dbname = 0: a database name is only ever a name, never more parameters.
        conn_ = PQconnectdbParams(keys.data(), values.data(), 0);
        if (!conn_ || PQstatus(conn_) != CONNECTION_OK) {
            std::string msg = conn_ ? PQerrorMessage(conn_) : "out of memory";
            while (!msg.empty() && (msg.back() == '\n' || msg.back() == ' '))
                msg.pop_back();
            PQfinish(conn_);
            conn_ = nullptr;
            throw ConnectionError("cannot connect to the database server: " + msg);
        }
        PQsetNoticeProcessor(conn_, quietNotices, nullptr);
    }

    ~PostgresBackend() override { PQfinish(conn_); }

    bool inTransaction() const override
    {
        const auto s = PQtransactionStatus(conn_);
        return s == PQTRANS_INTRANS || s == PQTRANS_INERROR || s == PQTRANS_ACTIVE;
    }

    bool isAlive() const override { return !lost_ && PQstatus(conn_) == CONNECTION_OK; }

    bool inFailedTransaction() const override
    {
        return PQtransactionStatus(conn_) == PQTRANS_INERROR;
    }

    // An idle connection receives nothing unasked unless the server is ending it (the FATAL
    // message of a terminated backend, before the end of file that may follow a moment later)
    // or reports a changed setting, which is rare. Either way it is not handed out again: a
    // fresh connection costs less than a statement lost to a dying one.
    bool readyForReuse() override
    {
        if (!isAlive())
            return false;
        pollfd p{PQsocket(conn_), POLLIN, 0};
        int r = 0;
        do
            r = ::poll(&p, 1, 0);
        while (r < 0 && errno == EINTR);
        if (r != 0) {
            lost_ = true;
            return false;
        }
        return PQtransactionStatus(conn_) == PQTRANS_IDLE;
    }

    QueryResult run(const std::string& sql, std::span<const Variant> params, bool wantRows) override
    {
        const int n = static_cast<int>(params.size());
        std::vector<std::string> texts(n);
        std::vector<const char*> values(n);
        std::vector<int> lengths(n), formats(n);
        std::vector<Oid> types(n);
        for (int i = 0; i < n; ++i) {
            const Variant& v = params[i];
            types[i] = 0; // the server infers the type from the context, as for a literal
            switch (v.kind()) {
            case VariantKind::Empty:
            case VariantKind::Null:
                values[i] = nullptr;
                break;
            case VariantKind::Blob:
                types[i] = ByteaOid;
                formats[i] = 1;
                values[i] = reinterpret_cast<const char*>(v.asBlob().data());
                lengths[i] = static_cast<int>(v.asBlob().size());
                if (!values[i])
                    values[i] = "";
                break;
            case VariantKind::Float: {
                // Shortest text that reads back as the same double (not the display form).
                char buf[32];
                auto res = std::to_chars(buf, buf + sizeof buf, v.asDouble());
                texts[i].assign(buf, res.ptr);
                values[i] = texts[i].c_str();
                break;
            }
            case VariantKind::Boolean:
                texts[i] = v.asBool() ? "1" : "0"; // reads as a bit/smallint and as a boolean
                values[i] = texts[i].c_str();
                break;
            default:
                texts[i] = v.toString();
                values[i] = texts[i].c_str();
                break;
            }
        }
        PGresult* res = PQexecParams(conn_, sql.c_str(), n, n ? types.data() : nullptr,
                                     n ? values.data() : nullptr, n ? lengths.data() : nullptr,
                                     n ? formats.data() : nullptr, 0);
        struct Clear {
            PGresult* r;
            ~Clear() { PQclear(r); }
        } clear{res};
        const auto status = res ? PQresultStatus(res) : PGRES_FATAL_ERROR;
        if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK &&
            status != PGRES_EMPTY_QUERY) {
            try {
                raise(conn_, res, sql);
            } catch (const ConnectionError&) {
                lost_ = true; // the server ended this session; only a new connection helps
                throw;
            }
        }

        QueryResult r;
        if (status == PGRES_COMMAND_OK) {
            const char* t = PQcmdTuples(res);
            r.affected = (t && *t) ? std::atoll(t) : 0;
        }
        if (status != PGRES_TUPLES_OK)
            return r;
        const int cols = PQnfields(res), rows = PQntuples(res);
        r.columns.resize(cols);
        for (int c = 0; c < cols; ++c) {
            r.columns[c].name = PQfname(res, c);
            describe(PQftype(res, c), PQfmod(res, c), r.columns[c]);
        }
        r.rows = RowStore(cols);
        if (!wantRows)
            return r;
        r.rows.reserve(static_cast<std::size_t>(rows), static_cast<std::size_t>(rows) * cols * 8);
        std::string scratch;
        for (int row = 0; row < rows; ++row) {
            r.rows.beginRow();
            for (int c = 0; c < cols; ++c) {
                if (PQgetisnull(res, row, c)) {
                    r.rows.addNull();
                    continue;
                }
                const char* text = PQgetvalue(res, row, c);
                const int len = PQgetlength(res, row, c);
                addCell(r.rows, PQftype(res, c), r.columns[c].type, text, len);
            }
            r.rows.endRow();
        }
        return r;
    }

private:
    static void describe(Oid type, int mod, ColumnMeta& m)
    {
        const PgType t = postgresType(type, mod);
        m.type = t.type;
        m.size = t.size;
    }

    static void addCell(RowStore& rows, Oid type, FieldType ft, const char* text, int len)
    {
        switch (type) {
        case BoolOid:
            rows.addBool(text[0] == 't');
            return;
        case Int2Oid:
        case Int4Oid:
        case Int8Oid:
        case OidOid:
            rows.addInt(std::atoll(text));
            return;
        case Float4Oid:
        case Float8Oid: {
            double d = 0;
            parseDouble(std::string_view(text, len), d);
            rows.addFloat(d);
            return;
        }
        case NumericOid:
        case MoneyOid: {
            const std::string_view t(text, len);
            if (ft == FieldType::Currency) {
                if (auto c = Currency::parse(t)) {
                    rows.addCurrency(*c);
                    return;
                }
            }
            double d = 0;
            parseDouble(t, d);
            rows.addFloat(d);
            return;
        }
        case ByteaOid: {
            // Text form of bytea is "\x" followed by hex digits.
            Blob b;
            if (len >= 2 && text[0] == '\\' && text[1] == 'x') {
                b.reserve((len - 2) / 2);
                for (int i = 2; i + 1 < len; i += 2)
                    b.push_back(
                        static_cast<std::uint8_t>(hexValue(text[i]) * 16 + hexValue(text[i + 1])));
            } else
                b.assign(text, text + len);
            rows.addBlob(b);
            return;
        }
        default:
            rows.addText(std::string_view(text, len));
            return;
        }
    }

    PGconn* conn_ = nullptr;
    bool lost_ = false;
};

} // namespace

std::unique_ptr<Backend> openPostgres(const ConnectionParams& params)
{
    return std::make_unique<PostgresBackend>(params);
}

} // namespace platform::db::detail
