#include "domain/correspondence/CorrLookups.h"

#include "platform/base/Error.h"
#include "platform/db/Connection.h"
#include "platform/db/Keys.h"
#include "platform/db/Transaction.h"

#include <algorithm>

namespace db = platform::db;

namespace corr {

const std::vector<TLookupTable>& LookupTables()
{
    static const std::vector<TLookupTable> tables{
        {"Treat_Entity", "TTreatEntityEdit", "Treat_Entity", "Entity_ID", "Entity_Name",
         "Treatment  Entity", "جهات المعاملة "},
        {"Treat_File_OF_Saved", "TTreatFileOFSavededit", "Treat_File_OF_Saved",
         "File_OF_Saved_ID", "File_OF_Saved_Name", "Treatment File OF Saved",
         "ملفات حفظ المعاملة "},
        {"Treat_priority_level", "TTreatpriorityleveledit", "Treat_priority_level",
         "priority_level_ID", "priority_level_Name", "Treatment priority level",
         "اولوية المعاملات "},
        {"Treat_Source_type", "TTreatSourcetypeEdit", "Treat_Source_type", "Treat_Source_type_ID",
         "Treat_Source_type_Name", "Treatment Source Type", "نوع مصدر المعاملة"},
        {"Treat_type", "TTreattypeEdit", "Treat_type", "Type_ID", "type_Name", "Treatment type",
         "نوع المعاملة"},
        {"Treat_Direction", "TTreatDirectionEdit", "Treat_Direction", "Treat_Direction_ID",
         "Treat_Direction_Name", "Treatment Direction", "اتجاه المعاملة"},
        {"Treat_Relationships", "TTreatRelationships", "RelationShips_Type", "Rel_id", "Rel_Name",
         "Treatment Relationships", "انواع العلاقات بين المعاملات"},
    };
    return tables;
}

const TLookupTable* FindLookupByClass(const std::string& frameClass)
{
    for (const TLookupTable& t : LookupTables())
        if (frameClass == t.frameClass)
            return &t;
    return nullptr;
}

std::vector<TLookupRow> LoadLookupRows(db::Connection& conn, const TLookupTable& t)
{
    // Table and column names come from the fixed list above, never from the user.
    const auto r = conn.query(std::string("Select ") + t.idColumn + ", " + t.nameColumn +
                              " From " + t.table + " Order By " + t.idColumn);
    std::vector<TLookupRow> rows;
    rows.reserve(r.rowCount());
    for (std::size_t i = 0; i < r.rowCount(); ++i)
        rows.push_back({static_cast<int>(r.value(i, 0).toInt64()), r.value(i, 1).toString()});
    return rows;
}

int SaveLookupRow(db::Connection& conn, const TLookupTable& t, int id, const std::string& name)
{
    db::Transaction tx(conn, db::TransactionMode::Immediate);
    if (id == 0) {
        id = static_cast<int>(TakeNeverReusedKey(conn, t.table, t.idColumn));
        conn.execute(std::string("Insert Into ") + t.table + " (" + t.idColumn + ", " +
                         t.nameColumn + ") Values (?, ?)",
                     {id, name});
    } else if (conn.execute(std::string("Update ") + t.table + " Set " + t.nameColumn +
                                " = ? Where " + t.idColumn + " = ?",
                            {name, id}) == 0) {
        throw platform::UserError("هذا السجل لم يعد موجوداً.", "This row no longer exists.");
    }
    tx.commit();
    return id;
}

void DeleteLookupRow(db::Connection& conn, const TLookupTable& t, int id)
{
    db::Transaction tx(conn, db::TransactionMode::Immediate);
    conn.execute(std::string("Delete From ") + t.table + " Where " + t.idColumn + " = ?", {id});
    KeepKeyTaken(conn, t.table, t.idColumn, id);
    tx.commit();
}

std::int64_t TakeNeverReusedKey(db::Connection& conn, const std::string& table,
                                const std::string& column)
{
    const std::string name = table + "." + column;
    const db::Variant next = db::nextKey(conn, table, column);
    const std::int64_t fromMax = next.isNullOrEmpty() ? 1 : next.toCurrency().roundToInt();
    const db::Variant last =
        conn.scalar("Select Last_Key From KeyHighWater Where Key_Name = ?", {name});
    const std::int64_t key = std::max(fromMax, last.isNullOrEmpty() ? 1 : last.toInt64() + 1);
    if (last.isEmpty())
        conn.execute("Insert Into KeyHighWater (Key_Name, Last_Key) Values (?, ?)", {name, key});
    else
        conn.execute("Update KeyHighWater Set Last_Key = ? Where Key_Name = ?", {key, name});
    return key;
}

void KeepKeyTaken(db::Connection& conn, const std::string& table, const std::string& column,
                  std::int64_t key)
{
    const std::string name = table + "." + column;
    const db::Variant last =
        conn.scalar("Select Last_Key From KeyHighWater Where Key_Name = ?", {name});
    if (last.isEmpty())
        conn.execute("Insert Into KeyHighWater (Key_Name, Last_Key) Values (?, ?)", {name, key});
    else if (last.isNull() || last.toInt64() < key)
        conn.execute("Update KeyHighWater Set Last_Key = ? Where Key_Name = ?", {key, name});
}

} // namespace corr
