#include "security/TdocSecurity.h"

#include "common/AppLog.h"
#include "common/AppTexts.h"
#include "common/Permissions.h"
#include "library/LibUtils.h"
#include "library/QueryRows.h"
#include "library/Tx11AdoConnection.h"
#include "platform/db/Error.h"
#include "platform/db/Transaction.h"
#include "security/TFolderDocSecurity.h"

#include <sodium.h>

#include <array>
#include <optional>
#include <string_view>

namespace db = platform::db;

namespace {

std::string num(long long v)
{
    return std::to_string(v);
}

std::string notOpenText()
{
    return ChooseText("الاتصال بقاعدة البيانات غير مفتوح.", "The database connection is not open.");
}

std::string lowerAscii(std::string_view s)
{
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// The login texts' check (the login form applies the same list): any of these tokens, in any
// case and also inside a word, refuses the text.
bool isSqlSafeText(const std::string& s)
{
    static constexpr std::array<std::string_view, 32> tokens{
        "--",         ";--",        ";",      "/*",      "*/",       "''",     "@@",
        "@",          "char",       "nchar",  "varchar", "nvarchar", "alter",  "begin",
        "cast",       "create",     "cursor", "declare", "delete",   "drop",   "end",
        "exec",       "execute",    "fetch",  "insert",  "kill",     "select", "sys",
        "sysobjects", "syscolumns", "table",  "update"};
    const std::string text = lowerAscii(s);
    for (std::string_view t : tokens)
        if (text.find(t) != std::string::npos)
            return false;
    return true;
}

// A salted hash (libsodium's Argon2 string) is verified; any other stored value is the older
// letter-pair encoding and compared decoded. Both compare exactly (case counts).
bool storedPasswordMatches(const std::string& stored, const std::string& typed)
{
    if (stored.rfind("$argon2", 0) == 0) {
        if (sodium_init() < 0)
            return false;
        return crypto_pwhash_str_verify(stored.c_str(), typed.data(), typed.size()) == 0;
    }
    return LetterPairDecode(stored) == typed;
}

// The rights text of a secUsers row: User_id, User_name, Parent_ID and the four masks.
std::string rightsText(const db::QueryResult& row)
{
    TzSecUserInfo info;
    info.User_id = intField(row, "User_id");
    info.User_name = textField(row, "User_name");
    info.Parent_ID = intField(row, "Parent_id");
    SetUserPermissionBits(intField(row, "Features"), intField(row, "Folder_perm"),
                          intField(row, "Doc_perm"), intField(row, "Treat_perm"), info);
    std::string s;
    DocAccountToStr(info, s);
    return s;
}

} // namespace

TdocSecurity::TdocSecurity(Tx11AdoConnection& conn)
    : FoldDocSec(std::make_unique<TFolderDocSecurity>(conn))
{
}

TdocSecurity::~TdocSecurity() = default;

template <class R> R TdocSecurity::forward(R result)
{
    ErrorMsg = FoldDocSec->ErrorMsg;
    return result;
}

// --- Forwarded operations ---------------------------------------------------------------------

void TdocSecurity::GetUserMainPerm(Tx11AdoConnection& conn, int pUser_Id, int& pFeatures,
                                   int& pFolder_Perm, int& pDoc_Perm, int& pTreat_Perm)
{
    FoldDocSec->GetUserMainPerm(conn, pUser_Id, pFeatures, pFolder_Perm, pDoc_Perm, pTreat_Perm);
    ErrorMsg = FoldDocSec->ErrorMsg;
}

bool TdocSecurity::UpadateNewUserFolderDocPerm(Tx11AdoConnection& conn, int pUser_Id)
{
    return forward(FoldDocSec->UpadateNewUserFolderDocPerm(conn, pUser_Id));
}

bool TdocSecurity::IntilizeUserFolderPerm(Tx11AdoConnection& conn, int pUser_Id, int pFolder_Id)
{
    return forward(FoldDocSec->IntilizeUserFolderPerm(conn, pUser_Id, pFolder_Id));
}

bool TdocSecurity::InitializeUserDocPerm(Tx11AdoConnection& conn, int pUser_Id, int pFolder_Id,
                                         int PDoc_Id)
{
    return forward(FoldDocSec->InitializeUserDocPerm(conn, pUser_Id, pFolder_Id, PDoc_Id));
}

bool TdocSecurity::EmptyDeletedUserFolderDocPerm(Tx11AdoConnection& conn, int pUser_Id)
{
    return forward(FoldDocSec->EmptyDeletedUserFolderDocPerm(conn, pUser_Id));
}

bool TdocSecurity::DelUserFolderPermAfetrDeleteFolder(Tx11AdoConnection& conn, int pUser_Id,
                                                      int pFolder_Id)
{
    return forward(FoldDocSec->DelUserFolderPermAfetrDeleteFolder(conn, pUser_Id, pFolder_Id));
}

bool TdocSecurity::DelUserDocPermAfetrDeleteDoc(Tx11AdoConnection& conn, int pUser_Id,
                                                int pFolder_Id, int PDoc_Id,
                                                TCurrencyId Treatment_ID)
{
    return forward(FoldDocSec->DelUserDocPermAfetrDeleteDoc(conn, pUser_Id, pFolder_Id, PDoc_Id,
                                                            Treatment_ID));
}

bool TdocSecurity::UpdateUserFolderDocPerm(Tx11AdoConnection& conn, int pUser_Id, int pFolder_Id,
                                           int PDoc_Id, TCurrencyId Treatment_ID)
{
    return forward(
        FoldDocSec->UpdateUserFolderDocPerm(conn, pUser_Id, pFolder_Id, PDoc_Id, Treatment_ID));
}

bool TdocSecurity::CopyUserPermitions(Tx11AdoConnection& conn, int pSourceUser_ID, int pDestUser_ID)
{
    return forward(FoldDocSec->CopyUserPermitions(conn, pSourceUser_ID, pDestUser_ID));
}

std::string TdocSecurity::GetFolderDOCPermisions(Tx11AdoConnection& conn, int pUser_Id,
                                                 int pFolder_Id, int PDoc_Id,
                                                 TCurrencyId Treatment_ID)
{
    return forward(
        FoldDocSec->GetFolderDOCPermisionsStr(conn, pUser_Id, pFolder_Id, PDoc_Id, Treatment_ID));
}

// --- Own operations ---------------------------------------------------------------------------

bool TdocSecurity::UserCanViewFolder(Tx11AdoConnection&, int, int, int, TCurrencyId)
{
    return true;
}

bool TdocSecurity::OverrideChildrenPremissions(Tx11AdoConnection& conn, int pParent_Id,
                                               int pFeatures, int pFolder_Perm, int pDoc_Perm,
                                               int PTreat_Perm)
{
    try {
        if (pFeatures == 0 && pFolder_Perm == 0 && pDoc_Perm == 0)
            FoldDocSec->GetUserMainPerm(conn, pParent_Id, pFeatures, pFolder_Perm, pDoc_Perm,
                                        PTreat_Perm);
        if (!conn.isOpen()) {
            ErrorMsg = notOpenText();
            return false;
        }
        // The members' masks and their rights rows change together or not at all.
        std::optional<db::Transaction> tx;
        if (!conn.inTransaction())
            tx.emplace(conn, db::TransactionMode::Immediate);
        try {
            conn.execute(
                "update [secUsers] set [Features] = " + num(pFeatures) +
                ", [Folder_perm] = " + num(pFolder_Perm) + ", [Doc_perm] = " + num(pDoc_Perm) +
                ", [Treat_Perm] = " + num(PTreat_Perm) + " where parent_Id = " + num(pParent_Id));
        } catch (const std::exception& e) {
            conn.ErrorMessage = e.what();
            throw;
        }
        if (!FoldDocSec->UpdUserFoldDocPermChild(conn, pParent_Id)) {
            ErrorMsg = FoldDocSec->ErrorMsg;
            return false; // the transaction rolls back
        }
        if (tx)
            tx->commit();
        return true;
    } catch (const std::exception& e) {
        ErrorMsg = FailureText("TdocSecurity", e);
        return false;
    }
}

std::string TdocSecurity::GetAccountInfo(Tx11AdoConnection& conn, const std::string& pUserName)
{
    const auto row = firstRow(conn, "Select * From secUsers Where User_name = ?", {pUserName});
    return row ? rightsText(*row) : std::string();
}

std::string TdocSecurity::GetUserInfo(Tx11AdoConnection& conn, int pUserID)
{
    const auto row = firstRow(conn, "Select * From secUsers Where User_Id = " + num(pUserID));
    return row ? rightsText(*row) : std::string();
}

bool TdocSecurity::UpdateAccountInfo(Tx11AdoConnection& conn, int pUser_Id,
                                     const std::string& pUserPrvillage)
{
    TzSecUserInfo info;
    StrToDocAccount(pUserPrvillage, info);
    int features = 0, folderPerm = 0, docPerm = 0, treatPerm = 0;
    GetUserPermissionBits(info, features, folderPerm, docPerm, treatPerm);
    if (!conn.isOpen()) {
        ErrorMsg = notOpenText();
        return false;
    }
    try {
        const db::Params values{info.User_id, info.User_name, features,
                                folderPerm,   docPerm,        treatPerm};
        const bool exists =
            conn.scalar("Select Count(*) From secUsers Where User_ID = " + num(pUser_Id))
                .toInt64() > 0;
        if (exists)
            conn.execute("Update secUsers Set User_id = ?, User_name = ?, Features = ?, "
                         "Folder_perm = ?, Doc_perm = ?, Treat_perm = ? Where User_ID = " +
                             num(pUser_Id),
                         values);
        else
            conn.execute("Insert Into secUsers (User_id, User_name, Features, Folder_perm, "
                         "Doc_perm, Treat_perm) Values (?, ?, ?, ?, ?, ?)",
                         values);
        return true;
    } catch (const std::exception& e) {
        ErrorMsg = FailureText("TdocSecurity", e);
        conn.ErrorMessage = e.what();
        return false;
    }
}

bool TdocSecurity::IsAccountValid(Tx11AdoConnection& conn, const std::string& pUserName,
                                  const std::string& pPassword)
{
    if (!isSqlSafeText(pUserName) || !isSqlSafeText(pPassword))
        return false;
    // Only users log in, never groups.
    const auto row = firstRow(
        conn, "Select * From secUsers Where (User_name = ?) and (Parent_Id > 0)", {pUserName});
    return row && storedPasswordMatches(textField(*row, "User_pass"), pPassword);
}

bool TdocSecurity::Login_User(Tx11AdoConnection& conn, const std::string& pUserName,
                              const std::string& pPassword)
{
    const bool valid = IsAccountValid(conn, pUserName, pPassword);
    if (valid) {
        const db::Variant id =
            conn.DLookup("[secUsers]", "[User_id]", "[User_name] = ?", {pUserName});
        WriteSecLog(&conn, id.isNumeric() ? id.toInt() : 0, 128, 0, 0,
                    "Log in  success of User Name :" + pUserName);
    } else {
        WriteSecLog(&conn, 0, 128, 0, 0, "Log in Failed of User Name :" + pUserName);
    }
    return valid;
}

namespace {

// A count that reports its failure instead of reading as 0.
std::optional<long long> countRows(Tx11AdoConnection& conn, std::string& errorMsg,
                                   const std::string& table, const std::string& criteria,
                                   const db::Params& params = {})
{
    if (!conn.isOpen()) {
        errorMsg = notOpenText();
        return std::nullopt;
    }
    try {
        return conn.scalar("Select Count(*) From " + table + " Where " + criteria, params)
            .toInt64();
    } catch (const std::exception& e) {
        errorMsg = FailureText("TdocSecurity", e);
        conn.ErrorMessage = e.what();
        return std::nullopt;
    }
}

} // namespace

bool TdocSecurity::IsUserNameValid(Tx11AdoConnection& conn, int pUser_Id,
                                   const std::string& pUserName)
{
    const auto n = countRows(conn, ErrorMsg, "secUsers",
                             "(User_ID <> " + num(pUser_Id) + ") and (User_name = ?)", {pUserName});
    return n && *n < 1;
}

bool TdocSecurity::CanDeleteUser(Tx11AdoConnection& conn, int User_Id, bool IsRoot)
{
    if (IsRoot) {
        const auto members =
            countRows(conn, ErrorMsg, "secUsers", "(Parent_ID = " + num(User_Id) + ")");
        return members && *members <= 0;
    }
    // The last user is never deleted, nor one who owns a document.
    const auto users = countRows(conn, ErrorMsg, "secUsers", "(Parent_ID > 0)");
    if (!users || *users == 1)
        return false;
    const auto docs = countRows(conn, ErrorMsg, "[Doc_Store]", "[User_id] = " + num(User_Id));
    return docs && *docs <= 0;
}

bool TdocSecurity::CLearUserLog(Tx11AdoConnection& conn, int /*pUser_Id*/, int pDateStart,
                                int pDateEnd)
{
    if (!conn.isOpen()) {
        ErrorMsg = notOpenText();
        return false;
    }
    try {
        conn.execute("Delete from secLog where [Log_date] between " + num(pDateStart) + " and " +
                     num(pDateEnd));
        return true;
    } catch (const std::exception& e) {
        ErrorMsg = FailureText("TdocSecurity", e);
        conn.ErrorMessage = e.what();
        return false;
    }
}
