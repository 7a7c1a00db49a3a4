#include "common/SessionData.h"

#include "common/AppLog.h"
#include "common/AppTexts.h"
#include "common/SessionConnection.h"
#include "library/LibUtils.h"
#include "platform/db/Catalog.h"
#include "platform/db/Dataset.h"
#include "platform/db/Error.h"
#include "platform/db/ErrorText.h"
#include "platform/db/Field.h"
#include "session/SessionContext.h"

#include <cmath>

using platform::db::Currency;
using platform::db::Variant;

namespace {

Tx11AdoConnection* sessionConn()
{
    SessionContext* m = CurrentSessionOrNull();
    return m && m->Conn.isOpen() ? &m->Conn : nullptr;
}

// The box says what failed in the user's language; the engine's words and the SQL go to
// the log only.
void reportOpenFailure(const std::string& where, const std::exception& e, const std::string& sql)
{
    AppendLogLine(where + ":" + platform::db::logText(e) + "\r\n" + sql);
    ShowErrorMsg(nullptr, ChooseText("تعذر فتح البيانات:", "The data could not be opened:") +
                              "\r\n" + platform::db::userText(e, IsArabicSession()));
}

bool openDataset(platform::db::Dataset& ds, platform::db::Connection& conn, const std::string& tag,
                 const std::string& sql, const std::string& fullSql, bool readOnly)
{
    try {
        if (ds.active())
            ds.close();
        ds.setConnection(&conn);
        ds.setCommandText(fullSql);
        ds.setReadOnly(readOnly);
    } catch (const std::exception& e) {
        reportOpenFailure(tag, e, sql);
        return false;
    }
    try {
        ds.open();
        return true;
    } catch (const std::exception& e) {
        reportOpenFailure(tag, e, sql);
        return false;
    }
}

// Variant text: Booleans as "TRUE"/"FALSE", null and empty as "".
std::string variantText(const Variant& v)
{
    switch (v.kind()) {
    case platform::db::VariantKind::Empty:
    case platform::db::VariantKind::Null:
        return {};
    case platform::db::VariantKind::Boolean:
        return VariantToText(v.asBool());
    case platform::db::VariantKind::Integer:
        return VariantToText(static_cast<long long>(v.asInt64()));
    case platform::db::VariantKind::Float:
        return VariantToText(v.toDouble());
    default:
        return v.toString();
    }
}

Currency roundedCurrency(double d)
{
    return Currency::fromDouble(d); // four decimals, half away from zero
}

} // namespace

// --- Openers
// ------------------------------------------------------------------------------------------

bool SessionConnected()
{
    return sessionConn() != nullptr;
}

void OpenQueryWhere(platform::web::Control*, platform::db::Dataset& dataSet, const std::string& tag,
                    const std::string& sql, const std::string& where, bool readOnly)
{
    Tx11AdoConnection* conn = sessionConn();
    if (!conn)
        return;
    std::string full = sql;
    if (!where.empty())
        full += " where " + where;
    openDataset(dataSet, *conn, "OpenQueryWhere(" + tag + ")", sql, full, readOnly);
}

void OpenServerQueryWhere(platform::web::Control* owner,
                          std::unique_ptr<platform::db::Dataset>& dataSet, const std::string& tag,
                          const std::string& sql, const std::string& where, bool readOnly)
{
    OpenQueryWhere(owner, dataSet, tag, sql, where, readOnly);
}

platform::db::Dataset* OpenLookupQuery(platform::web::Control*,
                                       std::unique_ptr<platform::db::Dataset>& dataSet,
                                       const std::string& sql, bool readOnly)
{
    Tx11AdoConnection* conn = sessionConn();
    if (!conn)
        return nullptr;
    if (!dataSet)
        dataSet = std::make_unique<platform::db::Dataset>();
    return openDataset(*dataSet, *conn, "OpenLookupQuery", sql, sql, readOnly) ? dataSet.get()
                                                                               : nullptr;
}

std::unique_ptr<platform::db::Dataset> OpenADOQuery(platform::db::Connection& connection,
                                                    const std::string& sql, bool readOnly)
{
    auto ds = std::make_unique<platform::db::Dataset>();
    if (!openDataset(*ds, connection, "OpenRecordset", sql, sql, readOnly))
        return nullptr;
    return ds;
}

// --- Single values and statements -------------------------------------------------------------

Variant SessionDLookup(const std::string& tableName, const std::string& fieldName,
                       const std::string& criteria)
{
    SessionContext* m = CurrentSessionOrNull();
    return m ? m->Conn.DLookup(tableName, fieldName, criteria) : Variant();
}

Variant SessionDLookup(const std::string& tableName, const std::string& fieldName,
                       const std::string& criteria, const std::vector<Variant>& params)
{
    SessionContext* m = CurrentSessionOrNull();
    return m ? m->Conn.DLookup(tableName, fieldName, criteria, params) : Variant();
}

