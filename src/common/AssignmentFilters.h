#pragma once
// What is assigned to the session's user: the SQL condition that selects correspondence whose
// current assignment names him, his group or other users; the users a department manager
// manages; the names of a list of user ids. Correspondence assignments keep the ids they name
// in Doc_Assignent.Assigned_to_IDS as text, separated by ",".
#include "library/CurrencyId.h"
#include "platform/db/Criteria.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Ids := DeptId and every department below it, comma-separated, depth first in pre-order
// (4 with children 7 (child 12) and 8: "4,7,12,8"). A department met twice (a cycle in the
// Parent_id links) is listed once and not walked again. A failing query ends the walk with
// what was gathered.
void GetDeptSubtreeIds(std::string& Ids, TCurrencyId DeptId);

// Ids := the session user's id; for a user whose employee is a department manager, the ids of
// every user whose employee works in the managed department or below it (in the database's
// order), when there is any. Errors keep what was gathered.
void GetManagedUserIds(int UserId, std::string& Ids);

// Names := the trimmed user names of the comma-separated ids, in the order of Ids, separated by
// ","; an id named twice gives its name twice, ids without a user (or not numbers) are skipped.
void GetAssigned_to_UserNames(const std::string& Ids, std::string& Names);

// The condition on one id (digits only; anything else matches nothing): the current
// Doc_Assignent row names it among its member rows (Doc_Assignent_Users, written with
// Assigned_to_IDS in the same transaction), read through the member table's user index.
std::string AssignedToIdCondition(const std::string& id);

// Filter := a condition on TableName.Treatment_id selecting the correspondence whose current
// assignment is a correspondence assignment (Doc_ID 0) naming the session user, his group
// (LoginUserInfo.Parent_ID) or one of ExtraUserIds (comma-separated; blank entries and entries
// other than digits are skipped). Builds text only.
void MakeAssignedToFilter(const std::string& TableName, const std::string& ExtraUserIds,
                          std::string& Filter);
// The same for a given user and group (no session needed).
std::string AssignedToFilter(const std::string& TableName, int userId, int groupId,
                             const std::string& ExtraUserIds);

// The condition that the comma-separated id list in column (Doc_Assignent.Assigned_to_IDS)
// names one of ids as a whole item: first, last, in the middle or alone, blanks around the
// commas ignored, so 1 never matches 11. Asked of the member rows of the column's assignment
// (the Assignment_Id of the column's table), the ids bound; no ids matches nothing. Every
// list of assigned work asks through this one function.
platform::db::Criteria AssignedToIds(std::string_view column, const std::vector<std::int64_t>& ids);
