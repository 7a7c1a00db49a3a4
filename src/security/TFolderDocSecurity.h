#pragma once
// Rights of users and groups on single folders, documents and correspondence records (the
// SecFolderDoc rows), and the question every store service asks before it writes: which
// rights does this user have here (GetUserFolderDocPermissions).
//
// Which row applies: the user's own row for the document (or the folder row, document 0, when
// the user has none for that document); failing that the group's row at the same level; a row
// whose folder and document masks are both 0 counts as no row, and then the user's main masks
// of secUsers apply. The rights-row writers return False with the message in ErrorMsg on any
// failure; the lookups treat a select that fails or finds nothing as no row.
//
// Every operation takes the session connection; the object keeps none. Ids are written into
// the SQL as decimal numbers; no text goes into SQL.
#include "library/CurrencyId.h"
#include "library/TzSecUserInfo.h"

#include <string>

class Tx11AdoConnection;

class TFolderDocSecurity {
public:
    // The connection is not kept: every operation names its own.
    explicit TFolderDocSecurity(Tx11AdoConnection& conn);

    // The message of the last failed operation; not cleared by a success.
    std::string ErrorMsg;

    // The effective folder, document and correspondence rights (secFolder, secDoc, secTreat);
    // secUser is all False and the other fields 0 or empty.
    TzSecUserInfo GetUserFolderDocPermissions(Tx11AdoConnection& conn, int pUser_Id, int pFolder_Id,
                                              int PDoc_Id, TCurrencyId Treatment_ID);
    // The masks of the rights row that applies (0 when none).
    void GetUserFolderDocMainPerm(Tx11AdoConnection& conn, int pUser_Id, int pFolder_Id,
                                  int PDoc_Id, TCurrencyId PTreatment_ID, int& pFolder_Perm,
                                  int& pDoc_Perm, int& pTreat_Perm);
    // The four masks of the user's secUsers row; all 0 without a row.
    void GetUserMainPerm(Tx11AdoConnection& conn, int pUser_Id, int& pFeatures, int& pFolder_Perm,
                         int& pDoc_Perm, int& pTreat_perm);
    // User_id, User_name and the four masks decoded; an empty record without a row.
    TzSecUserInfo GetUserInfo(Tx11AdoConnection& conn, int pUserID);

    // The user's folder row with the user's main masks, unless it exists (then True at once).
    bool IntilizeUserFolderPerm(Tx11AdoConnection& conn, int pUser_Id, int pFolder_Id);
    // The user's document row copying the folder row's folder and document masks (the folder
    // row is made first when missing), unless the document row exists.
    bool InitializeUserDocPerm(Tx11AdoConnection& conn, int pUser_Id, int pFolder_Id, int PDoc_Id);
    // Copies every row of the user's group to the user (folder and document masks).
    bool UpadateNewUserFolderDocPerm(Tx11AdoConnection& conn, int pUser_Id);
    // Resets the user's rows of a folder (only the document's / correspondence's when those
    // ids are above 0) to the user's main masks.
    bool UpdateUserFolderDocPerm(Tx11AdoConnection& conn, int pUser_Id, int pFolder_Id, int PDoc_Id,
                                 TCurrencyId Treatment_ID);
    // Gives every row of every member of the group the group's main masks.
    bool UpdUserFoldDocPermChild(Tx11AdoConnection& conn, int pUser_Id);
    // Moves the user's rows of a document to another folder.
    bool ChangeDocParentIDPerm(Tx11AdoConnection& conn, int pUser_Id, int poldParent_Id,
                               int PnewParent_ID, int PDoc_Id);
    // The destination user's rows take the folder and document masks of the source user's
    // rows on the same folder and document; rows only one of them has are untouched.
    bool CopyUserPermitions(Tx11AdoConnection& conn, int pSourceUser_ID, int pDestUser_ID);
    // Removes the rows of every user and group for the document (document 0 and
    // correspondence 0: the folder's own rows). pUser_Id is not used.
    bool DelUserDocPermAfetrDeleteDoc(Tx11AdoConnection& conn, int pUser_Id, int pFolder_Id,
                                      int PDoc_Id, TCurrencyId Treatment_ID);
    // Removes every row of the folder. pUser_Id is not used.
    bool DelUserFolderPermAfetrDeleteFolder(Tx11AdoConnection& conn, int pUser_Id, int pFolder_Id);
    // Removes every row of the user.
    bool EmptyDeletedUserFolderDocPerm(Tx11AdoConnection& conn, int pUser_Id);
    // The rights text of the row (User_id, the user's name, the three masks decoded); "" when
    // there is no row.
    std::string GetFolderDOCPermisionsStr(Tx11AdoConnection& conn, int pUser_Id, int pFolder_Id,
                                          int PDoc_Id, TCurrencyId Treatment_ID);

private:
    // Runs one statement; False with the message in ErrorMsg (and the connection's
    // ErrorMessage) when the connection is closed or the statement fails.
    bool run(Tx11AdoConnection& conn, const std::string& sql);
};
