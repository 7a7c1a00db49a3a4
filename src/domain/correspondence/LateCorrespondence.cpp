#include "domain/correspondence/LateCorrespondence.h"

#include "common/AssignmentFilters.h"

namespace db = platform::db;

db::Criteria LateCondition(int today)
{
    return db::Criteria().condition(
        "((Doc_TreatmentStore.NeedFollow = 1 And Doc_TreatmentStore.FollowMustReplyDate > 0 And "
        "Doc_TreatmentStore.FollowMustReplyDate <= ? And Doc_TreatmentStore.FollowReplyDate = 0) "
        "Or (Doc_Assignent.Doc_ID = 0 And Doc_Assignent.DeadeLine_Date > 0 And "
        "Doc_Assignent.DeadeLine_Date < ? And Doc_Assignent.Completed = 0))",
        {today, today});
}

db::Criteria AssignedRecords(const std::vector<std::int64_t>& ids)
{
    std::vector<std::int64_t> named;
    for (std::int64_t id : ids)
        if (id > 0)
            named.push_back(id);
    db::Criteria c;
    c.add(AssignedToIds("Doc_Assignent.Assigned_to_IDS", named));
    c.condition("Doc_Assignent.Doc_ID = 0");
    return c;
}

db::Criteria LateAssignedRecords(int today, const std::vector<std::int64_t>& ids)
{
    db::Criteria c;
    c.add(LateCondition(today));
    c.add(AssignedRecords(ids));
    return c;
}
