#include "security/TUserSecurity.h"

#include "common/AppLog.h"
#include "common/AppTexts.h"
#include "common/Permissions.h"
#include "library/QueryRows.h"
#include "library/Tx11AdoConnection.h"
#include "platform/db/QueryResult.h"
#include "platform/db/Transaction.h"
#include "security/PasswordHash.h"
#include "security/TOperationSecurity.h"

#include <charconv>
#include <optional>

namespace db = platform::db;

namespace {

// The first row of a select with bound values; nothing for no row or a failed select. Unlike
// library/QueryRows.h's firstRow, the failure's text goes to the caller (the login tells a
// database that cannot answer from a wrong password); the fields are read with its intField
// and textField.
std::optional<db::QueryResult> firstRow(Tx11AdoConnection& conn, const std::string& sql,
                                        const db::Params& params, std::string& error)
{
    if (!conn.isOpen()) {
        error = "the database is not connected";
        return std::nullopt;
    }
    try {
        db::QueryResult r = conn.query(sql, params);
        if (r.rowCount() == 0)
            return std::nullopt;
        return r;
    } catch (const std::exception& e) {
        error = FailureText("TUserSecurity", e);
        return std::nullopt;
    }
}

db::Variant field(const db::QueryResult& r, std::string_view name)
{
    const int i = r.columnIndex(name);
    return i < 0 ? db::Variant::null() : r.value(0, i);
}

std::int64_t int64Field(const db::QueryResult& r, std::string_view name)
{
    const db::Variant v = field(r, name);
    return v.isNullOrEmpty() ? 0 : v.toInt64();
}

// A lookup's first value as text; "0" when nothing is found, as the connection's DLookup gives.
std::string lookupText(Tx11AdoConnection& conn, const std::string& sql, const db::Params& params)
{
    std::string ignored;
    const auto r = firstRow(conn, sql, params, ignored);
    if (!r || r->value(0, 0).isNullOrEmpty())
        return "0";
    return r->value(0, 0).toString();
}

int countOf(Tx11AdoConnection& conn, const std::string& sql, const db::Params& params)
{
    try {
        return static_cast<int>(conn.scalar(sql, params).toInt64());
    } catch (const std::exception&) {
        return 0;
    }
}

// An account's id, name and feature bits from its secUsers row.
TzSecUserInfo accountOf(const db::QueryResult& row)
{
    TzSecUserInfo info;
    info.User_id = intField(row, "User_id");
    info.User_name = textField(row, "User_name");
    SetUserFeatureBits(intField(row, "Features"), info);
    return info;
}

// A user's screen rights, in the order they were granted. A failed read keeps the rights read
// so far and leaves its text in error.
TScreenRights screenRightsOf(Tx11AdoConnection& conn, int userId, std::string& error)
{
    TScreenRights rights;
    try {
        const auto r = conn.query(
            "Select Sec_name, Features From secUsersList Where User_id = ? Order By Sec_ID",
            {userId});
        for (std::size_t i = 0; i < r.rowCount(); ++i) {
            TzSecUsersFormPreviliges p;
            p.ScreenKey = r.value(i, 0).toString();
            SetScreenRightBits(r.value(i, 1).isNullOrEmpty() ? 0 : r.value(i, 1).toInt(), p);
            rights.push_back(std::move(p));
        }
    } catch (const std::exception& e) {
        error = FailureText("TUserSecurity", e);
    }
    return rights;
}

// The firm ids below root, depth first, as "root,child,grandchild,...".
std::string firmList(Tx11AdoConnection& conn, std::int64_t root, int depth = 0)
{
    std::string out = std::to_string(root);
    if (depth > 64)
        return out; // a loop in the table
    const auto r = conn.query("Select Firm_id From Firms Where Parent_id = ?", {root});
    for (std::size_t i = 0; i < r.rowCount(); ++i)
        out += "," + firmList(conn, r.value(i, 0).toInt64(), depth + 1);
    return out;
}

} // namespace

TUserSecurity::TUserSecurity(Tx11AdoConnection& conn)
    : UserSec(std::make_unique<TOperationSecurity>(conn))
{
}

