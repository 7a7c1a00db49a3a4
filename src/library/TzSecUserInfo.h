#pragma once
// A user's identity and effective rights, and an employee login. The flags' bits and texts
// belong to the permission model.
#include "library/CurrencyId.h"

#include <string>

struct TzSecUsersPreviliges {
    bool CanAddGroup = false;
    bool CanDelGroup = false;
    bool CanAddUser = false;
    bool CanDelUser = false;
    bool CanEditPerm = false;
    bool CanViewUserLog = false;
};

struct TzSecFolderPreviliges {
    bool CanAdd = false;
    bool CanDel = false;
    bool CanMove = false;
    bool CanLock = false;
    bool CanAssign = false;
};

struct TzSecDocPreviliges {
    bool CanAdd = false;
    bool CanCopyOut = false;
    bool CanDel = false;
    bool CanCheck = false;
    bool CanUndo = false;
    bool CanMove = false;
    bool CanEdit = false;
    bool CanLock = false;
};

// One screen right of the logged-in user.
struct TzSecUsersFormPreviliges {
    std::string ScreenKey;
    std::string ScreenNameA;
    std::string ScreenNameE;
    bool CanOperate = false;
    bool CanAdd = false;
    bool CanEdit = false;
    bool CanDel = false;
};

struct TzSecUserInfo {
    int User_id = 0; // 0 in the session's record: nobody is logged in
    std::string User_name;
    int Parent_ID = 0; // the user's group; 0 for a group
    TzSecUsersPreviliges secUser;
    TCurrencyId Emp_Id = 0;
    std::string Emp_Name;
    std::string Group_Name;
    TCurrencyId Dept_ID = 0;
    std::string Dept_Name;
    TzSecFolderPreviliges secFolder;
    TzSecDocPreviliges secDoc;
    TzSecDocPreviliges secTreat;
};

// Filled by an employee login.
struct TSecEmp {
    bool ISManager = false;
    int ManagedGroupID = 0;
    TCurrencyId Manage_Dept_ID = 0;
    TCurrencyId Emp_ID = 0;
    std::string DeptCRI; // the department criterion built from Manage_Dept_ID
};
