#include "domain/correspondence/CorrRecord.h"

#include "common/TreatmentSerial.h"
#include "domain/correspondence/CorrLookups.h"
#include "library/IntDates.h"
#include "platform/base/Error.h"
#include "platform/db/Connection.h"
#include "platform/db/Currency.h"

#include <cmath>

namespace db = platform::db;
using db::Currency;

namespace corr {

namespace {

const char* const kColumns =
    "Treatment_id, Treatment_id_, Dept_id, Emp_id, Treatment_Date, Treatment_Time, Folder_id, "
    "treatment_Serial, Treat_type_Id, Treat_Source_type_ID, Init_Entity, Receipt_Entity, "
    "From_Entity, To_Entity, NeedFollow, FollowPeriod, FollowMustReplyDate, FollowReplyDate, "
    "priority_level_Id, File_OF_Saved, Treat_Direction_ID, Treatment_Name, Remarks, Class_id, "
    "Locked, User_id, Flow_ID, Doc_Archived, Current_Assignment_Id, State, State_ID";

std::string trim(const std::string& s)
{
    const auto b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos)
        return {};
    return s.substr(b, s.find_last_not_of(" \t\r\n") - b + 1);
}

TCurrencyId cur(const db::Variant& v)
{
    return v.isNullOrEmpty() ? 0 : v.toCurrency().roundToInt();
}
int num(const db::Variant& v)
{
    return v.isNullOrEmpty() ? 0 : static_cast<int>(v.toInt64());
}

} // namespace

TCorrRecord NewCorrRecord(int userId, TCurrencyId deptId, TCurrencyId empId, int folderId,
                          int today, int now)
{
    TCorrRecord r;
    r.User_id = userId;
    r.Dept_id = deptId;
    r.Emp_id = empId;
    r.Folder_id = folderId;
    r.Treatment_Date = today;
    r.Treatment_Time = now;
    r.Treat_type_Id = 2;
    return r;
}

std::optional<TCorrRecord> LoadCorrRecord(db::Connection& conn, TCurrencyId id)
{
    const auto q = conn.query(std::string("Select ") + kColumns +
                                  " From Doc_TreatmentStore Where Treatment_id = ? "
                                  "Order By Dept_id, Emp_id, Treat_type_Id",
                              {Currency::fromInt(id)});
    if (q.rowCount() == 0)
        return std::nullopt;
    int c = 0;
    const auto v = [&] { return q.value(0, c++); };
    TCorrRecord r;
    r.Treatment_id = cur(v());
    r.Treatment_id_ = cur(v());
    r.Dept_id = cur(v());
    r.Emp_id = cur(v());
    r.Treatment_Date = num(v());
    r.Treatment_Time = num(v());
    r.Folder_id = num(v());
    r.treatment_Serial = v().toString();
    r.Treat_type_Id = num(v());
    r.Treat_Source_type_ID = num(v());
    r.Init_Entity = num(v());
    r.Receipt_Entity = num(v());
    r.From_Entity = num(v());
    r.To_Entity = num(v());
    r.NeedFollow = num(v()) != 0;
    r.FollowPeriod = num(v());
    r.FollowMustReplyDate = num(v());
    r.FollowReplyDate = num(v());
    r.priority_level_Id = num(v());
    r.File_OF_Saved = num(v());
    r.Treat_Direction_ID = num(v());
    r.Treatment_Name = v().toString();
    r.Remarks = v().toString();
    r.Class_id = num(v());
    r.Locked = num(v());
    r.User_id = num(v());
    r.Flow_ID = num(v());
    r.Doc_Archived = num(v()) != 0;
    r.Current_Assignment_Id = num(v());
    r.State = v().toString();
    r.State_ID = num(v());
    return r;
}