TUserSecurity::~TUserSecurity() = default;

bool TUserSecurity::IsAccountValid(Tx11AdoConnection& Conn, const std::string& pUserName,
                                   const std::string& pPassword)
{
    ErrorMsg.clear();
    DatabaseError = false;
    // Only users log in, never groups.
    const auto row = firstRow(Conn,
                              "Select User_id, User_pass From secUsers Where (User_name = ?) "
                              "and (Parent_Id > 0)",
                              {pUserName}, ErrorMsg);
    if (!row && !ErrorMsg.empty()) {
        DatabaseError = true;
        return false;
    }
    if (!row) {
        SpendPasswordCheck(pPassword);
        return false;
    }
    const std::string stored = textField(*row, "User_pass");
    if (stored.empty()) {
        // An account without a password (a domain account) never logs in locally.
        SpendPasswordCheck(pPassword);
        return false;
    }
    const TPasswordMatch m = CheckPassword(stored, pPassword);
    if (m == TPasswordMatch::NoMatch)
        return false;
    if (m == TPasswordMatch::LegacyMatch) {
        // The older encoding is accepted this once; the login goes on even if the hash cannot
        // be stored, and the next login tries again.
        try {
            Conn.execute("Update secUsers Set User_pass = ? Where User_id = ?",
                         {HashPassword(pPassword), intField(*row, "User_id")});
        } catch (const std::exception& e) {
            ErrorMsg = FailureText("Login: the password of User Name :" + pUserName +
                                       " could not be re-hashed",
                                   e);
        }
    }
    return true;
}

bool TUserSecurity::Login_User(Tx11AdoConnection& Conn, const std::string& pUserName,
                               const std::string& pPassword)
{
    if (IsAccountValid(Conn, pUserName, pPassword)) {
        const std::string id =
            lookupText(Conn, "Select User_id From secUsers Where User_name = ?", {pUserName});
        WriteLoginRow(Conn, std::atoi(id.c_str()), pUserName, true);
        return true;
    }
    if (DatabaseError)
        return false; // nothing was checked: not a failed attempt
    WriteLoginRow(Conn, 0, pUserName, false);
    return false;
}

void TUserSecurity::WriteLoginRow(Tx11AdoConnection& Conn, int userId, const std::string& name,
                                  bool success)
{
    WriteLoginSecLog(&Conn, success ? userId : 0, kLoginSecurityCode,
                     (success ? "Log in  success of User Name :" : "Log in Failed of User Name :") +
                         name);
}

bool TUserSecurity::Login_DomainUser(Tx11AdoConnection& Conn, const std::string& pUserName,
                                     std::string& AccountName)
{
    ErrorMsg.clear();
    DatabaseError = false;
    AccountName.clear();
    int id = 0;
    if (!Conn.isOpen()) {
        DatabaseError = true;
        ErrorMsg = "the database is not connected";
        return false;
    }
    // The exact name first; else the one account whose name differs only in letter case,
    // as the directory itself ignores case in names and domains.
    for (const char* sql :
         {"Select User_id, User_name From secUsers Where (User_name = ?) and (Parent_Id > 0)",
          "Select User_id, User_name From secUsers Where (Lower(User_name) = Lower(?)) and "
          "(Parent_Id > 0)"}) {
        try {
            const db::QueryResult r = Conn.query(sql, {pUserName});
            if (r.rowCount() == 1) {
                id = r.value(0, 0).toInt();
                AccountName = r.value(0, 1).toString();
                break;
            }
        } catch (const std::exception& e) {
            ErrorMsg = FailureText("TUserSecurity", e);
            DatabaseError = true;
            return false;
        }
    }
    WriteLoginRow(Conn, id, id != 0 ? AccountName : pUserName, id != 0);
    return id != 0;
}

