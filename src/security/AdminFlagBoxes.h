#pragma once
// The six administration flags of an account (groups, users, rights, the user log) as check
// boxes, as the group and the user editors show them; the account's Features mask is the
// stored form.
#include "library/TzSecUserInfo.h"

#include <functional>

namespace platform::web {
class CheckBox;
class Control;
} // namespace platform::web

struct AdminFlagBoxes {
    platform::web::CheckBox *xGGAdd = nullptr, *xGGDelete = nullptr, *xGAddUser = nullptr,
                            *xGDeleteUser = nullptr, *xGEditPerm = nullptr,
                            *xGViewUserLog = nullptr;

    // Adds the boxes to parent in their order; wholeLine puts each on a line of its own, else
    // each is as wide as its caption. A change of any box calls clicked with it.
    void Add(platform::web::Control* parent, bool wholeLine,
             std::function<void(platform::web::CheckBox*)> clicked);
    // Checks the boxes as features grants them.
    void Show(int features) const;
    // The flags as the boxes show them.
    TzSecUsersPreviliges Flags() const;
};
