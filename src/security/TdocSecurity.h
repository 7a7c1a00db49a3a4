#pragma once
// The session's security facade over folder and document rights: forwards the rights-row
// operations to its own TFolderDocSecurity, reads and writes accounts with all four permission
// masks (the 30-field rights text), pushes a group's masks down to its members, and answers
// the browsers' folder-visibility question.
//
// Failures return False with the message in ErrorMsg (in the session's language where the
// message is ours, the database's text otherwise). Names and passwords are bound as
// parameters, never written into SQL.
#include "library/CurrencyId.h"

#include <memory>
#include <string>

class Tx11AdoConnection;
class TFolderDocSecurity;

class TdocSecurity {
public:
    // Makes its own TFolderDocSecurity; the connection is not kept.
    explicit TdocSecurity(Tx11AdoConnection& conn);
    ~TdocSecurity();
    TdocSecurity(const TdocSecurity&) = delete;
    TdocSecurity& operator=(const TdocSecurity&) = delete;

    std::string ErrorMsg;
    std::unique_ptr<TFolderDocSecurity> FoldDocSec;

    // --- Forwarded to FoldDocSec; ErrorMsg takes FoldDocSec's after every call ---------------
    void GetUserMainPerm(Tx11AdoConnection& conn, int pUser_Id, int& pFeatures, int& pFolder_Perm,
                         int& pDoc_Perm, int& pTreat_Perm);
    bool UpadateNewUserFolderDocPerm(Tx11AdoConnection& conn, int pUser_Id);
    bool IntilizeUserFolderPerm(Tx11AdoConnection& conn, int pUser_Id, int pFolder_Id);
    bool InitializeUserDocPerm(Tx11AdoConnection& conn, int pUser_Id, int pFolder_Id, int PDoc_Id);
    bool EmptyDeletedUserFolderDocPerm(Tx11AdoConnection& conn, int pUser_Id);
    bool DelUserFolderPermAfetrDeleteFolder(Tx11AdoConnection& conn, int pUser_Id, int pFolder_Id);
    bool DelUserDocPermAfetrDeleteDoc(Tx11AdoConnection& conn, int pUser_Id, int pFolder_Id,
                                      int PDoc_Id, TCurrencyId Treatment_ID);
    bool UpdateUserFolderDocPerm(Tx11AdoConnection& conn, int pUser_Id, int pFolder_Id, int PDoc_Id,
                                 TCurrencyId Treatment_ID);
    bool CopyUserPermitions(Tx11AdoConnection& conn, int pSourceUser_ID, int pDestUser_ID);
    std::string GetFolderDOCPermisions(Tx11AdoConnection& conn, int pUser_Id, int pFolder_Id,
                                       int PDoc_Id, TCurrencyId Treatment_ID);

    // --- Own operations -------------------------------------------------------------------------

    // Every user may see every folder: always True, reads nothing.
    bool UserCanViewFolder(Tx11AdoConnection& conn, int pUser_Id, int pFolder_Id, int PDoc_Id,
                           TCurrencyId Treatment_ID);
    // Gives every member of the group the four masks (the group's own stored masks when
    // pFeatures, pFolder_Perm and pDoc_Perm are all 0) and every member's rights rows the
    // group's main masks, both or neither: False with the message when either step fails.
    bool OverrideChildrenPremissions(Tx11AdoConnection& conn, int pParent_Id, int pFeatures,
                                     int pFolder_Perm, int pDoc_Perm, int PTreat_Perm);
    // The 30-field rights text of the named account / of the account with that id; "" when
    // there is none.
    std::string GetAccountInfo(Tx11AdoConnection& conn, const std::string& pUserName);
    std::string GetUserInfo(Tx11AdoConnection& conn, int pUserID);
    // Writes User_id, User_name and the four masks of the rights text to the account pUser_Id
    // (inserted when missing); no other column changes.
    bool UpdateAccountInfo(Tx11AdoConnection& conn, int pUser_Id,
                           const std::string& pUserPrvillage);
    // A user (never a group) with this name whose stored password matches exactly.
    bool IsAccountValid(Tx11AdoConnection& conn, const std::string& pUserName,
                        const std::string& pPassword);
    // IsAccountValid, and the login row of the user log either way (security code 128).
    bool Login_User(Tx11AdoConnection& conn, const std::string& pUserName,
                    const std::string& pPassword);
    // No account other than pUser_Id has the name.
    bool IsUserNameValid(Tx11AdoConnection& conn, int pUser_Id, const std::string& pUserName);
    // A group without members; a user who is not the last one and owns no document.
    bool CanDeleteUser(Tx11AdoConnection& conn, int User_Id, bool IsRoot);
    // Deletes the user-log rows of every user between two yyyymmdd dates (pUser_Id unused).
    bool CLearUserLog(Tx11AdoConnection& conn, int pUser_Id, int pDateStart, int pDateEnd);
    std::string ErrorMessage() const { return ErrorMsg; }

private:
    template <class R> R forward(R result);
};
