#pragma once
// Numbers of a new correspondence record (Doc_TreatmentStore): its key Treatment_id, its order
// number Treatment_id_ within its numbering scope, and its serial text composed from the parts
// the general options choose (TreatPart1..3, their digits and the separator).
//
// The order number is the greatest key among the stored records of the scope plus one, so
// numbers rise within a scope without being consecutive. Everything is read inside the write
// transaction that inserts the record: two sessions posting at once never share a key, an
// order number or a serial.
#include "library/CurrencyId.h"
#include "platform/db/Currency.h"

#include <functional>
#include <string>

namespace platform::db {
class Connection;
class Field;
} // namespace platform::db
struct TAppSetupDataRec;

struct TTreatmentNumbers {
    TCurrencyId Treatment_id = 0;  // the record's key
    TCurrencyId Treatment_id_ = 0; // its order number within the scope
    std::string treatment_Serial;
};

// S := the currency text of Value, left-padded with "0" to (Digits and 15) characters when
// Digits > 0; a longer text is left as it is.
void ZeroPadCurr(int Digits, std::string& S, platform::db::Currency Value);

// The serial text of order number order: the order number alone without UseCustomSerial, else
// part 1 + " ", separator + part 2 + " ", separator + part 3, where a part is the padded order
// number ("Treatment_id"), the date in the session's language ("Treatment_Date"), the padded
// department ("Dept_id"), or nothing at all, separator included, for anything else.
std::string ComposeTreatmentSerial(const TAppSetupDataRec& settings, TCurrencyId order,
                                   TCurrencyId DeptId, int TreatDate);

// Key, order number and serial of a new record of the given type, department and date. Must
// run inside a write transaction (platform::db::Transaction, TransactionMode::Immediate) that
// also inserts the record; UsageError otherwise.
TTreatmentNumbers TakeTreatmentNumbers(platform::db::Connection& conn,
                                       const TAppSetupDataRec& settings, int TreatTypeId,
                                       TCurrencyId DeptId, int TreatDate);

// Opens a write transaction on conn, takes the numbers and runs insert(numbers) in it, then
// commits. Any failure rolls back and propagates. Joins the caller's immediate transaction
// when one is open.
TTreatmentNumbers
InsertTreatmentWithSerial(platform::db::Connection& conn, const TAppSetupDataRec& settings,
                          int TreatTypeId, TCurrencyId DeptId, int TreatDate,
                          const std::function<void(const TTreatmentNumbers& numbers)>& insert);

// For the correspondence editor's post: sets the record's order number and serial fields with
// the session's settings, on the session connection. Call it inside the write transaction that
// posts the record (UsageError otherwise).
void NewTreatmentSerial(platform::db::Field& OrderField, platform::db::Field& SerialField,
                        int TreatTypeId, TCurrencyId DeptId, int TreatDate);
