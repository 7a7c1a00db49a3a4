#pragma once
// What the folder lists (documents, correspondence) ask alike: the custom fields shown as
// columns and the rows a user without the browser's right may see.
#include "platform/db/Connection.h"
#include "platform/db/Criteria.h"

#include <string>
#include <vector>

namespace folderlist {

// Adds to columns a column "cf" + id per custom field, the field's value of the row found in
// QuarrimelInfo by the row's key table.key; the ids are bound in params, in order.
void AddCustomFieldColumns(std::string& columns, platform::db::Params& params,
                           const std::vector<int>& fieldIds, const std::string& table,
                           const std::string& key);

// Limits where to the rows of table the user may see: without seeAll what is assigned to him
// or his group or recorded under his id; with seeAll and onlyAssigned only what is assigned.
void LimitToUser(platform::db::Criteria& where, const std::string& table, int userId,
                 int groupId, bool seeAll, bool onlyAssigned);

} // namespace folderlist