std::optional<TCorrInvalid> ValidateCorrRecord(const TCorrRecord& r)
{
    const std::string name = trim(r.Treatment_Name);
    if (name.empty() || name == "0")
        return TCorrInvalid{"اسم المعاملة غير صحيح", "Treatment Name invalid "};
    if (r.Flow_ID > 0 && r.State_ID == 0)
        return TCorrInvalid{"حالة المعاملة غير صحيح", "Treatment State invalid "};
    if (r.Dept_id == 0)
        return TCorrInvalid{"القسم غير صحيح", "Department invalid "};
    return std::nullopt;
}

std::optional<int> MustReplyDate(int treatmentDate, int followPeriod)
{
    if (treatmentDate < 1 || followPeriod < 1)
        return std::nullopt;
    const TDateTime d = IntToDate(treatmentDate);
    if (d <= 0)
        return std::nullopt;
    const int out = DateToInt(d + followPeriod);
    if (out == 0)
        return std::nullopt;
    return out;
}

std::optional<int> LateDays(int mustReplyDate, int replyDate, int today)
{
    if (mustReplyDate <= 0 || mustReplyDate >= today)
        return std::nullopt;
    const TDateTime from = IntToDate(mustReplyDate);
    const TDateTime to = IntToDate(replyDate < 1 ? today : replyDate);
    if (from <= 0 || to <= 0)
        return std::nullopt;
    return static_cast<int>(std::floor(to - from + 0.5));
}

const char* LateCondition()
{
    return "(FollowMustReplyDate > 0 And FollowMustReplyDate < ?)";
}

std::string StateNameOf(db::Connection& conn, int flowId, int stateId)
{
    return conn
        .scalar("Select StateName From workflowStates Where flow_ID = ? And StateID = ?",
                {flowId, stateId})
        .toString();
}

void WriteCorrRecord(db::Connection& conn, const TAppSetupDataRec& settings, TCorrRecord& r)
{
    const bool insert = r.Treatment_id == 0;
    if (insert) {
        const TTreatmentNumbers n = TakeTreatmentNumbers(conn, settings, r.Treat_type_Id,
                                                         r.Dept_id, r.Treatment_Date);
        r.Treatment_id = TakeNeverReusedKey(conn, "Doc_TreatmentStore", "Treatment_id");
        r.Treatment_id_ = n.Treatment_id_;
        r.treatment_Serial = n.treatment_Serial;
    }
    // Lock and current assignment belong to the browser and the workflow: an update keeps them.
    db::Params p{Currency::fromInt(r.Treatment_id_),
                 Currency::fromInt(r.Dept_id),
                 Currency::fromInt(r.Emp_id),
                 r.Treatment_Date,
                 r.Treatment_Time,
                 r.Folder_id,
                 r.treatment_Serial,
                 r.Treat_type_Id,
                 r.Treat_Source_type_ID,
                 r.Init_Entity,
                 r.Receipt_Entity,
                 r.From_Entity,
                 r.To_Entity,
                 r.NeedFollow ? 1 : 0,
                 r.FollowPeriod,
                 r.FollowMustReplyDate,
                 r.FollowReplyDate,
                 r.priority_level_Id,
                 r.File_OF_Saved,
                 r.Treat_Direction_ID,
                 r.Treatment_Name,
                 r.Remarks,
                 r.Class_id,
                 r.User_id,
                 r.Flow_ID,
                 r.Doc_Archived ? 1 : 0,
                 r.State,
                 r.State_ID,
                 Currency::fromInt(r.Treatment_id)};
    if (insert) {
        conn.execute("Insert Into Doc_TreatmentStore (Treatment_id_, Dept_id, Emp_id, "
                     "Treatment_Date, Treatment_Time, Folder_id, treatment_Serial, Treat_type_Id, "
                     "Treat_Source_type_ID, Init_Entity, Receipt_Entity, From_Entity, To_Entity, "
                     "NeedFollow, FollowPeriod, FollowMustReplyDate, FollowReplyDate, "
                     "priority_level_Id, File_OF_Saved, Treat_Direction_ID, Treatment_Name, "
                     "Remarks, Class_id, User_id, Flow_ID, Doc_Archived, State, State_ID, "
                     "Treatment_id, Locked, Current_Assignment_Id, Linked_treatment_id, "
                     "attachment_Desc, Last_Mod_User_id, Owner_USer_ID) Values (?, ?, ?, ?, ?, "
                     "?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
                     "0, 0, 0, '', 0, 0)",
                     p);
        return;
    }
    if (conn.execute("Update Doc_TreatmentStore Set Treatment_id_ = ?, Dept_id = ?, Emp_id = ?, "
                     "Treatment_Date = ?, Treatment_Time = ?, Folder_id = ?, "
                     "treatment_Serial = ?, Treat_type_Id = ?, Treat_Source_type_ID = ?, "
                     "Init_Entity = ?, Receipt_Entity = ?, From_Entity = ?, To_Entity = ?, "
                     "NeedFollow = ?, FollowPeriod = ?, FollowMustReplyDate = ?, "
                     "FollowReplyDate = ?, priority_level_Id = ?, File_OF_Saved = ?, "
                     "Treat_Direction_ID = ?, Treatment_Name = ?, Remarks = ?, Class_id = ?, "
                     "User_id = ?, Flow_ID = ?, Doc_Archived = ?, State = ?, State_ID = ? "
                     "Where Treatment_id = ?",
                     p) == 0)
        throw platform::UserError("هذه المعاملة لم تعد موجودة.",
                                  "This correspondence record no longer exists.");
}

} // namespace corr

