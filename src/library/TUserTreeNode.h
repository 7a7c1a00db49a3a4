#pragma once
// The data a user tree item carries: the user's (or group's) row and both its names.
#include "library/CurrencyId.h"

#include <string>

class TUserTreeNode {
public:
    TCurrencyId User_ID = 0;
    TCurrencyId Parent_ID = 0;
    std::string UserName_a; // Arabic
    std::string UserNAme_e; // English
};
