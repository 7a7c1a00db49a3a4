#pragma once
// The way screens reach the current session's database: dataset openers, single values,
// statements, and converters of fields and variants that never raise. Each call finds the
// session through CurrentSession() and uses its connection Conn; nothing here keeps state.
//
// The openers show a failure as an error box on the main page (a short text in the session's
// language with the database's message); the SQL goes to the application log, not the browser.
#include "library/CurrencyId.h"
#include "platform/db/Currency.h"
#include "platform/db/Variant.h"

#include <memory>
#include <string>
#include <vector>

namespace platform::db {
class Connection;
class Dataset;
class Field;
} // namespace platform::db
namespace platform::web {
class Control;
}

// --- Dataset openers
// ------------------------------------------------------------------------------

// (Re)opens dataSet on sql + " where " + where (when where is not empty; it is not trimmed)
// on the session connection, editable unless readOnly. A closed session connection leaves
// dataSet as it was. Failures show the error box and leave the dataset closed; nothing is
// raised. tag names the query in the log. owner is not used (the dataset's owner holds it).
void OpenQueryWhere(platform::web::Control* owner, platform::db::Dataset& dataSet,
                    const std::string& tag, const std::string& sql, const std::string& where,
                    bool readOnly);
// The same, creating the dataset (DS default-constructed) when dataSet is null and the
// session is connected.
template <class DS>
void OpenQueryWhere(platform::web::Control* owner, std::unique_ptr<DS>& dataSet,
                    const std::string& tag, const std::string& sql, const std::string& where,
                    bool readOnly);
// The same steps; the settings store's name for it.
void OpenServerQueryWhere(platform::web::Control* owner,
                          std::unique_ptr<platform::db::Dataset>& dataSet, const std::string& tag,
                          const std::string& sql, const std::string& where, bool readOnly);
// dataSet (closed and reused, or made when null) opened on sql; nullptr when the session is
// not connected or the open failed (after the error box).
platform::db::Dataset* OpenLookupQuery(platform::web::Control* owner,
                                       std::unique_ptr<platform::db::Dataset>& dataSet,
                                       const std::string& sql, bool readOnly);
// A new dataset on the given connection, open on sql; nullptr after the error box when the
// open failed.
std::unique_ptr<platform::db::Dataset> OpenADOQuery(platform::db::Connection& connection,
                                                    const std::string& sql, bool readOnly);

// Whether the session connection is open (false outside a session).
bool SessionConnected();

// --- Single values and statements on the session connection ------------------------------------
// Each forwards to Conn's operation of the same meaning; the overloads with params bind "?"
// placeholders (text a user typed goes there, never into criteria).

platform::db::Variant SessionDLookup(const std::string& tableName, const std::string& fieldName,
                                     const std::string& criteria);
platform::db::Variant SessionDLookup(const std::string& tableName, const std::string& fieldName,
                                     const std::string& criteria,
                                     const std::vector<platform::db::Variant>& params);
platform::db::Variant SessionGetNextID(const std::string& tableName, const std::string& fieldName,
                                       const std::string& criteria);
platform::db::Variant GetNextIDValue(const std::string& tableName, const std::string& fieldName,
                                     const std::string& criteria);
int SessionDCount(const std::string& tableName, const std::string& criteria);
int SessionDCount(const std::string& tableName, const std::string& criteria,
                  const std::vector<platform::db::Variant>& params);
// False on a database error (the message stays in Conn.ErrorMessage) or when not connected.
bool SessionExec(const std::string& sql);
bool SessionExec(const std::string& sql, const std::vector<platform::db::Variant>& params);

// --- Other operations ---------------------------------------------------------------------------

// The after-post and after-delete hook of edit screens: does nothing, returns true.
bool DataSetSaved(platform::db::Dataset* dataSet, const std::string& tag, bool flag);
// fieldName is among the table's columns, compared exactly (case counts).
bool TableHasField(platform::db::Connection& connection, const std::string& tableName,
                   const std::string& fieldName);

// --- Converters (never raise; the fallback is 0, "0", "" or false) -------------------------------

int FieldAsInt(const platform::db::Field* field, bool useOldValue = false);
void FieldAsIntText(const platform::db::Field* field, std::string& s);
void FieldAsTrimText(const platform::db::Field* field, std::string& s);
void FieldAsTextOrZero(const platform::db::Field* field, std::string& s);
bool FieldAsBool(const platform::db::Field* field);
platform::db::Currency FieldAsCurr(const platform::db::Field* field, bool useOldValue = false);
void FieldAsCurrText(const platform::db::Field* field, std::string& s);
void VarAsTextOrZero(const platform::db::Variant& v, std::string& s);
int VarAsInt(const platform::db::Variant& v);
void VarAsIntText(const platform::db::Variant& v, std::string& s);
platform::db::Currency VarAsCurr(const platform::db::Variant& v);

// --- Template definition -------------------------------------------------------------------------

template <class DS>
void OpenQueryWhere(platform::web::Control* owner, std::unique_ptr<DS>& dataSet,
                    const std::string& tag, const std::string& sql, const std::string& where,
                    bool readOnly)
{
    if (!SessionConnected())
        return;
    if (!dataSet)
        dataSet = std::make_unique<DS>();
    OpenQueryWhere(owner, static_cast<platform::db::Dataset&>(*dataSet), tag, sql, where, readOnly);
}
