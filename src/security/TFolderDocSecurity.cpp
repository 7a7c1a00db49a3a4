#include "security/TFolderDocSecurity.h"

#include "common/AppLog.h"
#include "common/AppTexts.h"
#include "common/Permissions.h"
#include "library/QueryRows.h"
#include "library/Tx11AdoConnection.h"
#include "platform/db/Error.h"
#include "platform/db/QueryResult.h"

#include <optional>

namespace db = platform::db;

namespace {

std::string num(long long v)
{
    return std::to_string(v);
}

// The one row of a user on a folder, document and correspondence record.
std::string rowSelect(int user, int folder, int doc, TCurrencyId treatment)
{
    return "Select * From [SecFolderDoc] Where (User_ID = " + num(user) +
           ") and ([SecFolderDoc].[Folder_ID] = " + num(folder) +
           ") and ([SecFolderDoc].[Doc_ID] = " + num(doc) +
           ") and (Treatment_ID = " + num(treatment) + ")";
}

} // namespace

TFolderDocSecurity::TFolderDocSecurity(Tx11AdoConnection&) {}

bool TFolderDocSecurity::run(Tx11AdoConnection& conn, const std::string& sql)
{
    if (!conn.isOpen()) {
        ErrorMsg = ChooseText("الاتصال بقاعدة البيانات غير مفتوح.",
                              "The database connection is not open.");
        return false;
    }
    try {
        conn.execute(sql);
        return true;
    } catch (const std::exception& e) {
        ErrorMsg = FailureText("TFolderDocSecurity", e);
        conn.ErrorMessage = e.what();
        return false;
    }
}

// --- Lookups ----------------------------------------------------------------------------------

void TFolderDocSecurity::GetUserFolderDocMainPerm(Tx11AdoConnection& conn, int pUser_Id,
                                                  int pFolder_Id, int PDoc_Id,
                                                  TCurrencyId PTreatment_ID, int& pFolder_Perm,
                                                  int& pDoc_Perm, int& pTreat_Perm)
{
    pFolder_Perm = 0;
    pDoc_Perm = 0;
    pTreat_Perm = 0;
    const std::string userFolder =
        "(([User_Id] = " + num(pUser_Id) + ") and ([Folder_ID] = " + num(pFolder_Id) + ")";
    int doc = PDoc_Id;
    // Only the user's own rows decide the level: without a row of his for the document the
    // folder level is searched, for the group as well.
    if (doc != 0 &&
        conn.DCount("SecFolderDoc", userFolder + " and (Doc_ID = " + num(doc) + "))") == 0)
        doc = 0;
    if (PTreatment_ID != 0 &&
        conn.DCount("SecFolderDoc", userFolder + " and (Doc_ID = " + num(doc) +
                                        ")) and (Treatment_ID = " + num(PTreatment_ID) + ")") == 0)
        doc = 0;

    auto row = firstRow(conn, rowSelect(pUser_Id, pFolder_Id, doc, PTreatment_ID));
    if (!row) {
        const db::Variant group =
            conn.DLookup("[secUsers]", "[Parent_id]", "[User_id] = " + num(pUser_Id));
        const int groupId = group.isNumeric() ? group.toInt() : 0;
        row = firstRow(conn, rowSelect(groupId, pFolder_Id, doc, PTreatment_ID));
    }
    if (row) {
        pFolder_Perm = intField(*row, "Folder_perm");
        pDoc_Perm = intField(*row, "Doc_perm");
        pTreat_Perm = intField(*row, "Treat_Perm");
    }
}

TzSecUserInfo TFolderDocSecurity::GetUserFolderDocPermissions(Tx11AdoConnection& conn, int pUser_Id,
                                                              int pFolder_Id, int PDoc_Id,
                                                              TCurrencyId Treatment_ID)
{
    int folderPerm = 0, docPerm = 0, treatPerm = 0;
    GetUserFolderDocMainPerm(conn, pUser_Id, pFolder_Id, PDoc_Id, Treatment_ID, folderPerm, docPerm,
                             treatPerm);
    // A row whose folder and document masks are 0 counts as no row.
    if (folderPerm == 0 && docPerm == 0) {
        int features = 0;
        GetUserMainPerm(conn, pUser_Id, features, folderPerm, docPerm, treatPerm);
    }
    TzSecUserInfo info;
    SetUserPermissionBits(0, folderPerm, docPerm, treatPerm, info);
    return info;
}

void TFolderDocSecurity::GetUserMainPerm(Tx11AdoConnection& conn, int pUser_Id, int& pFeatures,
                                         int& pFolder_Perm, int& pDoc_Perm, int& pTreat_perm)
{
    pFeatures = pFolder_Perm = pDoc_Perm = pTreat_perm = 0;
    const auto row =
        firstRow(conn, "Select * From [secUsers] Where (User_ID = " + num(pUser_Id) + ")");
    if (!row)
        return;
    pFeatures = intField(*row, "Features");
    pFolder_Perm = intField(*row, "Folder_perm");
    pDoc_Perm = intField(*row, "Doc_perm");
    pTreat_perm = intField(*row, "Treat_perm");
}

