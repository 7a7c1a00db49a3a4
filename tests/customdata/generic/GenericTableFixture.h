#pragma once
// Object tables for the data-entry form's tests, created through the table services.
#include "../CustomDataFixture.h"

#include "domain/customdata/ObjectTableServices.h"
#include "domain/customdata/TTable_Operation.h"
#include "platform/db/Dataset.h"
#include "platform/db/Field.h"

#include <stdexcept>
#include <string>
#include <vector>

using TO = TTable_Operation;

namespace generictest {

struct Design {
    std::string name;
    int code;
    bool unique = false;
    bool required = false;
    int size = 0;         // a text column's length
    bool picture = false; // marked as a picture in the design
    bool parent = false;  // the field the table's rows are grouped by (list mode)
    int listId = 0;       // its value list
};

// Creates and registers an object table through the table services.
inline void CreateTable(sessiontest::SessionHarness& h, const std::string& table,
                        const std::vector<Design>& rows)
{
    h.run([&] {
        platform::db::Dataset d;
        TO::CreateExtDBForSchema(d);
        int n = 0;
        for (const Design& r : rows) {
            ++n;
            d.append();
            d["Field_id"].setAsInteger(n);
            d["Design_order"].setAsInteger(n);
            d["Field_name"].setAsString(r.name);
            d["Data_type"].setAsInteger(r.code);
            d["Duplicate"].setAsInteger(r.unique ? 0 : 1);
            d["AllowNull"].setAsBoolean(!r.required);
            d["ISIMAge"].setAsBoolean(r.code == TO::ctImage || r.picture);
            d["ISList"].setAsBoolean(r.code == TO::ctList);
            d["List_ID"].setAsInteger(r.listId);
            d["IsParentF"].setAsBoolean(r.parent);
            if (r.code == TO::ctText)
                d["FSize"].setAsInteger(r.size ? r.size : 100);
            d.post();
        }
        SessionContext& m = CurrentSession();
        TModuleStoreContext store(m);
        TObjectTableServices svc(store.context(), m.StartFolder + "Temp/");
        if (!svc.CreateObjectTable(table, 1, 2, d))
            throw std::runtime_error(m.LastErrorText);
    });
}

// Cards: AutoNo numbered by the form, a required unique code, a number, a date, a time, a
// logical and a picture.
inline const std::vector<Design>& Cards()
{
    static const std::vector<Design> d = {
        {"AutoNo", TO::ctAutoNumber}, {"Code", TO::ctText, true, true}, {"Qty", TO::ctNumber},
        {"Born", TO::ctDate},         {"At", TO::ctTime},               {"Done", TO::ctLogical},
        {"User_ID", TO::ctNumber},    {"Photo", TO::ctImage}};
    return d;
}

} // namespace generictest