bool TUserSecurity::Login_Employee(Tx11AdoConnection& Conn, const std::string& pEmpId,
                                   const std::string& pPassword, bool& ISManager,
                                   int& ManagedGroupID, TCurrencyId& Manage_Dept_ID,
                                   std::string& DeprCri)
{
    DeprCri.clear();
    ErrorMsg.clear();
    DatabaseError = false;
    bool result = false;
    std::int64_t empId = 0;
    const auto [end, ec] = std::from_chars(pEmpId.data(), pEmpId.data() + pEmpId.size(), empId);
    if (ec == std::errc() && end == pEmpId.data() + pEmpId.size()) {
        const auto row =
            firstRow(Conn, "Select * From Employees Where Emp_id = ?", {empId}, ErrorMsg);
        if (!row && !ErrorMsg.empty()) {
            DatabaseError = true;
            return false;
        }
        // Only a stored hash can match: a plain text left behind (the upgrade chain hashes
        // them) is refused like a wrong password, at the same cost.
        const std::string stored = row ? textField(*row, "Password") : std::string();
        const bool matches = IsPasswordHash(stored)
                                 ? CheckPassword(stored, pPassword) == TPasswordMatch::Match
                                 : (SpendPasswordCheck(pPassword), false);
        if (matches) {
            const db::Variant allow = field(*row, "AllowLogin");
            result = !allow.isNullOrEmpty() && allow.toBool();
            const db::Variant mgr = field(*row, "IsManager");
            ISManager = !mgr.isNullOrEmpty() && mgr.toBool();
            ManagedGroupID = intField(*row, "Manage_Group_ID");
            Manage_Dept_ID = int64Field(*row, "Manage_Dept_ID");
            try {
                if (Conn.TableExists("Firms"))
                    DeprCri = firmList(Conn, Manage_Dept_ID);
            } catch (const std::exception&) {
                DeprCri.clear();
            }
        }
    } else {
        SpendPasswordCheck(pPassword);
    }
    WriteLoginSecLog(&Conn, 0, kLoginSecurityCode,
                     (result ? "Log in  success of Emp  ID :" : "Log in Failed of Emp ID :") +
                         pEmpId);
    return result;
}

void TUserSecurity::GetAccountInfo(Tx11AdoConnection& Conn, const std::string& pUserName,
                                   std::string& UserGrPerm, std::string& UserScrPerm)
{
    UserGrPerm.clear();
    UserScrPerm.clear();
    ErrorMsg.clear();
    const auto row =
        firstRow(Conn, "Select * From secUsers Where User_name = ?", {pUserName}, ErrorMsg);
    if (!row)
        return;
    TzSecUserInfo info = accountOf(*row);
    info.Parent_ID = intField(*row, "Parent_id");
    info.Emp_Id = int64Field(*row, "Emp_Id");
    info.Dept_ID = int64Field(*row, "Dept_ID");
    info.Emp_Name =
        lookupText(Conn, "Select Name_a From Employees Where Emp_ID = ?", {info.Emp_Id});
    info.Dept_Name =
        lookupText(Conn, "Select Name_a From department Where Dept_id = ?", {info.Dept_ID});
    info.Group_Name =
        lookupText(Conn, "Select User_name From secUsers Where User_id = ?", {info.Parent_ID});
    UserAccountToStr(info, screenRightsOf(Conn, info.User_id, ErrorMsg), UserGrPerm, UserScrPerm);
}

void TUserSecurity::GetUserInfo(Tx11AdoConnection& Conn, int pUserID, std::string& UserGrPerm,
                                std::string& UserScrPerm)
{
    UserGrPerm.clear();
    UserScrPerm.clear();
    ErrorMsg.clear();
    const auto row =
        firstRow(Conn, "Select * From secUsers Where User_id = ?", {pUserID}, ErrorMsg);
    if (!row)
        return;
    const TzSecUserInfo info = accountOf(*row);
    UserAccountToStr(info, screenRightsOf(Conn, info.User_id, ErrorMsg), UserGrPerm, UserScrPerm);
}

