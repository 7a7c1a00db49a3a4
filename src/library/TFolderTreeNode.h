#pragma once
// The data a folder tree item carries: the folder's row.
#include "library/CurrencyId.h"

#include <string>

class TFolderTreeNode {
public:
    TCurrencyId Folder_id = 0;
    TCurrencyId Parent_ID = 0;
    std::string Caption;
};
