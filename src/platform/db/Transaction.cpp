#include "platform/db/Transaction.h"

#include "platform/db/Error.h"

namespace platform::db {

Transaction::Transaction(Connection& conn, TransactionMode mode) : conn_(conn), mode_(mode)
{
    if (conn_.inTransaction())
        throw UsageError("a transaction is already active on this connection");
    if (conn_.engine() == Engine::SQLite)
        conn_.execute(mode == TransactionMode::Immediate ? "BEGIN IMMEDIATE" : "BEGIN DEFERRED");
    else
        conn_.execute("BEGIN ISOLATION LEVEL READ COMMITTED");
    active_ = true;
    conn_.setTransactionMode(true, mode_);
}

Transaction::~Transaction()
{
    if (!active_)
        return;
    try {
        rollback();
    } catch (...) {
        // A rollback on a lost connection has nothing left to undo.
    }
}

void Transaction::commit()
{
    if (!active_)
        throw UsageError("the transaction has already ended");
    active_ = false;
    conn_.setTransactionMode(false, TransactionMode::Deferred);
    try {
        // PostgreSQL answers COMMIT of a spoiled transaction with a silent rollback; say so.
        if (conn_.inFailedTransaction())
            throw SqlError("the transaction was rolled back after an earlier error");
        conn_.execute("COMMIT");
    } catch (...) {
        try {
            if (conn_.inTransaction())
                conn_.execute("ROLLBACK");
        } catch (const Error&) {
            // The commit's own error is the one to report; the server rolls back on its own
            // when the connection is gone.
        }
        throw;
    }
}

void Transaction::rollback()
{
    if (!active_)
        throw UsageError("the transaction has already ended");
    active_ = false;
    conn_.setTransactionMode(false, TransactionMode::Deferred);
    if (conn_.isOpen() && conn_.inTransaction())
        conn_.execute("ROLLBACK");
}

} // namespace platform::db