bool TUserSecurity::UpdateAccountInfo(Tx11AdoConnection& Conn, int pUser_Id,
                                      const std::string& pUserPrvillage,
                                      const std::string& UserScrPerm)
{
    ErrorMsg.clear();
    try {
        TzSecUserInfo info;
        StrToUserAccount(pUserPrvillage, info);
        int features = 0;
        GetUserFeatureBits(info, features);
        const bool withRights = UserScrPerm.find_first_not_of(" \t\r\n") != std::string::npos;
        const TScreenRights rights =
            withRights ? StrToScreenRights(UserScrPerm, false) : TScreenRights{};

        db::Transaction tx(Conn);
        const int exists =
            countOf(Conn, "Select Count(*) From secUsers Where User_id = ?", {pUser_Id});
        if (exists > 0)
            Conn.execute("Update secUsers Set User_id = ?, User_name = ?, Features = ? "
                         "Where User_id = ?",
                         {info.User_id, info.User_name, features, pUser_Id});
        else
            Conn.execute("Insert Into secUsers (User_id, User_name, Features) Values (?, ?, ?)",
                         {info.User_id, info.User_name, features});
        if (withRights) {
            Conn.execute("Delete From secUsersList Where User_id = ?", {pUser_Id});
            int secId = 0;
            for (const auto& r : rights)
                Conn.execute("Insert Into secUsersList (User_id, Sec_ID, Sec_name, Features) "
                             "Values (?, ?, ?, ?)",
                             {pUser_Id, ++secId, r.ScreenKey, ScreenRightBits(r)});
        }
        tx.commit();
        return true;
    } catch (const std::exception& e) {
        ErrorMsg = ChooseText("تعذر حفظ المستخدم وصلاحياته: ",
                              "The account and its screen rights could not be saved: ") +
                   FailureText("UpdateAccountInfo", e);
        return false;
    }
}

bool TUserSecurity::IsUserNameValid(Tx11AdoConnection& Conn, int pUser_Id,
                                    const std::string& pUserName)
{
    return countOf(Conn, "Select Count(*) From secUsers Where (User_id <> ?) and (User_name = ?)",
                   {pUser_Id, pUserName}) < 1;
}

bool TUserSecurity::CanDeleteUser(Tx11AdoConnection& Conn, int User_Id, bool IsRoot)
{
    if (IsRoot)
        return countOf(Conn, "Select Count(*) From secUsers Where Parent_id = ?", {User_Id}) <= 0;
    if (countOf(Conn, "Select Count(*) From secUsers Where Parent_id > 0", {}) == 1)
        return false; // the last user is never deleted
    return countOf(Conn, "Select Count(*) From Doc_Store Where User_id = ?", {User_Id}) <= 0;
}

bool TUserSecurity::CLearUserLog(Tx11AdoConnection& Conn, int /*pUser_Id*/, int pDateStart,
                                 int pDateEnd)
{
    ErrorMsg.clear();
    try {
        Conn.execute("Delete From secLog Where Log_date Between ? And ?", {pDateStart, pDateEnd});
        return true;
    } catch (const std::exception& e) {
        ErrorMsg = FailureText("TUserSecurity", e);
        return false;
    }
}

bool TUserSecurity::OverrideChildrenPremissions(Tx11AdoConnection& Conn, int pParent_Id,
                                                int pFeatures)
{
    ErrorMsg.clear();
    try {
        if (pFeatures == 0)
            GetUserMainPerm(Conn, pParent_Id, pFeatures);
        Conn.execute("Update secUsers Set Features = ? Where Parent_id = ?",
                     {pFeatures, pParent_Id});
    } catch (const std::exception& e) {
        ErrorMsg = FailureText("TUserSecurity", e); // a failed statement is reported, the result stays True
    }
    return true;
}

void TUserSecurity::GetUserMainPerm(Tx11AdoConnection& /*Conn*/, int pUser_Id, int& pFeatures)
{
    UserSec->GetUserMainPerm(pUser_Id, pFeatures);
    ErrorMsg = UserSec->ErrorMsg;
}

bool TUserSecurity::CopyUserPermitions(int pSourceUser_ID, int pDestUser_ID)
{
    const bool ok = UserSec->CopyUserPermitions(pSourceUser_ID, pDestUser_ID);
    ErrorMsg = UserSec->ErrorMsg;
    return ok;
}
