#pragma once
// Designer rows of an object table, as the table designer's grid holds them.
#include "domain/customdata/TTable_Operation.h"
#include "platform/db/Dataset.h"

#include <memory>
#include <string>
#include <vector>

namespace objecttabletest {

struct DesignRow {
    std::string name;
    int code;
    int size = 0;
    bool unique = false;
    int listId = 0;
    bool parent = false;
};

inline std::unique_ptr<platform::db::Dataset> designer(const std::vector<DesignRow>& rows)
{
    auto db = std::make_unique<platform::db::Dataset>();
    TTable_Operation::CreateExtDBForSchema(*db);
    int n = 0;
    for (const auto& r : rows) {
        ++n;
        db->append();
        (*db)["Field_id"].setAsInteger(n);
        (*db)["Design_order"].setAsInteger(n);
        (*db)["Field_name"].setAsString(r.name);
        (*db)["Data_type"].setAsInteger(r.code);
        (*db)["Duplicate"].setAsInteger(r.unique ? 0 : 1);
        if (r.size)
            (*db)["FSize"].setAsInteger(r.size);
        (*db)["ISIMAge"].setAsBoolean(r.code == TTable_Operation::ctImage);
        (*db)["ISList"].setAsBoolean(r.code == TTable_Operation::ctList);
        (*db)["List_ID"].setAsInteger(r.listId);
        (*db)["IsParentF"].setAsBoolean(r.parent);
        db->post();
    }
    return db;
}

} // namespace objecttabletest
