// The schema at version 1.0.54: what the creation script makes, the state the upgrade chain
// brings an older database to. Departures, each for a reason:
//  - secUsers.User_pass and Employees.Password are Varchar(128): they hold salted Argon2id hash
//    strings (up to 127 characters), not the 30/20 characters of the old encodings.
//  - Key columns declared nullable (department.Dept_id, workflow.flow_ID, ...) are not null, as
//    a primary key made them on the original engine.
//  - Indexes named "qx_..." are ours, for lookups by document, folder, correspondence and user
//    at volume; the system's own named indexes are kept as declared, the duplicate
//    Doc_Ver_K1/Doc_Ver_K4 included.
//  - Doc_Ver.Doc_SHA256 (1.0.49) is ours: a checksum match is a stored copy only when the size
//    and this digest agree too.
//  - The server-side routines of the original server engine are not part of this schema:
//    nothing in the system calls them.
#include "schema/SchemaDescription.h"

#include <stdexcept>
#include <utility>

namespace schema {

namespace {

using T = ColumnType;

Column integer(const char* name)
{
    return Column(name, T::Integer);
}
Column smallint(const char* name)
{
    return Column(name, T::Smallint);
}
Column tinyint(const char* name)
{
    return Column(name, T::Tinyint);
}
Column bit(const char* name)
{
    return Column(name, T::Bit);
}
Column money(const char* name)
{
    return Column(name, T::Money);
}
Column varchar(const char* name, int length)
{
    return Column(name, T::Varchar, length);
}
Column varcharMax(const char* name)
{
    return Column(name, T::VarcharMax);
}
Column text(const char* name)
{
    return Column(name, T::Text);
}
Column blob(const char* name)
{
    return Column(name, T::VarBinaryMax);
}

// Shorthands for the two defaults that cover most columns.
Column zero(Column c)
{
    return c.withDefault("0");
}
Column notNull(Column c)
{
    return c.notNullable();
}

class TableBuilder {
public:
    TableBuilder(const char* name, std::vector<Column> columns)
    {
        t_.name = name;
        t_.columns = std::move(columns);
    }
    TableBuilder& pk(std::vector<std::string> columns, std::string name = {})
    {
        t_.primaryKey = std::move(columns);
        t_.primaryKeyName = std::move(name);
        return *this;
    }
    TableBuilder& index(const char* name, std::vector<std::string> columns)
    {
        t_.indexes.push_back(Index{name, std::move(columns), false, false});
        return *this;
    }
    TableBuilder& unique(const char* name, std::vector<std::string> columns)
    {
        t_.indexes.push_back(Index{name, std::move(columns), true, false});
        return *this;
    }
    // Lookup indexes of our own for volume; "qx_" keeps them apart from the system's names.
    TableBuilder& extra(const char* name, std::vector<std::string> columns)
    {
        t_.indexes.push_back(Index{name, std::move(columns), false, true});
        return *this;
    }
    TableBuilder& seed(std::vector<std::string> columns, std::vector<std::vector<SeedValue>> rows)
    {
        t_.seedColumns = std::move(columns);
        t_.seedRows = std::move(rows);
        return *this;
    }
    operator Table() const { return t_; }

private:
    Table t_;
};

// The six correspondence lookups share one shape: a smallint id (key) and a name.
Table lookupTable(const char* name, const char* idColumn, const char* nameColumn,
                  std::vector<std::vector<SeedValue>> rows)
{
    return TableBuilder(name, {zero(smallint(idColumn)), varchar(nameColumn, 255)})
        .pk({idColumn})
        .seed({idColumn, nameColumn}, std::move(rows));
}

std::vector<Table> buildTables()
{
    std::vector<Table> t;

    // --- users, rights, log, settings -------------------------------------------------------
    t.push_back(TableBuilder("secUsers",
                             {
                                 notNull(integer("User_id")),
                                 zero(integer("Parent_id")),
                                 notNull(varchar("User_name", 50)),
                                 // Holds a salted Argon2id hash string, which needs more
                                 // than the 30 characters a letter-pair encoding took.
                                 varchar("User_pass", 128),
                                 integer("Features").withDefault("4095"),
                                 integer("Folder_perm").withDefault("4095"),
                                 integer("Doc_perm").withDefault("4095"),
                                 integer("Treat_perm").withDefault("4095"),
                                 zero(tinyint("Expires")),
                                 zero(integer("Expire_date")),
                                 zero(tinyint("Expired")),
                                 zero(money("Dept_ID")),
                                 zero(money("Emp_Id")),
                                 varchar("Phone", 15),
                                 varchar("Email", 128),
                                 varchar("wFeatures", 1000),
                             })
                    .pk({"User_id"})
                    .unique("secUsers_K1", {"User_name"})
                    .unique("secUsers_K2", {"Parent_id", "User_id"}));

    t.push_back(TableBuilder("secUsersList",
                             {
                                 notNull(integer("User_id")),
                                 notNull(smallint("Sec_ID")),
                                 notNull(varchar("Sec_name", 50)),
                                 zero(integer("Features")),
                             })
                    .pk({"User_id", "Sec_ID"}));

    t.push_back(TableBuilder("secLog",
                             {
                                 notNull(integer("Log_date")),
                                 notNull(integer("Log_time")),
                                 notNull(integer("User_id")),
                                 zero(integer("Op_security")),
                                 zero(integer("Op_folder")),
                                 zero(integer("Op_doc")),
                                 varchar("OP_Remarks", 100),
                             })
                    .pk({"Log_date", "Log_time", "User_id"})
                    .extra("qx_secLog_User", {"User_id", "Log_date"}));

    t.push_back(TableBuilder("Settings",
                             {
                                 notNull(integer("Setting_id")),
                                 varchar("Setting_name", 50),
                                 varcharMax("Setting_value"), // option texts (addresses, footers) can be long
                                 zero(integer("Dept_ID")),
                                 zero(integer("User_ID")),
                             })
                    .pk({"Setting_id", "Dept_ID", "User_ID"}));

    t.push_back(TableBuilder("States", {integer("state_ID"), varchar("State_name", 1024)})
                    .pk({"state_ID"}));

    t.push_back(TableBuilder("Status", {integer("status_ID"), varchar("Status_name", 255)})
                    .pk({"status_ID"}));

    t.push_back(TableBuilder("File_Type",
                             {
                                 notNull(smallint("Type_id")),
                                 varchar("Description", 100),
                                 varchar("File_ext", 50),
                             })
                    .pk({"Type_id", "File_ext"}));

    t.push_back(TableBuilder("Keywords",
                             {
                                 notNull(varchar("Keyword", 24)),
                                 zero(integer("Doc_id")),
                                 zero(integer("Folder_ID")),
                                 zero(money("Treatment_id")),
                             })
                    .pk({"Keyword", "Folder_ID", "Treatment_id", "Doc_id"})
                    .extra("qx_Keywords_Doc", {"Doc_id"})
                    .extra("qx_Keywords_Treatment", {"Treatment_id"}));

    // --- custom data -------------------------------------------------------------------------
    t.push_back(TableBuilder("ValueLists",
                             {
                                 notNull(integer("List_id")),
                                 notNull(varchar("List_name", 64)),
                                 zero(smallint("Vtype")),
                                 zero(smallint("Table_id")),
                                 varchar("Table_Name", 50),
                                 varchar("Tb_Key", 250),
                                 varchar("Tb_FieldName", 250),
                             })
                    .pk({"List_id"}));

    t.push_back(TableBuilder("ValueListsD",
                             {
                                 notNull(integer("List_id")),
                                 notNull(integer("Row_id")),
                                 notNull(varchar("Row_data", 64)),
                             })
                    .pk({"List_id", "Row_id"}));

    t.push_back(TableBuilder("CustomFields",
                             {
                                 notNull(integer("Field_id")),
                                 notNull(varchar("Field_name", 32)),
                                 zero(tinyint("Data_type")),
                                 integer("List_id"),
                                 tinyint("Duplicate").withDefault("1"),
                             })
                    .pk({"Field_id"})
                    .index("CustomFields_K1", {"Field_name"}));

    t.push_back(
        TableBuilder("Classes", {notNull(integer("Class_id")), notNull(varchar("Class_name", 64))})
            .pk({"Class_id"}));

    t.push_back(TableBuilder("ClassFields",
                             {
                                 notNull(integer("Field_id")),
                                 notNull(integer("Class_id")),
                                 zero(bit("Allow_Inhirit")),
                             })
                    .pk({"Field_id", "Class_id"})
                    .index("ClassFields_K1", {"Class_id"}));

    t.push_back(TableBuilder("Roles", {integer("Role_Id"), notNull(varchar("Name", 256))})
                    .pk({"Role_Id"}, "PK_Roles"));

    t.push_back(TableBuilder("Table_List",
                             {
                                 notNull(smallint("Table_id")),
                                 integer("Class_ID"),
                                 integer("Role_Id"),
                                 varchar("Table_Name", 50),
                                 varchar("Table_Display_Name", 50),
                                 text("Mig_SQL_Query"),
                                 text("CustomSQL"),
                                 blob("TableSchema"),
                                 varchar("Lists", 400),
                                 varchar("ParentField", 50),
                                 blob("TableSchemab"),
                             })
                    .unique("Table_List_Ko", {"Table_id"}));

    t.push_back(TableBuilder("Table_Reports",
                             {
                                 notNull(smallint("Table_id")),
                                 notNull(smallint("Rep_ID")),
                                 varchar("Report_Name", 50),
                                 blob("Report"),
                                 zero(tinyint("PrintLogo")),
                                 zero(tinyint("PrintFrontFooter")),
                                 zero(tinyint("PrintBackFooter")),
                                 blob("Logo_Pict"),
                                 blob("Footer_Page1"),
                                 blob("Footer_Page2"),
                                 zero(tinyint("ISDefualtRep")),
                                 integer("Report_CRC"),
                             })
                    .unique("Table_Reports_Ko", {"Table_id", "Rep_ID"}));

    // --- archive -----------------------------------------------------------------------------
    t.push_back(TableBuilder("Folders",
                             {
                                 notNull(integer("Folder_id")),
                                 zero(integer("Parent_id")),
                                 varcharMax("Folder_Code"),
                                 zero(integer("Class_ID")),
                                 zero(integer("Current_Assignment_Id")),
                                 varchar("Caption", 64),
                                 zero(integer("Doc_count")),
                                 varchar("Map", 50),
                                 zero(tinyint("Locked")),
                                 zero(integer("Flow_ID")),
                                 zero(integer("User_id")),
                                 zero(integer("Owner_USer_ID")),
                             })
                    .unique("Folders_K0", {"Folder_id"})
                    .unique("Folders_K1", {"Parent_id", "Folder_id"})
                    .index("Folders_K2", {"Caption"}));

    // --- correspondence ----------------------------------------------------------------------
    t.push_back(lookupTable(
        "Treat_type", "Type_ID", "type_Name",
        {{1, "خطاب"}, {2, "معاملة"}, {3, "تعميم"}, {4, "قرار"}, {5, "استفسار"}, {6, "ملف"}}));
    t.push_back(lookupTable("Treat_Entity", "Entity_ID", "Entity_Name",
                            {{1, "وزارة الداخلية "}, // the trailing blank is the system's own
                             {2, "المرور"},
                             {3, "الجوازات"},
                             {4, "مكتب العمل"}}));
    t.push_back(lookupTable("Treat_priority_level", "priority_level_ID", "priority_level_Name",
                            {{0, "عادى"}, {1, "هام"}, {2, "عاجل"}}));
    t.push_back(lookupTable("Treat_File_OF_Saved", "File_OF_Saved_ID", "File_OF_Saved_Name",
                            {{0, "صادر"}, {1, "وارد"}, {2, "السرى"}}));
    t.push_back(lookupTable("Treat_Direction", "Treat_Direction_ID", "Treat_Direction_Name",
                            {{0, "صادر"}, {1, "وارد"}, {2, "السرى"}}));
    t.push_back(lookupTable("Treat_Source_type", "Treat_Source_type_ID", "Treat_Source_type_Name",
                            {{0, "داخلى"}, {1, "خارجى"}}));

    t.push_back(TableBuilder("Doc_TreatmentStore",
                             {
                                 zero(money("Treatment_id")),
                                 zero(money("Treatment_id_")),
                                 zero(money("Dept_id")),
                                 zero(money("Emp_id")),
                                 integer("Treatment_Date"),
                                 integer("Treatment_Time"),
                                 zero(integer("Folder_id")),
                                 varchar("treatment_Serial", 250),
                                 zero(smallint("Treat_type_Id")),
                                 zero(smallint("Treat_Source_type_ID")),
                                 zero(smallint("Init_Entity")),
                                 zero(smallint("Receipt_Entity")),
                                 zero(smallint("From_Entity")),
                                 zero(smallint("To_Entity")),
                                 zero(money("Linked_treatment_id")),
                                 varchar("Linked_treatment_serial", 450),
                                 zero(integer("Linked_treatment_Date")),
                                 zero(money("Parent_treatment_id")),
                                 varchar("Parent_treatment_serial", 450),
                                 zero(integer("Parent_treatment_Date")),
                                 varchar("attachment_Desc", 450),
                                 zero(bit("NeedFollow")),
                                 zero(smallint("FollowPeriod")),
                                 zero(integer("FollowMustReplyDate")),
                                 zero(integer("FollowReplyDate")),
                                 zero(smallint("priority_level_Id")),
                                 zero(smallint("File_OF_Saved")),
                                 zero(smallint("Treat_Direction_ID")),
                                 varchar("Treatment_Name", 250),
                                 varchar("Remarks", 250),
                                 zero(integer("Class_id")),
                                 zero(integer("Parent_Class_ID")),
                                 zero(integer("Link_id")),
                                 zero(tinyint("Status_id")),
                                 zero(integer("Status_date")),
                                 zero(tinyint("Locked")),
                                 zero(integer("User_id")),
                                 zero(integer("Last_Mod_User_id")),
                                 zero(integer("Flow_ID")),
                                 zero(integer("Owner_USer_ID")),
                                 zero(bit("Doc_Archived")),
                                 zero(integer("Current_Assignment_Id")),
                                 varchar("State", 1024).withDefault("''"),
                                 zero(integer("State_ID")),
                             })
                    .pk({"Treatment_id", "Dept_id", "Emp_id", "Treat_type_Id"})
                    .index("Doc_TreatmentStore_K1", {"Treatment_id"})
                    // One row per record: the id is what every other table refers to.
                    .unique("Doc_TreatmentStore_UQ1", {"Treatment_id"})
                    .index("Doc_TreatmentStore_K2", {"Folder_id"})
                    .index("Doc_TreatmentStore_K3", {"Status_id"})
                    .index("Doc_TreatmentStore_K4", {"Status_date"})
                    .index("Doc_TreatmentStore_K5", {"Current_Assignment_Id"})
                    .extra("qx_Doc_TreatmentStore_Serial", {"treatment_Serial"}));

    t.push_back(TableBuilder("RelationShips_Type",
                             {
                                 zero(smallint("Rel_id")),
                                 varchar("Rel_Name", 255),
                                 varchar("Rel_Remark", 1000),
                             })
                    .pk({"Rel_id", "Rel_Name"})
                    .seed({"Rel_id", "Rel_Name"}, {{1, "ربط"}, {2, "رد على المعاملة"}}));

    t.push_back(TableBuilder("Treatment_RelationShips",
                             {
                                 zero(money("Treatment_id")),
                                 zero(money("Rel_Treatment_id")),
                                 smallint("Rel_id").withDefault("1"),
                                 varchar("Rel_Name", 255),
                                 varchar("Rel_Remark", 1000),
                             })
                    .pk({"Treatment_id", "Rel_Treatment_id"})
                    .extra("qx_Treatment_RelationShips_Rel", {"Rel_Treatment_id"}));

    // --- archive documents -------------------------------------------------------------------
    t.push_back(TableBuilder("Doc_Store",
                             {
                                 notNull(integer("Doc_id")),
                                 zero(money("Treatment_id")),
                                 zero(tinyint("Doc_type")),
                                 varchar("Doc_name", 256),
                                 notNull(integer("Folder_id")),
                                 zero(money("Dept_id")),
                                 zero(money("Emp_id")),
                                 zero(integer("Class_id")),
                                 zero(integer("Parent_Class_ID")),
                                 varchar("Remarks", 250),
                                 zero(tinyint("Shortcut")),
                                 zero(integer("Link_id")),
                                 zero(tinyint("Status_id")),
                                 zero(integer("Status_date")),
                                 varchar("Doc_path", 2048),
                                 zero(tinyint("Locked")),
                                 zero(integer("User_id")),
                                 zero(integer("Doc_ver")),
                                 zero(integer("Flow_ID")),
                                 zero(bit("Doc_Archived")),
                                 zero(integer("Owner_USer_ID")),
                                 zero(integer("Current_Assignment_Id")),
                                 varchar("State", 1024).withDefault("''"),
                                 zero(integer("State_ID")),
                             })
                    .pk({"Doc_id"})
                    .index("Doc_Store_K1", {"Doc_name"})
                    .index("Doc_Store_K2", {"Folder_id", "Doc_id"})
                    .index("Doc_Store_K3", {"Status_id"})
                    .index("Doc_Store_K4", {"Status_date"})
                    .index("Doc_Store_K5", {"Class_id"})
                    .index("Doc_Store_K6", {"Treatment_id"})
                    .extra("qx_Doc_Store_Link", {"Link_id"})
                    // The "assigned to" lists go from the member table to the documents.
                    .extra("qx_Doc_Store_Assignment", {"Current_Assignment_Id"})
                    // The document list of a folder, ordered by name a window at a time.
                    .extra("qx_Doc_Store_FolderName", {"Folder_id", "Doc_name", "Doc_id"}));

    t.push_back(TableBuilder("Doc_Ver",
                             {
                                 notNull(integer("Folder_ID")),
                                 notNull(integer("Doc_id")),
                                 zero(money("Treatment_id")),
                                 zero(money("Dept_id")),
                                 zero(money("Emp_id")),
                                 zero(integer("Doc_ver")),
                                 zero(integer("Date_in")),
                                 zero(integer("Time_In")),
                                 varchar("Doc_map", 50),
                                 zero(integer("Doc_size")),
                                 zero(integer("Doc_CRC")),
                                 varchar("Remarks", 250),
                                 integer("User_id"),
                                 // The original's SHA-256 (64 hexadecimal digits), which with
                                 // Doc_size confirms a checksum match as the same content.
                                 varchar("Doc_SHA256", 64),
                             })
                    .pk({"Folder_ID", "Doc_id", "Doc_ver"})
                    .index("Doc_Ver_K1", {"Date_in"})
                    .index("Doc_Ver_K2", {"User_id"})
                    .index("Doc_Ver_K3", {"Doc_CRC"})
                    .index("Doc_Ver_K4", {"Date_in"})
                    // Versions of one document are read by Doc_id alone (the key leads with
                    // the folder), e.g. the document list joins Doc_Store to its current version.
                    .extra("qx_Doc_Ver_Doc", {"Doc_id", "Doc_ver"}));

    t.push_back(
        TableBuilder("QuarrimelInfo",
                     {
                         zero(integer("Doc_id")),
                         zero(integer("Folder_ID")),
                         zero(money("Treatment_id")),
                         zero(money("Emp_ID")),
                         zero(money("Dept_ID")),
                         notNull(integer("Field_id")),
                         varchar("Field_data", 100),
                     })
            .pk({"Doc_id", "Folder_ID", "Treatment_id", "Field_id", "Dept_ID", "Emp_ID"})
            .index("QuarrimelInfo_K1", {"Field_id", "Folder_ID", "Treatment_id", "Field_data"})
            .extra("qx_QuarrimelInfo_Folder", {"Folder_ID"})
            // The search for documents by a custom value.
            .extra("qx_QuarrimelInfo_Value", {"Field_id", "Field_data", "Doc_id"})
            .extra("qx_QuarrimelInfo_Treatment", {"Treatment_id"}));

    t.push_back(TableBuilder("Doc_RelationShips",
                             {notNull(integer("Doc_id")), notNull(integer("Rel_Doc_ID"))})
                    .pk({"Doc_id", "Rel_Doc_ID"})
                    .extra("qx_Doc_RelationShips_Rel", {"Rel_Doc_ID"}));

    t.push_back(TableBuilder("SecFolderDoc",
                             {
                                 notNull(integer("User_id")),
                                 notNull(integer("Folder_ID")),
                                 zero(integer("Doc_ID")),
                                 zero(integer("Treatment_ID")),
                                 integer("Folder_perm").withDefault("4095"),
                                 integer("Doc_perm").withDefault("4095"),
                                 integer("Treat_Perm").withDefault("4095"),
                             })
                    .pk({"User_id", "Folder_ID", "Doc_ID"})
                    // Every document and folder join and delete goes by folder, then document.
                    .extra("qx_SecFolderDoc_Folder", {"Folder_ID", "Doc_ID"})
                    .extra("qx_SecFolderDoc_Doc", {"Doc_ID"}));

    // --- workflow ----------------------------------------------------------------------------
    t.push_back(TableBuilder("Filter_condition",
                             {
                                 integer("Filter_ID"),
                                 varchar("Filter_Name", 255),
                                 varchar("FileSize", 1024),
                                 varchar("Permitions", 1024),
                             })
                    .pk({"Filter_ID"}));

    t.push_back(TableBuilder("Filter_condition_Properties",
                             {
                                 integer("Filter_ID"),
                                 integer("Property_ID"),
                                 varchar("Filter_Operator", 20),
                                 varchar("Filter_Value", 255),
                             })
                    .pk({"Filter_ID", "Property_ID"}));

    t.push_back(TableBuilder("workflowStates_Properties",
                             {integer("flow_ID"), integer("StateID"), integer("Property_ID")})
                    .pk({"flow_ID", "StateID", "Property_ID"}));

    t.push_back(TableBuilder("workflow",
                             {
                                 integer("flow_ID"),
                                 varchar("FlowName", 255),
                                 varcharMax("Description"),
                                 integer("Use_In_Class_Id"),
                                 integer("Permision"),
                             })
                    .pk({"flow_ID"}));

    t.push_back(TableBuilder("workflowStates",
                             {
                                 integer("flow_ID"),
                                 integer("StateID"),
                                 integer("State_ID"),
                                 varchar("StateName", 1024),
                                 zero(bit("All_Tansitions_Allowed")),
                                 zero(bit("checkStatePermition")),
                                 zero(bit("AllowPrecondition")),
                                 integer("Percondition_ID"),
                                 varchar("Tansitions_to_only_Id", 255),
                                 integer("State_conditions"),
                                 zero(bit("AllowPost_Conditions")),
                                 integer("Post_Conditions"),
                                 zero(bit("Automatic_State_transition")),
                                 zero(bit("Automatic_ChangeAfterDays")),
                                 smallint("Automatic_ChangeAfter_Days"),
                                 zero(bit("Automatic_ChangeAfter_Marked_complete")),
                                 zero(bit("Automatic_ChangeAfter_Critria")),
                                 integer("Automatic_ChangeAfter_Critria_ID"),
                                 integer("Next_state_ID"),
                                 zero(bit("Action_Delete")),
                                 smallint("sate_Period_Days"),
                                 zero(bit("sate_Expire_Action_AssignToUser")),
                                 varchar("sate_Expire_Action_AssignToUserIDs", 1024),
                                 zero(bit("sate_Expire_Action_SendNotify")),
                                 integer("sate_Expire_Action_Notify_ID"),
                                 zero(bit("Action_AssignToUser")),
                                 varchar("Action_AssignToUserIDs", 1024),
                                 zero(bit("Action_SendNotify")),
                                 integer("Action_Notify_ID"),
                                 zero(bit("Action_Property")),
                             })
                    .pk({"flow_ID", "StateID"}));

    t.push_back(TableBuilder("Notification",
                             {
                                 integer("Notify_ID"),
                                 varchar("Notify_UserIds", 1024),
                                 varchar("Notify_Subject", 1024),
                                 varcharMax("Notify_Message"),
                             })
                    .pk({"Notify_ID"}));

    // The highest key ever given per key column (Key_Name "table.column"), so that a key freed
    // by a delete is never handed out again: ids of workflows, states, conditions and templates
    // live on in history, inbox and document rows after their definition is gone.
    t.push_back(TableBuilder("KeyHighWater",
                             {notNull(varchar("Key_Name", 100)), integer("Last_Key")})
                    .pk({"Key_Name"}));

    t.push_back(TableBuilder("Doc_Assignent",
                             {
                                 integer("Assignment_Id"),
                                 integer("Assign_Date"),
                                 integer("Assign_Time"),
                                 integer("User_id"),
                                 zero(integer("Doc_ID")),
                                 zero(integer("Folder_id")),
                                 zero(money("Treatment_id")),
                                 zero(money("Dept_id")),
                                 zero(money("Emp_id")),
                                 integer("Class_ID"),
                                 varchar("Name_title", 1024),
                                 varchar("Description", 1024),
                                 varchar("Assigned_to_IDS", 1024),
                                 varchar("Assigned_to_UserNames", 1024),
                                 integer("DeadeLine_Date"),
                                 integer("Property_ID"),
                                 zero(bit("Completed")),
                                 integer("Complete_Date"),
                                 integer("Complete_Time"),
                                 integer("Completed_User_ID"),
                                 zero(integer("Assumed_Days")),
                                 zero(integer("Actual_Days")),
                             })
                    .pk({"Assignment_Id"})
                    .extra("qx_Doc_Assignent_Doc", {"Doc_ID"})
                    .extra("qx_Doc_Assignent_Folder", {"Folder_id"})
                    .extra("qx_Doc_Assignent_Treatment", {"Treatment_id"})
                    // The overdue pass looks for open assignments past their deadline.
                    .extra("qx_Doc_Assignent_Open", {"Completed", "DeadeLine_Date"}));

    // The users an assignment names, one row each, kept with Assigned_to_IDS in the same
    // transaction: the "assigned to" lists and counters look users up here by index instead of
    // scanning the id text with patterns.
    t.push_back(TableBuilder("Doc_Assignent_Users",
                             {notNull(integer("Assignment_Id")), notNull(integer("User_id"))})
                    .pk({"Assignment_Id", "User_id"})
                    .extra("qx_Doc_Assignent_Users_User", {"User_id", "Assignment_Id"}));

    t.push_back(TableBuilder("DocumentTransitionHistory",
                             {
                                 integer("Transition_Id"),
                                 zero(integer("Folder_id")),
                                 zero(money("Treatment_id")),
                                 zero(money("Dept_id")),
                                 zero(money("Emp_id")),
                                 integer("Doc_Id"),
                                 integer("User_ID"),
                                 integer("TransitionTime"),
                                 integer("TransitionDate"),
                                 integer("Trans_Order"),
                                 integer("flow_ID"),
                                 integer("InitialStateID"),
                                 notNull(varchar("InitialState", 1024)),
                                 integer("DestinationStateID"),
                                 notNull(varchar("DestinationState", 1024)),
                                 varchar("Description", 1024),
                             })
                    .pk({"Transition_Id"}, "PK_DocumentTransitionHistory")
                    .extra("qx_DocumentTransitionHistory_Doc", {"Doc_Id"})
                    .extra("qx_DocumentTransitionHistory_Treatment", {"Treatment_id"}));

    t.push_back(TableBuilder("WorkflowInbox",
                             {
                                 integer("InboxId"),
                                 integer("flow_ID"),
                                 integer("StateID"),
                                 integer("Action_Notify_ID"),
                                 zero(integer("Folder_id")),
                                 zero(money("Dept_id")),
                                 zero(money("Emp_id")),
                                 integer("Doc_Id"),
                                 zero(money("Treatment_id")),
                                 integer("From_User_ID"),
                                 integer("To_User_ID"),
                                 integer("IssueDate"),
                                 integer("IssueTime"),
                                 zero(bit("InboxIgnore")),
                                 integer("IgnoreDate"),
                                 integer("IgnoreTime"),
                                 zero(bit("Seen")),
                                 integer("SeenDate"),
                                 integer("SeenTime"),
                                 zero(bit("EmailSent")),
                                 varchar("Message_Notify", 1024),
                             })
                    .pk({"InboxId"}, "PK_WorkflowInbox")
                    .extra("qx_WorkflowInbox_ToUser", {"To_User_ID", "Seen"})
                    .extra("qx_WorkflowInbox_Doc", {"Doc_Id"})
                    .extra("qx_WorkflowInbox_Treatment", {"Treatment_id"}));

    t.push_back(TableBuilder("WorkflowProcessTimer",
                             {
                                 integer("TimerId"),
                                 integer("flow_ID"),
                                 integer("StateID"),
                                 notNull(varcharMax("Description")),
                                 notNull(integer("NextExecutionDate")),
                                 notNull(integer("NextExecutionTime")),
                                 notNull(bit("Ignore")),
                             })
                    .pk({"TimerId"}, "PK_WorkflowProcessTimer"));

    t.push_back(TableBuilder("WorkflowProcessInstance",
                             {
                                 money("instanceId"),
                                 integer("State_id"),
                                 zero(money("Treatment_id")),
                                 zero(money("Dept_id")),
                                 zero(money("Emp_id")),
                                 integer("Doc_ID"),
                                 integer("Flow_ID"),
                                 integer("PreviousState"),
                                 varcharMax("PreviousStateForDirect"),
                                 varcharMax("PreviousStateForReverse"),
                                 varcharMax("PreviousActivity"),
                                 varcharMax("PreviousActivityForDirect"),
                                 varcharMax("PreviousActivityForReverse"),
                                 notNull(zero(bit("IsDeterminingParametersChanged"))),
                             })
                    .pk({"instanceId"}, "PK_WorkflowProcessInstance_1")
                    .extra("qx_WorkflowProcessInstance_Doc", {"Doc_ID"}));

    // --- organisation ------------------------------------------------------------------------
    t.push_back(TableBuilder("department",
                             {
                                 zero(money("Dept_id")),
                                 varchar("Dept_Code", 15),
                                 zero(money("Parent_id")),
                                 varchar("Name_a", 100),
                                 varchar("Name_e", 100),
                                 zero(smallint("Level_id")),
                                 zero(smallint("Count_id")),
                                 zero(bit("Is_main")),
                                 zero(integer("Class_id")),
                                 zero(integer("Parent_Class_ID")),
                             })
                    .pk({"Dept_id"}));

    t.push_back(TableBuilder("Employees",
                             {
                                 zero(money("Emp_id")),
                                 zero(money("Dept_ID")),
                                 zero(integer("group_ID")),
                                 varchar("Name_a", 50),
                                 varchar("Name_e", 50),
                                 varchar("Badge", 20),
                                 varchar("Email", 200),
                                 // Wide enough for a salted hash, like secUsers.User_pass.
                                 varchar("Password", 128),
                                 zero(bit("IsManager")),
                                 bit("AllowLogin").withDefault("1"),
                                 zero(money("Manage_Dept_ID")),
                                 zero(smallint("Manage_Group_ID")),
                                 zero(integer("Class_id")),
                                 zero(integer("Parent_Class_ID")),
                             })
                    .pk({"Emp_id"}));

    t.push_back(TableBuilder("Groups",
                             {
                                 zero(smallint("Group_id")),
                                 varchar("Name_a", 50),
                                 varchar("Name_e", 50),
                                 zero(integer("Class_id")),
                                 zero(integer("Parent_Class_ID")),
                             })
                    .pk({"Group_id"}));

    // The program's fixed lists and their items, each named in Arabic and English; the program
    // lists window edits the items of the lists that are not the system's own.
    t.push_back(TableBuilder("List_Names",
                             {
                                 notNull(integer("List_Id")),
                                 varchar("Name_a", 50),
                                 varchar("Name_e", 50),
                                 zero(smallint("Is_system")),
                                 zero(smallint("Is_Fixed")),
                             })
                    .pk({"List_Id"}));
    t.push_back(TableBuilder("Lists",
                             {
                                 notNull(integer("List_Id")),
                                 notNull(integer("Item_Id")),
                                 varchar("Name_a", 50),
                                 varchar("Name_e", 50),
                                 zero(smallint("Can_Del")),
                                 zero(smallint("Can_Edit")),
                             })
                    .pk({"List_Id", "Item_Id"}));

    return t;
}

} // namespace

SchemaDescription::SchemaDescription(std::string version, std::vector<Table> tables,
                                     std::vector<std::string> coreTables)
    : version_(std::move(version)), tables_(std::move(tables)), coreTables_(std::move(coreTables))
{
}

const SchemaDescription& SchemaDescription::current()
{
    // Tables that no step of the upgrade chain creates: an older database of the system has
    // them all, so their presence identifies one.
    static const SchemaDescription description("1.0.54", buildTables(),
                                               {"secUsers", "secUsersList", "secLog", "Settings",
                                                "Folders", "Doc_Store", "Doc_Ver", "Keywords",
                                                "CustomFields", "Classes", "ClassFields",
                                                "ValueLists", "ValueListsD", "QuarrimelInfo"});
    return description;
}

const Table* SchemaDescription::findTable(std::string_view table) const
{
    for (const Table& t : tables_)
        if (sameName(t.name, table))
            return &t;
    return nullptr;
}

const Column* SchemaDescription::findColumn(std::string_view table, std::string_view column) const
{
    const Table* t = findTable(table);
    return t ? t->findColumn(column) : nullptr;
}

const Table& SchemaDescription::table(std::string_view table) const
{
    if (const Table* t = findTable(table))
        return *t;
    throw std::out_of_range("schema: no table " + std::string(table));
}

const Column& SchemaDescription::column(std::string_view table, std::string_view column) const
{
    if (const Column* c = this->table(table).findColumn(column))
        return *c;
    throw std::out_of_range("schema: no column " + std::string(table) + "." + std::string(column));
}

std::size_t SchemaDescription::namedIndexCount() const
{
    std::size_t n = 0;
    for (const Table& t : tables_)
        for (const Index& i : t.indexes)
            n += i.extra ? 0 : 1;
    return n;
}

std::size_t SchemaDescription::seedRowCount() const
{
    std::size_t n = 0;
    for (const Table& t : tables_)
        n += t.seedRows.size();
    return n;
}

} // namespace schema
