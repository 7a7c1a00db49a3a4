#include "correspondence/TDocTreatmentAdminList.h"

#include "common/FolderListQuery.h"
#include "platform/db/Criteria.h"
#include "platform/web/QueryRowSource.h"

namespace corrlist {

namespace web = platform::web;
namespace db = platform::db;

namespace {

// Treatment_id is unique in Doc_TreatmentStore and every join meets at most one row, so the
// list has one row per record and is counted on Doc_TreatmentStore alone.
const char* kColumns =
    "Doc_TreatmentStore.Treatment_id, Doc_TreatmentStore.Treatment_id_, "
    "Doc_TreatmentStore.Treatment_Name, Doc_TreatmentStore.treatment_Serial, "
    "Doc_TreatmentStore.Folder_id, Doc_TreatmentStore.Locked, Doc_TreatmentStore.Status_id, "
    "Doc_TreatmentStore.Status_date, Doc_TreatmentStore.State, Doc_TreatmentStore.Remarks, "
    "Doc_TreatmentStore.Current_Assignment_Id, Doc_TreatmentStore.User_id, "
    "workflow.FlowName, Treat_type.type_Name, e1.Entity_Name AS Init_EntityName, "
    "e2.Entity_Name AS Receipt_EntityName, e3.Entity_Name AS To_EntityName, "
    "e4.Entity_Name AS From_EntityName, Treat_Source_type.Treat_Source_type_Name, "
    "Treat_priority_level.priority_level_Name, Treat_Direction.Treat_Direction_Name, "
    "Treat_File_OF_Saved.File_OF_Saved_Name";
const char* kFrom =
    "Doc_TreatmentStore "
    "LEFT OUTER JOIN workflow ON Doc_TreatmentStore.Flow_ID = workflow.flow_ID "
    "LEFT OUTER JOIN Treat_type ON Doc_TreatmentStore.Treat_type_Id = Treat_type.Type_ID "
    "LEFT OUTER JOIN Treat_Entity e1 ON Doc_TreatmentStore.Init_Entity = e1.Entity_ID "
    "LEFT OUTER JOIN Treat_Entity e2 ON Doc_TreatmentStore.Receipt_Entity = e2.Entity_ID "
    "LEFT OUTER JOIN Treat_Entity e3 ON Doc_TreatmentStore.To_Entity = e3.Entity_ID "
    "LEFT OUTER JOIN Treat_Entity e4 ON Doc_TreatmentStore.From_Entity = e4.Entity_ID "
    "LEFT OUTER JOIN Treat_Source_type ON Doc_TreatmentStore.Treat_Source_type_ID = "
    "Treat_Source_type.Treat_Source_type_ID "
    "LEFT OUTER JOIN Treat_priority_level ON Doc_TreatmentStore.priority_level_Id = "
    "Treat_priority_level.priority_level_ID "
    "LEFT OUTER JOIN Treat_Direction ON Doc_TreatmentStore.Treat_Direction_ID = "
    "Treat_Direction.Treat_Direction_ID "
    "LEFT OUTER JOIN Treat_File_OF_Saved ON Doc_TreatmentStore.File_OF_Saved = "
    "Treat_File_OF_Saved.File_OF_Saved_ID";
const char* kKey = "Doc_TreatmentStore.Treatment_id";

} // namespace

const std::vector<SystemColumn>& SystemColumns()
{
    static const std::vector<SystemColumn> columns = {
        {"Treatment_id_", {"رقم المعاملة", "Treatment id"}},
        {"treatment_Serial", {"سريال", "Serial"}},
        {"type_Name", {"النوع", "Type"}},
        {"Treat_Direction_Name", {"الاتجاه", "Direction"}},
        {"Treat_Source_type_Name", {"نوع المصدر", "Source type"}},
        {"File_OF_Saved_Name", {"ملف الحفظ", "Saved File"}},
        {"priority_level_Name", {"الأولوبة", "Priority"}},
        {"FlowName", {"التدفق", "Flow Name"}},
        {"State", {"الحالة", "State"}},
        {"Status_date", {"تاريخ الحالة", "Status date"}},
        {"Locked", {"مغلق", "Locked"}},
        {"Init_EntityName", {"المصدر", "Init Entity"}},
        {"Receipt_EntityName", {"المستلم", "Receipt "}},
        {"From_EntityName", {"من جهة", "From Entity"}},
        {"To_EntityName", {"الى جهة ", "To Entity"}},
        {"Remarks", {"ملحوظه", "Remarks"}},
    };
    return columns;
}

std::string DefaultSystemColumns()
{
    std::string out;
    for (const SystemColumn& c : SystemColumns())
        out += (out.empty() ? "" : "|") + std::string(c.field);
    return out;
}

void SetListQuery(web::QueryRowSource& source, const Filter& f)
{
    std::string columns = kColumns;
    db::Params columnParams;
    folderlist::AddCustomFieldColumns(columns, columnParams, f.customFieldIds,
                                      "Doc_TreatmentStore", "Treatment_id");
    db::Criteria where;
    if (f.folderId <= 0)
        where.condition("1=0");
    where.equals("Doc_TreatmentStore.Folder_id", f.folderId);
    // A folder nobody holds a rights row on shows nothing. Every listed row is of this one
    // folder, so the test is asked once, not once per record.
    where.condition("EXISTS (SELECT 1 FROM SecFolderDoc WHERE SecFolderDoc.Folder_Id = ?)",
                    {f.folderId});
    folderlist::LimitToUser(where, "Doc_TreatmentStore", f.userId, f.groupId, f.seeAll,
                            f.onlyAssigned);
    source.setQuery(columns, kFrom, where.sql(), where.params(), kKey, columnParams,
                    "Doc_TreatmentStore");
}

void PrepareListSource(web::QueryRowSource& source)
{
    source.allowSort("Treatment_Name", "Doc_TreatmentStore.Treatment_Name");
    source.allowSort("Treatment_id_", "Doc_TreatmentStore.Treatment_id_");
    source.allowSort("treatment_Serial", "Doc_TreatmentStore.treatment_Serial");
    source.allowSort("Status_date", "Doc_TreatmentStore.Status_date");
    source.allowSort("Locked", "Doc_TreatmentStore.Locked");
}

} // namespace corrlist