Variant SessionGetNextID(const std::string& tableName, const std::string& fieldName,
                         const std::string& criteria)
{
    SessionContext* m = CurrentSessionOrNull();
    return m ? m->Conn.GetNextID(tableName, fieldName, criteria) : Variant();
}

Variant GetNextIDValue(const std::string& tableName, const std::string& fieldName,
                       const std::string& criteria)
{
    return SessionGetNextID(tableName, fieldName, criteria);
}

int SessionDCount(const std::string& tableName, const std::string& criteria)
{
    SessionContext* m = CurrentSessionOrNull();
    return m ? m->Conn.DCount(tableName, criteria) : 0;
}

int SessionDCount(const std::string& tableName, const std::string& criteria,
                  const std::vector<Variant>& params)
{
    SessionContext* m = CurrentSessionOrNull();
    return m ? m->Conn.DCount(tableName, criteria, params) : 0;
}

bool SessionExec(const std::string& sql)
{
    SessionContext* m = CurrentSessionOrNull();
    return m && m->Conn.Exec(sql);
}

bool SessionExec(const std::string& sql, const std::vector<Variant>& params)
{
    SessionContext* m = CurrentSessionOrNull();
    return m && m->Conn.Exec(sql, params);
}

// --- Other operations ---------------------------------------------------------------------------

bool DataSetSaved(platform::db::Dataset*, const std::string&, bool)
{
    return true;
}

bool TableHasField(platform::db::Connection& connection, const std::string& tableName,
                   const std::string& fieldName)
{
    try {
        for (const auto& c : platform::db::Catalog(connection).columns(tableName))
            if (c.name == fieldName)
                return true;
    } catch (const platform::db::Error&) {
        // A table that cannot be read offers no field; the caller goes on without it.
    }
    return false;
}

// --- Converters ---------------------------------------------------------------------------------

int FieldAsInt(const platform::db::Field* field, bool useOldValue)
{
    try {
        if (!field)
            return 0;
        if (useOldValue)
            return StrToIntOrZero(variantText(field->oldValue()));
        return field->isNull() ? 0 : field->asInteger();
    } catch (const std::exception&) {
        // not convertible: the fallback (converters never raise)
        return 0;
    }
}

void FieldAsIntText(const platform::db::Field* field, std::string& s)
{
    s = std::to_string(FieldAsInt(field));
}

void FieldAsTrimText(const platform::db::Field* field, std::string& s)
{
    try {
        s = field && !field->isNull() ? Trim(field->asString()) : std::string();
    } catch (const std::exception&) {
        // not convertible: the fallback (converters never raise)
        s.clear();
    }
}

void FieldAsTextOrZero(const platform::db::Field* field, std::string& s)
{
    try {
        s = field && !field->isNull() ? field->asString() : std::string();
        if (Trim(s).empty())
            s = "0";
    } catch (const std::exception&) {
        // not convertible: the fallback (converters never raise)
        s = "0";
    }
}

bool FieldAsBool(const platform::db::Field* field)
{
    try {
        return field && !field->isNull() && field->asBoolean();
    } catch (const std::exception&) {
        // not convertible: the fallback (converters never raise)
        return false;
    }
}

Currency FieldAsCurr(const platform::db::Field* field, bool useOldValue)
{
    try {
        if (!field)
            return {};
        if (useOldValue)
            return roundedCurrency(StrToFloatOrZero(Trim(variantText(field->oldValue()))));
        return field->isNull() ? Currency() : field->asCurrency();
    } catch (const std::exception&) {
        // not convertible: the fallback (converters never raise)
        return {};
    }
}

void FieldAsCurrText(const platform::db::Field* field, std::string& s)
{
    try {
        s = FieldAsCurr(field).toString();
    } catch (const std::exception&) {
        // not convertible: the fallback (converters never raise)
        s = "0";
    }
}

void VarAsTextOrZero(const Variant& v, std::string& s)
{
    try {
        s = variantText(v);
        if (Trim(s).empty())
            s = "0";
    } catch (const std::exception&) {
        // not convertible: the fallback (converters never raise)
        s = "0";
    }
}

int VarAsInt(const Variant& v)
{
    std::string s;
    VarAsTextOrZero(v, s);
    return StrToIntOrZero(Trim(s));
}

void VarAsIntText(const Variant& v, std::string& s)
{
    s = std::to_string(VarAsInt(v));
}

Currency VarAsCurr(const Variant& v)
{
    try {
        return roundedCurrency(StrToFloatOrZero(Trim(variantText(v))));
    } catch (const std::exception&) {
        // not convertible: the fallback (converters never raise)
        return {};
    }
}
