#include "common/FolderListQuery.h"

#include "common/AssignmentFilters.h"

namespace db = platform::db;

namespace folderlist {

void AddCustomFieldColumns(std::string& columns, db::Params& params,
                           const std::vector<int>& fieldIds, const std::string& table,
                           const std::string& key)
{
    for (int id : fieldIds) {
        columns += ", (SELECT MAX(QuarrimelInfo.Field_data) FROM QuarrimelInfo WHERE "
                   "QuarrimelInfo." +
                   key + " = " + table + "." + key + " AND QuarrimelInfo.Field_id = ?) AS cf" +
                   std::to_string(id);
        params.emplace_back(id);
    }
}

void LimitToUser(db::Criteria& where, const std::string& table, int userId, int groupId,
                 bool seeAll, bool onlyAssigned)
{
    const db::Criteria ids =
        AssignedToIds("Doc_Assignent.Assigned_to_IDS", {userId, groupId});
    db::Criteria assigned;
    assigned.condition(table + ".Current_Assignment_Id IN (SELECT Doc_Assignent.Assignment_Id "
                               "FROM Doc_Assignent WHERE " +
                           ids.sql() + ")",
                       ids.params());
    // Without the right the check box changes nothing.
    if (!seeAll)
        where.add(db::Criteria::anyOf().add(assigned).equals(table + ".User_id", userId));
    else if (onlyAssigned)
        where.add(assigned);
}

} // namespace folderlist
