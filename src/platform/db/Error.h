#pragma once
// The data layer's errors, classed by cause, under the program's root (platform/base/Error.h).
// The message is the engine's or the layer's own and, like the statement that failed and the
// engine's code, is meant for the log: the boundaries that show errors to users show a text of
// their own for each kind instead.
#include "platform/base/Error.h"

#include <string>

namespace platform::db {

enum class ErrorKind {
    Connection,           // the server or file is gone or cannot be opened
    UniqueViolation,      // a unique index or primary key refused the row
    SerializationFailure, // a concurrent writer won (busy, deadlock, serialization); retry may work
    Busy,       // every pooled connection stayed in use for the whole wait; nothing was run
    Usage,      // the caller used the layer wrongly (double commit, edit outside edit mode)
    Conversion, // a value cannot be converted to the asked type ("abc" as integer)
    Sql,        // any other error the engine reported
};

class Error : public platform::Error {
public:
    Error(ErrorKind kind, const std::string& message, std::string sql = {}, std::string code = {});

    ErrorKind kind() const { return kind_; }
    // The statement that failed, when there was one; meant for the log, not for users.
    const std::string& sql() const { return sql_; }
    // SQLSTATE on PostgreSQL, the extended result name on SQLite; empty for layer errors.
    const std::string& code() const { return code_; }

private:
    ErrorKind kind_;
    std::string sql_;
    std::string code_;
};

class ConnectionError : public Error {
public:
    explicit ConnectionError(const std::string& message, std::string sql = {},
                             std::string code = {})
        : Error(ErrorKind::Connection, message, std::move(sql), std::move(code))
    {
    }
};

class UniqueViolation : public Error {
public:
    explicit UniqueViolation(const std::string& message, std::string sql = {},
                             std::string code = {})
        : Error(ErrorKind::UniqueViolation, message, std::move(sql), std::move(code))
    {
    }
};

class SerializationFailure : public Error {
public:
    explicit SerializationFailure(const std::string& message, std::string sql = {},
                                  std::string code = {})
        : Error(ErrorKind::SerializationFailure, message, std::move(sql), std::move(code))
    {
    }
};

// A borrow from a Pool waited its whole time; the statement was not sent, retry may work.
class PoolTimeout : public Error {
public:
    explicit PoolTimeout(const std::string& message) : Error(ErrorKind::Busy, message) {}
};

class UsageError : public Error {
public:
    explicit UsageError(const std::string& message) : Error(ErrorKind::Usage, message) {}
};

class ConversionError : public Error {
public:
    explicit ConversionError(const std::string& message) : Error(ErrorKind::Conversion, message) {}
};

class SqlError : public Error {
public:
    explicit SqlError(const std::string& message, std::string sql = {}, std::string code = {})
        : Error(ErrorKind::Sql, message, std::move(sql), std::move(code))
    {
    }
};

} // namespace platform::db
