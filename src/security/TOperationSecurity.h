#pragma once
// The main feature mask of an account and the copy of one user's folder and document rights
// to another, on the connection it was made with.
#include <string>

class Tx11AdoConnection;

class TOperationSecurity {
public:
    explicit TOperationSecurity(Tx11AdoConnection& Conn1);
    static TOperationSecurity CreateOperationSecurity(Tx11AdoConnection& Conn1)
    {
        return TOperationSecurity(Conn1);
    }

    Tx11AdoConnection& Conn;
    std::string ErrorMsg;

    // The account's Features; 0 when there is no such account.
    void GetUserMainPerm(int pUser_Id, int& pFeatures);
    // Folder_perm and Doc_perm of the source user's SecFolderDoc rows onto the destination's.
    bool CopyUserPermitions(int pSourceUser_ID, int pDestUser_ID);
};
