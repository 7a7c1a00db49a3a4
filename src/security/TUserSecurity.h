#pragma once
// The session's account service: checks a user's or an employee's credentials and writes the
// login row of the user log, reads an account with its screen rights into the two permission
// texts, saves them back, and the smaller account checks of the administration screens.
//
// Every typed value reaches SQL as a bound parameter. Operations answer with Boolean or empty
// results and keep the message of their last failure in ErrorMsg; none raises.
#include "library/CurrencyId.h"

#include <memory>
#include <string>

class Tx11AdoConnection;
class TOperationSecurity;

class TUserSecurity {
public:
    explicit TUserSecurity(Tx11AdoConnection& conn);
    ~TUserSecurity();
    TUserSecurity(const TUserSecurity&) = delete;
    TUserSecurity& operator=(const TUserSecurity&) = delete;

    std::string ErrorMsg;
    // Set by the login checks when the database could not be asked (closed, or the lookup
    // failed): the answer False then says nothing about the password.
    bool DatabaseError = false;
    std::unique_ptr<TOperationSecurity> UserSec;

    // Security code of the login rows of the user log.
    static constexpr int kLoginSecurityCode = 128;

    // A user (never a group) whose stored password matches. An account with an empty stored
    // password never logs in. A password kept in the older letter-pair form is replaced by its
    // hash at the first login that matches it.
    bool IsAccountValid(Tx11AdoConnection& Conn, const std::string& pUserName,
                        const std::string& pPassword);
    // IsAccountValid, then the user-log row of the attempt.
    bool Login_User(Tx11AdoConnection& Conn, const std::string& pUserName,
                    const std::string& pPassword);
    // A domain account the directory has accepted: the user (never a group) named
    // "user@domain", found without a password compare (the exact name, else the only one that
    // differs in letter case). AccountName receives the name as stored. Writes the same
    // user-log row as Login_User.
    bool Login_DomainUser(Tx11AdoConnection& Conn, const std::string& pUserName,
                          std::string& AccountName);
    // The user-log row of a login attempt: the account's id and "Log in  success of User
    // Name :" + name, or user 0 and "Log in Failed of User Name :" + name.
    void WriteLoginRow(Tx11AdoConnection& Conn, int userId, const std::string& name, bool success);
    // An employee allowed to log in whose stored password hash matches; the manager fields and
    // the department criterion are read on success.
    bool Login_Employee(Tx11AdoConnection& Conn, const std::string& pEmpId,
                        const std::string& pPassword, bool& ISManager, int& ManagedGroupID,
                        TCurrencyId& Manage_Dept_ID, std::string& DeprCri);
    // The account text and the screen-rights text of the named account (both empty when there
    // is none).
    void GetAccountInfo(Tx11AdoConnection& Conn, const std::string& pUserName,
                        std::string& UserGrPerm, std::string& UserScrPerm);
    // The same by id; only User_id, User_name and the feature flags of the account are filled.
    void GetUserInfo(Tx11AdoConnection& Conn, int pUserID, std::string& UserGrPerm,
                     std::string& UserScrPerm);
    // Saves the account's name and feature mask and, unless UserScrPerm is blank, replaces its
    // screen rights, all in one transaction. False with ErrorMsg when anything failed (nothing
    // is then changed).
    bool UpdateAccountInfo(Tx11AdoConnection& Conn, int pUser_Id, const std::string& pUserPrvillage,
                           const std::string& UserScrPerm);
    // No other account has the name.
    bool IsUserNameValid(Tx11AdoConnection& Conn, int pUser_Id, const std::string& pUserName);
    // A group without members; a user who is not the last one and owns no document.
    bool CanDeleteUser(Tx11AdoConnection& Conn, int User_Id, bool IsRoot);
    // Removes the user log of every user between two yyyymmdd dates.
    bool CLearUserLog(Tx11AdoConnection& Conn, int pUser_Id, int pDateStart, int pDateEnd);
    // Every member of the group gets pFeatures (0: the group's own Features).
    bool OverrideChildrenPremissions(Tx11AdoConnection& Conn, int pParent_Id, int pFeatures);
    void GetUserMainPerm(Tx11AdoConnection& Conn, int pUser_Id, int& pFeatures);
    bool CopyUserPermitions(int pSourceUser_ID, int pDestUser_ID);
    const std::string& ErrorMessage() const { return ErrorMsg; }
};
