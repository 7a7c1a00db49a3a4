#pragma once
// The data a department tree item carries: the department's row and both its names.
#include "library/CurrencyId.h"

#include <string>

class TDepTreeNode {
public:
    TCurrencyId Firm_ID = 0;
    TCurrencyId Parent_ID = 0;
    std::string FirmName_a; // Arabic
    std::string FirmName_e; // English
};
