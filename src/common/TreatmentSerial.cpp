/*
 * Takes a new Doc_TreatmentStore record's numbers with two nextKey reads on Treatment_id: one over
 * the whole table gives the key, and one within a scope built from the settings gives the order
 * number. The serial is then composed from the order number, not from the key.
 * InsertTreatmentWithSerial wraps these reads together with the caller's insert, and
 * NewTreatmentSerial writes the results into the editor's fields.
 */
#include "common/TreatmentSerial.h"

#include "common/SessionConnection.h"
#include "common/TextUtils.h"
#include "library/TAppSetupDataRec.h"
#include "platform/db/Connection.h"
#include "platform/db/Field.h"
#include "platform/db/Keys.h"
#include "platform/db/Transaction.h"
#include "session/SessionContext.h"

#include <optional>

using platform::db::Connection;
using platform::db::Currency;
using platform::db::Params;
using platform::db::Transaction;
using platform::db::TransactionMode;

namespace {

std::string partText(const std::string& part, int digits, TCurrencyId order, TCurrencyId dept,
                     int date)
{
    std::string s;
    if (part == "Treatment_id")
        ZeroPadCurr(digits, s, Currency::fromInt(order));
    else if (part == "Treatment_Date")
        IntDateToText(date, s);
    else if (part == "Dept_id")
        ZeroPadCurr(digits, s, Currency::fromInt(dept));
    return s;
}

bool isPart(const std::string& part)
{
    return part == "Treatment_id" || part == "Treatment_Date" || part == "Dept_id";
}

} // namespace

void ZeroPadCurr(int Digits, std::string& S, Currency Value)
{
    S = Value.toString();
    if (Digits > 0) {
        // Only the low four bits count, so the width is 0 to 15: with Digits 5 the text "42"
        // becomes "00042", Digits 21 also gives width 5, and Digits 16 gives width 0, so there is
        // no padding.
        const std::size_t width = static_cast<std::size_t>(Digits & 15);
        if (S.size() < width)
            S.insert(0, width - S.size(), '0');
    }
}

std::string ComposeTreatmentSerial(const TAppSetupDataRec& settings, TCurrencyId order,
                                   TCurrencyId DeptId, int TreatDate)
{
    if (!settings.UseCustomSerial)
        return Currency::fromInt(order).toString();
    const std::string& sep = settings.TreatSerialSepartor;
    std::string s;
    // Example: the parts are Treatment_id with 4 digits, then Treatment_Date, then an unknown
    // part, the separator is "/", and the order text is "7". s becomes "0007 " and then "0007 /" +
    // date + " ", keeping the trailing blank. When part 1 is not a part, s starts with the
    // separator.
    if (isPart(settings.TreatPart1))
        s = partText(settings.TreatPart1, settings.TreatPart1Digits, order, DeptId, TreatDate) +
            " ";
    if (isPart(settings.TreatPart2))
        s += sep +
             partText(settings.TreatPart2, settings.TreatPart2Digits, order, DeptId, TreatDate) +
             " ";
    if (isPart(settings.TreatPart3))
        s += sep +
             partText(settings.TreatPart3, settings.TreatPart3Digits, order, DeptId, TreatDate);
    return s;
}

TTreatmentNumbers TakeTreatmentNumbers(Connection& conn, const TAppSetupDataRec& settings,
                                       int TreatTypeId, TCurrencyId DeptId, int TreatDate)
{
    std::string scope;
    Params params;
    // Placeholders and params are appended in the same order. With both flags the scope is
    // "(Treat_type_Id = ?) and (Dept_id = ?)", bound to the type id and then the department. With
    // neither flag it stays empty and the order number is read without a condition.
    if (settings.Each_treatment_type_has_a_separate_arrangement) {
        scope = "(Treat_type_Id = ?)";
        params.push_back(TreatTypeId);
    }
    if (settings.Each_dept_has_separate_Order) {
        scope += scope.empty() ? "(Dept_id = ?)" : " and (Dept_id = ?)";
        params.push_back(Currency::fromInt(DeptId));
    }
    TTreatmentNumbers n;
    n.Treatment_id =
        platform::db::nextKey(conn, "Doc_TreatmentStore", "Treatment_id").toCurrency().roundToInt();
    n.Treatment_id_ =
        platform::db::nextKey(conn, "Doc_TreatmentStore", "Treatment_id", scope, params)
            .toCurrency()
            .roundToInt();
    n.treatment_Serial = ComposeTreatmentSerial(settings, n.Treatment_id_, DeptId, TreatDate);
    return n;
}

TTreatmentNumbers
InsertTreatmentWithSerial(Connection& conn, const TAppSetupDataRec& settings, int TreatTypeId,
                          TCurrencyId DeptId, int TreatDate,
                          const std::function<void(const TTreatmentNumbers& numbers)>& insert)
{
    std::optional<Transaction> tx;
    // A connection already in an immediate transaction is joined, so tx stays empty and the caller
    // commits. Otherwise tx owns the transaction, and an exception from the reads or from insert
    // leaves commit unreached.
    if (!(conn.inTransaction() && conn.transactionMode() == TransactionMode::Immediate))
        tx.emplace(conn, TransactionMode::Immediate);
    const TTreatmentNumbers n =
        TakeTreatmentNumbers(conn, settings, TreatTypeId, DeptId, TreatDate);
    // An empty insert is allowed: the numbers are still taken, committed and returned.
    if (insert)
        insert(n);
    if (tx)
        tx->commit();
    return n;
}

void NewTreatmentSerial(platform::db::Field& OrderField, platform::db::Field& SerialField,
                        int TreatTypeId, TCurrencyId DeptId, int TreatDate)
{
    SessionContext& m = CurrentSession();
    const TTreatmentNumbers n =
        TakeTreatmentNumbers(m.Conn, m.AppSettings, TreatTypeId, DeptId, TreatDate);
    // The order field receives the scoped order number; the key n.Treatment_id is not written
    // here.
    OrderField.setAsCurrency(Currency::fromInt(n.Treatment_id_));
    SerialField.setAsString(n.treatment_Serial);
}