TzSecUserInfo TFolderDocSecurity::GetUserInfo(Tx11AdoConnection& conn, int pUserID)
{
    TzSecUserInfo info;
    const auto row = firstRow(conn, "Select * From secUsers Where User_Id = " + num(pUserID));
    if (!row)
        return info;
    info.User_id = intField(*row, "User_id");
    info.User_name = textField(*row, "User_name");
    SetUserPermissionBits(intField(*row, "Features"), intField(*row, "Folder_perm"),
                          intField(*row, "Doc_perm"), intField(*row, "Treat_perm"), info);
    return info;
}

std::string TFolderDocSecurity::GetFolderDOCPermisionsStr(Tx11AdoConnection& conn, int pUser_Id,
                                                          int pFolder_Id, int PDoc_Id,
                                                          TCurrencyId Treatment_ID)
{
    const auto row = firstRow(conn, rowSelect(pUser_Id, pFolder_Id, PDoc_Id, Treatment_ID));
    if (!row)
        return {};
    TzSecUserInfo info;
    info.User_id = intField(*row, "User_id");
    // SecFolderDoc holds no name; the account's own name is the one that means something.
    const db::Variant name =
        conn.DLookup("secUsers", "User_name", "User_id = " + num(info.User_id));
    info.User_name = name.kind() == db::VariantKind::Text ? name.asText() : std::string();
    SetUserPermissionBits(0, intField(*row, "Folder_perm"), intField(*row, "Doc_perm"),
                          intField(*row, "Treat_Perm"), info);
    std::string s;
    DocAccountToStr(info, s);
    return s;
}

// --- Rights-row writers -----------------------------------------------------------------------

bool TFolderDocSecurity::IntilizeUserFolderPerm(Tx11AdoConnection& conn, int pUser_Id,
                                                int pFolder_Id)
{
    if (conn.DCount("SecFolderDoc", "(([User_Id] = " + num(pUser_Id) + ") and ([Folder_ID] = " +
                                        num(pFolder_Id) + ") and (Doc_ID = 0))") > 0)
        return true;
    int features = 0, folderPerm = 0, docPerm = 0, treatPerm = 0;
    GetUserMainPerm(conn, pUser_Id, features, folderPerm, docPerm, treatPerm);
    return run(conn, "Insert Into [SecFolderDoc] ([User_Id], [Folder_ID], [Doc_ID], Treatment_ID, "
                     "[Folder_perm], [Doc_perm], Treat_perm) values (" +
                         num(pUser_Id) + ", " + num(pFolder_Id) + ", 0, 0, " + num(folderPerm) +
                         ", " + num(docPerm) + ", " + num(treatPerm) + ")");
}

bool TFolderDocSecurity::InitializeUserDocPerm(Tx11AdoConnection& conn, int pUser_Id,
                                               int pFolder_Id, int PDoc_Id)
{
    if (conn.DCount("SecFolderDoc", "(([User_Id] = " + num(pUser_Id) +
                                        ") and ([Folder_ID] = " + num(pFolder_Id) +
                                        ") and (Doc_ID = " + num(PDoc_Id) + "))") > 0)
        return true;
    if (!IntilizeUserFolderPerm(conn, pUser_Id, pFolder_Id))
        return false;
    return run(conn, "Insert Into [SecFolderDoc] ([User_Id], [Folder_ID], [Doc_ID], [Folder_perm], "
                     "[Doc_perm]) Select " +
                         num(pUser_Id) + ", [SecFolderDoc].[Folder_ID], " + num(PDoc_Id) +
                         ", [SecFolderDoc].[Folder_perm], [SecFolderDoc].[Doc_perm] From "
                         "[SecFolderDoc] where ([SecFolderDoc].[User_Id] = " +
                         num(pUser_Id) + ") and ([SecFolderDoc].[Folder_ID] = " + num(pFolder_Id) +
                         ") and ([SecFolderDoc].[Doc_ID] = 0)");
}

bool TFolderDocSecurity::UpadateNewUserFolderDocPerm(Tx11AdoConnection& conn, int pUser_Id)
{
    const db::Variant group = conn.DLookup("[secUsers]", "Parent_Id", "User_Id = " + num(pUser_Id));
    const int groupId = group.isNumeric() ? group.toInt() : 0;
    return run(conn, "Insert Into [SecFolderDoc] ([User_Id], [Folder_ID], [Doc_ID], [Folder_perm], "
                     "[Doc_perm]) Select " +
                         num(pUser_Id) +
                         ", [SecFolderDoc].[Folder_ID], [SecFolderDoc].[Doc_ID], "
                         "[SecFolderDoc].[Folder_perm], [SecFolderDoc].[Doc_perm] From "
                         "[SecFolderDoc] where [SecFolderDoc].[User_Id] = " +
                         num(groupId));
}

