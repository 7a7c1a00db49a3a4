#pragma once
// Rights that let the store benchmarks add and check in documents anywhere, so that what they
// measure is the store, not the rights tables.
#include "domain/documents/DocStoreServices.h"

#include <string>

namespace bench {

class AllRights : public IStoreRights {
public:
    TzSecUserInfo GetUserFolderDocPermissions(int, int, int, TCurrencyId) override
    {
        TzSecUserInfo r;
        r.secDoc.CanAdd = r.secDoc.CanCheck = true;
        r.secFolder.CanAdd = true;
        return r;
    }
    bool IntilizeUserFolderPerm(int, int) override { return true; }
    bool DelUserDocPermAfetrDeleteDoc(int, int, int, TCurrencyId) override { return true; }
    bool DelUserFolderPermAfetrDeleteFolder(int, int) override { return true; }
    bool ChangeDocParentIDPerm(int, int, int, int) override { return true; }
    std::string ErrorMsg() const override { return {}; }
};

} // namespace bench