namespace corr {

const std::string& RecordListSelect()
{
    // Each name is a sub-select on its table's key rather than a join: with fifteen joins,
    // PostgreSQL spent longer choosing their order than running a narrow search, and the names
    // are read for the rows shown only.
    struct Name
    {
        const char* column;
        const char* table;
        const char* key;
        const char* field; // of Doc_TreatmentStore
        const char* as;
    };
    static const Name names[] = {
        {"Caption", "Folders", "Folder_id", "Folder_id", "Caption"},
        {"Class_name", "Classes", "Class_id", "Class_id", "TreatmentClassName"},
        {"Name_a", "department", "Dept_id", "Dept_id", "DepartmentA"},
        {"FlowName", "workflow", "flow_ID", "Flow_ID", "FlowName"},
        {"State_name", "States", "state_ID", "State_ID", "State_name"},
        {"type_Name", "Treat_type", "Type_ID", "Treat_type_Id", "type_Name"},
        {"Entity_Name", "Treat_Entity", "Entity_ID", "Init_Entity", "Init_EntityName"},
        {"Entity_Name", "Treat_Entity", "Entity_ID", "Receipt_Entity", "Receipt_EntityName"},
        {"Entity_Name", "Treat_Entity", "Entity_ID", "To_Entity", "To_EntityName"},
        {"Entity_Name", "Treat_Entity", "Entity_ID", "From_Entity", "From_EntityName"},
        {"Treat_Source_type_Name", "Treat_Source_type", "Treat_Source_type_ID",
         "Treat_Source_type_ID", "Treat_Source_type_Name"},
        {"priority_level_Name", "Treat_priority_level", "priority_level_ID", "priority_level_Id",
         "priority_level_Name"},
        {"Treat_Direction_Name", "Treat_Direction", "Treat_Direction_ID", "Treat_Direction_ID",
         "Treat_Direction_Name"},
        {"File_OF_Saved_Name", "Treat_File_OF_Saved", "File_OF_Saved_ID", "File_OF_Saved",
         "File_OF_Saved_Name"},
        {"User_name", "secUsers", "User_id", "User_id", "User_name"},
    };
    static const std::string sql = [] {
        std::string s = "Select Doc_TreatmentStore.*";
        for (const Name& n : names)
            s += std::string(", ") + NameOfRecordSql(n.column, n.table, n.key, n.field) + " As " +
                 n.as;
        return s + " From Doc_TreatmentStore ";
    }();
    return sql;
}

std::string NameOfRecordSql(const char* column, const char* table, const char* key,
                            const char* field)
{
    return std::string("(Select ") + table + "." + column + " From " + table + " Where " +
           table + "." + key + " = Doc_TreatmentStore." + field + ")";
}

} // namespace corr