bool TFolderDocSecurity::UpdateUserFolderDocPerm(Tx11AdoConnection& conn, int pUser_Id,
                                                 int pFolder_Id, int PDoc_Id,
                                                 TCurrencyId Treatment_ID)
{
    int features = 0, folderPerm = 0, docPerm = 0, treatPerm = 0;
    GetUserMainPerm(conn, pUser_Id, features, folderPerm, docPerm, treatPerm);
    std::string sql = "Update [SecFolderDoc] set [Folder_perm] = " + num(folderPerm) +
                      ", [Doc_perm] = " + num(docPerm) + ", [Treat_Perm] = " + num(treatPerm) +
                      " where ([SecFolderDoc].[User_Id] = " + num(pUser_Id) +
                      ") and ([SecFolderDoc].[Folder_ID] = " + num(pFolder_Id) + ")";
    if (PDoc_Id > 0)
        sql += " and ([SecFolderDoc].[Doc_ID] = " + num(PDoc_Id) + ")";
    if (Treatment_ID > 0)
        sql += " and ([SecFolderDoc].[Treatment_ID] = " + num(Treatment_ID) + ")";
    return run(conn, sql);
}

bool TFolderDocSecurity::UpdUserFoldDocPermChild(Tx11AdoConnection& conn, int pUser_Id)
{
    int features = 0, folderPerm = 0, docPerm = 0, treatPerm = 0;
    GetUserMainPerm(conn, pUser_Id, features, folderPerm, docPerm, treatPerm);
    return run(conn, "Update [SecFolderDoc] set [Folder_perm] = " + num(folderPerm) +
                         ", [Doc_perm] = " + num(docPerm) + ", [Treat_Perm] = " + num(treatPerm) +
                         " where ([SecFolderDoc].[User_Id] in (Select [secUsers].[User_id] from "
                         "[secUsers] where parent_ID = " +
                         num(pUser_Id) + "))");
}

bool TFolderDocSecurity::ChangeDocParentIDPerm(Tx11AdoConnection& conn, int pUser_Id,
                                               int poldParent_Id, int PnewParent_ID, int PDoc_Id)
{
    return run(conn, "Update [SecFolderDoc] set Folder_ID = " + num(PnewParent_ID) +
                         " where ([SecFolderDoc].[User_Id] = " + num(pUser_Id) +
                         ") and ([SecFolderDoc].[Folder_ID] = " + num(poldParent_Id) +
                         ") and ([SecFolderDoc].[Doc_ID] = " + num(PDoc_Id) + ")");
}

bool TFolderDocSecurity::CopyUserPermitions(Tx11AdoConnection& conn, int pSourceUser_ID,
                                            int pDestUser_ID)
{
    // UPDATE ... FROM with a self-join reads the same on both engines: A is the destination's
    // row being updated, B the source's row on the same folder and document.
    return run(conn, "Update [SecFolderDoc] set [Folder_perm] = B.[Folder_perm], [Doc_Perm] = "
                     "B.[Doc_perm] From [SecFolderDoc] B where ([SecFolderDoc].[User_Id] = " +
                         num(pDestUser_ID) + ") and (B.[User_Id] = " + num(pSourceUser_ID) +
                         ") and (B.[Folder_ID] = [SecFolderDoc].[Folder_ID]) and (B.[Doc_ID] = "
                         "[SecFolderDoc].[Doc_ID])");
}

bool TFolderDocSecurity::DelUserDocPermAfetrDeleteDoc(Tx11AdoConnection& conn, int /*pUser_Id*/,
                                                      int pFolder_Id, int PDoc_Id,
                                                      TCurrencyId Treatment_ID)
{
    return run(conn, "Delete from [SecFolderDoc] where ([Folder_ID] = " + num(pFolder_Id) +
                         ") and (Doc_ID = " + num(PDoc_Id) +
                         ") and (Treatment_ID = " + num(Treatment_ID) + ")");
}

bool TFolderDocSecurity::DelUserFolderPermAfetrDeleteFolder(Tx11AdoConnection& conn,
                                                            int /*pUser_Id*/, int pFolder_Id)
{
    return run(conn,
               "Delete from [SecFolderDoc] where [SecFolderDoc].[Folder_ID] = " + num(pFolder_Id));
}

bool TFolderDocSecurity::EmptyDeletedUserFolderDocPerm(Tx11AdoConnection& conn, int pUser_Id)
{
    return run(conn,
               "Delete from [SecFolderDoc] where [SecFolderDoc].[User_Id] = " + num(pUser_Id));
}
