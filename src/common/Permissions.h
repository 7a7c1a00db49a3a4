#pragma once
// The permission model's shared half: the bits of every permission mask, the packers between
// masks and rights records, the three permission texts, and the session's screen-rights list.
//
// Mask bits (a flag is True when its bit is set; decoding ignores higher bits, encoding writes
// only these):
//   secUsers.Features             1 CanAddGroup 2 CanDelGroup 4 CanAddUser 8 CanDelUser
//                                 16 CanEditPerm 32 CanViewUserLog
//   Folder_perm                   1 CanAdd 2 CanDel 4 CanMove 8 CanLock 16 CanAssign
//   Doc_perm, Treat_perm          1 CanAdd 2 CanCopyOut 4 CanDel 8 CanCheck 16 CanUndo
//                                 32 CanMove 64 CanEdit 128 CanLock
//   secUsersList.Features         1 CanOperate (open) 2 CanAdd 4 CanEdit 8 CanDel
//
// Permission texts join fields with "|" and escape nothing: a name holding "|" shifts every
// later field, so names that travel in them must not contain "|". Booleans are "TRUE" and
// "FALSE"; reading takes "true" in any case as True and anything else as False; missing
// trailing fields read empty, 0 or False.
#include "library/TzSecUserInfo.h"

#include <string>
#include <vector>

using TScreenRights = std::vector<TzSecUsersFormPreviliges>;

// --- Masks and records ------------------------------------------------------------------------

// The six secUser flags from Features; nothing else changes.
void SetUserFeatureBits(int features, TzSecUserInfo& userInfo);
// secUser, secFolder, secDoc and secTreat from the four masks; other fields untouched.
void SetUserPermissionBits(int features, int folderPerm, int docPerm, int treatPerm,
                           TzSecUserInfo& userInfo);
void GetUserFeatureBits(const TzSecUserInfo& userInfo, int& features);
void GetUserPermissionBits(const TzSecUserInfo& userInfo, int& features, int& folderPerm,
                           int& docPerm, int& treatPerm);

// One screen right's mask (secUsersList.Features) and back; the key and names are untouched.
int ScreenRightBits(const TzSecUsersFormPreviliges& right);
void SetScreenRightBits(int features, TzSecUsersFormPreviliges& right);

// --- Permission texts -------------------------------------------------------------------------

// The 14-field account text (User_id, Dept_ID, Dept_Name, Emp_Id, Emp_Name, User_name,
// Parent_ID, Group_Name, the six secUser flags) and the screen-rights text (per entry: key and
// the four flags, names not written; an empty list gives "").
void UserAccountToStr(const TzSecUserInfo& userInfo, const TScreenRights& screenPerms,
                      std::string& userGrPerm, std::string& userScrPerm);
std::string ScreenRightsToStr(const TScreenRights& screenPerms);
// Reads the 14 account fields; secFolder, secDoc and secTreat are left as they are.
void StrToUserAccount(std::string userGrPerm, TzSecUserInfo& userInfo);
// The 30-field rights text: User_id, User_name, Parent_ID and the 6 + 5 + 8 + 8 flags.
void DocAccountToStr(const TzSecUserInfo& userInfo, std::string& s);
// Reads the 30 fields; Emp_Id, Emp_Name, Group_Name, Dept_ID and Dept_Name are left as they are.
void StrToDocAccount(std::string s, TzSecUserInfo& userInfo);
// The entries of a screen-rights text, in text order, until the rest is empty or exactly "|".
// With withCaptions both names are the key's caption in the session's language ("" for a key
// that is not registered); without, they stay empty.
TScreenRights StrToScreenRights(std::string userScrPerm, bool withCaptions);

// --- Login and the screen test ----------------------------------------------------------------

// Fills userInfo from the account text and rebuilds screenRights: an empty screen-rights text
// gives every registered screen, in registry order, with all four rights. Every secFolder,
// secDoc and secTreat flag of userInfo becomes True (the rights on each folder and document
// are decided per folder later); secUser keeps the account text's flags.
void SetLoginAccount(const std::string& userGrPerm, const std::string& userScrPerm,
                     TzSecUserInfo& userInfo, TScreenRights& screenRights);
// The same for the current session: rebuilds its ScreenRights. userInfo is normally the
// session's LoginUserInfo. Throws std::logic_error outside a session.
void SetLoginAccount(const std::string& userGrPerm, const std::string& userScrPerm,
                     TzSecUserInfo& userInfo);

// The right of a list on one screen: the first entry whose key equals screenKey exactly (case
// counts) answers "Open", "Add", "Edit" or "Delete" (any case) with CanOperate, CanAdd,
// CanEdit or CanDel, and any other action with False. A key the list does not hold is allowed.
bool ScreenListPermission(const TScreenRights& screenRights, const std::string& screenKey,
                          const std::string& action);
// The current session's right. Before anybody has logged in (no user and no employee) and
// outside a session nothing is allowed; otherwise ScreenListPermission on the session's list.
bool GetScreenPermission(const std::string& screenKey, const std::string& action);
