#include "security/TOperationSecurity.h"

#include "common/AppLog.h"
#include "library/Tx11AdoConnection.h"
#include "platform/db/QueryResult.h"
#include "security/TFolderDocSecurity.h"

TOperationSecurity::TOperationSecurity(Tx11AdoConnection& Conn1) : Conn(Conn1) {}

void TOperationSecurity::GetUserMainPerm(int pUser_Id, int& pFeatures)
{
    pFeatures = 0;
    ErrorMsg.clear();
    try {
        const auto r = Conn.query("Select Features From secUsers Where User_id = ?", {pUser_Id});
        if (r.rowCount() > 0 && !r.value(0, 0).isNullOrEmpty())
            pFeatures = r.value(0, 0).toInt();
    } catch (const std::exception& e) {
        ErrorMsg = FailureText("TOperationSecurity", e);
    }
}

bool TOperationSecurity::CopyUserPermitions(int pSourceUser_ID, int pDestUser_ID)
{
    TFolderDocSecurity sec(Conn);
    const bool ok = sec.CopyUserPermitions(Conn, pSourceUser_ID, pDestUser_ID);
    ErrorMsg = sec.ErrorMsg;
    return ok;
}
