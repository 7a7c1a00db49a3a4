#pragma once
// The correspondence record (one Doc_TreatmentStore row) as the editor and the lists use it:
// its columns, the defaults of a new record, its validation, the follow-up dates and the late
// condition, and the write of the row with its numbers.
#include "library/CurrencyId.h"

#include <optional>
#include <string>

namespace platform::db {
class Connection;
}
struct TAppSetupDataRec;

namespace corr {

struct TCorrRecord {
    TCurrencyId Treatment_id = 0;
    TCurrencyId Treatment_id_ = 0;
    TCurrencyId Dept_id = 0;
    TCurrencyId Emp_id = 0;
    int Treatment_Date = 0;
    int Treatment_Time = 0;
    int Folder_id = 0;
    std::string treatment_Serial;
    int Treat_type_Id = 2;
    int Treat_Source_type_ID = 0;
    int Init_Entity = 0;
    int Receipt_Entity = 0;
    int From_Entity = 0;
    int To_Entity = 0;
    bool NeedFollow = false;
    int FollowPeriod = 0;
    int FollowMustReplyDate = 0;
    int FollowReplyDate = 0;
    int priority_level_Id = 0;
    int File_OF_Saved = 0;
    int Treat_Direction_ID = 0;
    std::string Treatment_Name;
    std::string Remarks; // the description; also the remarks of the search data
    int Class_id = 0;
    int Locked = 0;
    int User_id = 0;
    int Flow_ID = 0;
    bool Doc_Archived = false;
    int Current_Assignment_Id = 0;
    std::string State;
    int State_ID = 0;
};

// A new record of the user in the folder, dated today and now.
TCorrRecord NewCorrRecord(int userId, TCurrencyId deptId, TCurrencyId empId, int folderId,
                          int today, int now);

// The stored record of the id (its first row); none when there is no such record.
std::optional<TCorrRecord> LoadCorrRecord(platform::db::Connection& conn, TCurrencyId id);

// The message of the first rule the record breaks (subject, state of a workflow, department);
// none when it may be saved.
struct TCorrInvalid {
    std::string ar, en;
};
std::optional<TCorrInvalid> ValidateCorrRecord(const TCorrRecord& r);

// The date plus period days (integer dates, Gregorian); none when either is below 1 or the
// date is no valid day.
std::optional<int> MustReplyDate(int treatmentDate, int followPeriod);
// The whole days a reply is late: from the must-reply date to the reply date, or to today when
// there is no reply. None when the record is not late (no must-reply date, or not yet passed).
std::optional<int> LateDays(int mustReplyDate, int replyDate, int today);
// The SQL condition of a late record (columns of Doc_TreatmentStore, unqualified), with one
// "?" for today.
const char* LateCondition();

// The state's name in the workflow ("" when the flow has no such state).
std::string StateNameOf(platform::db::Connection& conn, int flowId, int stateId);

// Writes the record inside the caller's immediate write transaction. A new record
// (Treatment_id 0) takes its id (past every id ever used, never reused after a delete), its
// order number and its serial here; the record is updated with them. An existing record keeps
// its numbers; UserError when it is gone.
void WriteCorrRecord(platform::db::Connection& conn, const TAppSetupDataRec& settings,
                     TCorrRecord& r);

} // namespace corr

namespace corr {

// The SELECT of correspondence records with the names of their lookups, as the lists and the
// history show them: Doc_TreatmentStore.* with Caption (folder), TreatmentClassName,
// DepartmentA, FlowName, State_name (by State_ID), type_Name, Init_EntityName,
// Receipt_EntityName, From_EntityName, To_EntityName, Treat_Source_type_Name,
// priority_level_Name, Treat_Direction_Name, File_OF_Saved_Name and User_name. Callers append
// their Where (columns qualified by "Doc_TreatmentStore.") with bound values.
const std::string& RecordListSelect();
// The sub-select RecordListSelect names a record's lookup with: table.column where table.key
// is the record's field. Also what a list sorts such a name by.
std::string NameOfRecordSql(const char* column, const char* table, const char* key,
                            const char* field);

} // namespace corr
