#pragma once
// A transaction held by a scope: rolled back when the object goes without commit().
#include "platform/db/Connection.h"

namespace platform::db {

class Transaction {
public:
    // Begins at once. UsageError when the connection already has a transaction.
    explicit Transaction(Connection& conn, TransactionMode mode = TransactionMode::Deferred);
    ~Transaction(); // rolls back unless committed; never throws
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    // UsageError when already committed or rolled back. A failed commit leaves the
    // transaction rolled back and throws the engine's error.
    void commit();
    void rollback();
    bool isActive() const { return active_; }
    TransactionMode mode() const { return mode_; }
    Connection& connection() const { return conn_; }

private:
    Connection& conn_;
    TransactionMode mode_;
    bool active_ = false;
};

} // namespace platform::db
