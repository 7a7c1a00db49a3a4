#pragma once
// The document list of one folder as the browser reads it: the document, its current version,
// who stored it and who holds it, a window of rows at a time (platform/web/QueryRowSource.h).
#include "platform/db/Connection.h"

#include <string>
#include <vector>

namespace platform::web {
class QueryRowSource;
}

namespace archive {

struct DocListFilter {
    int folderId = 0;
    int userId = 0, groupId = 0;
    // Whether the user sees every document of the folder (the browser's screen right); without
    // it he sees what is assigned to him or his group and what he holds.
    bool seeAll = true;
    // Only what is assigned to him or his group ("Show Assigned to me"; with seeAll).
    bool onlyAssigned = false;
    // Custom fields shown as columns "cf" + id.
    std::vector<int> customFieldIds;
};

// Points source at the folder's list (nothing runs yet). A folder nobody holds rights on
// lists nothing.
void SetDocListQuery(platform::web::QueryRowSource& source, platform::db::Connection& conn,
                     const DocListFilter& filter);
// The fields the user may sort the list by, with the derived texts: sizes, status, user, lock.
void PrepareDocListSource(platform::web::QueryRowSource& source);

} // namespace archive
