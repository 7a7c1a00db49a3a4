#pragma once
// Late correspondence: one condition for the main page's counter and the list of late records.
// A record is late when its follow-up is due (asked for, with a must-reply date that has come,
// and no reply yet), or when its current assignment has a deadline that has passed and is not
// complete. A record without a must-reply date or a deadline is never late by it.
#include "platform/db/Criteria.h"

#include <cstdint>
#include <vector>

// The tables the conditions below read: each record with its current assignment, if any.
inline constexpr const char* kLateFrom =
    "Doc_TreatmentStore Left Join Doc_Assignent On Doc_Assignent.Assignment_Id = "
    "Doc_TreatmentStore.Current_Assignment_Id";

// Late on today (yyyymmdd): a follow-up due on or before today, or a deadline before today.
platform::db::Criteria LateCondition(int today);

// Records whose current assignment names one of ids (the user, his group, the users he
// manages). Ids of 0 or below name nobody. Joined by kLateFrom.
platform::db::Criteria AssignedRecords(const std::vector<std::int64_t>& ids);

// Late and assigned to one of ids.
platform::db::Criteria LateAssignedRecords(int today, const std::vector<std::int64_t>& ids);
