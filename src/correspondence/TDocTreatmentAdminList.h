#pragma once
// The correspondence list of one folder as the correspondence browser reads it: one row per
// record with the names of its lookups, a window of rows at a time
// (platform/web/QueryRowSource.h), and the catalog of the columns the browser can show.
#include "platform/db/Connection.h"
#include "platform/web/Text.h"

#include <string>
#include <vector>

namespace platform::web {
class QueryRowSource;
}

namespace corrlist {

// The section of the application ini that keeps the shown columns of the correspondence list.
inline constexpr const char* kShownSection = "Shown ColumnsTr";

struct SystemColumn {
    const char* field; // the list's field, also the name kept in the ini
    platform::web::Text title;
};
// The sixteen columns the browser can show, in the chooser's order.
const std::vector<SystemColumn>& SystemColumns();
// Shown when nothing is stored for a folder, its parent or the bare key: every column.
std::string DefaultSystemColumns();

struct Filter {
    int folderId = 0;
    int userId = 0, groupId = 0;
    // The browser's open right: without it only what is assigned to the user or his group,
    // or recorded under his id, is listed.
    bool seeAll = true;
    // "Show Assigned to me".
    bool onlyAssigned = false;
    // Custom fields shown as columns "cf" + id.
    std::vector<int> customFieldIds;
};

// Points source at the folder's list (nothing runs yet). A folder without any SecFolderDoc row
// lists nothing; so does folder 0.
void SetListQuery(platform::web::QueryRowSource& source, const Filter& filter);
// The fields the user may sort by.
void PrepareListSource(platform::web::QueryRowSource& source);

} // namespace corrlist
