#pragma once
// The correspondence search: criteria typed or chosen by the user turned into a WHERE text
// with every value bound ("*" is the user's wildcard; "%" and "_" typed by the user match
// themselves), always restricted to what the user may see: records in a folder where he, his
// group or a managed user has rights, or whose current assignment names one of them. An empty
// search lists what the user may see, never the whole archive.
#include "platform/db/Connection.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace corr {

struct TCorrSearchCriteria {
    std::string keywords; // separated by blanks; any of them
    int folderId = 0;     // 0: any folder
    std::string name;     // start of Treatment_Name; "*" matches any run
    int classId = 0;      // 0: any class
    // Custom-field values of the class (field id, value with "*" as wildcard); empty values
    // are left out by the caller.
    std::vector<std::pair<int, std::string>> customValues;
    std::optional<int> lastModified; // Status_date
    std::optional<int> checkedIn;    // a version stored that day
    std::optional<int> statusId, locked;
    // Lookups: none when nothing (or "all") is chosen; 0 is a real choice where the table
    // has a row 0.
    std::optional<int> deptId, typeId, initEntity, receiptEntity, fromEntity, toEntity,
        priority, savedFile, direction, sourceType;
    long long treatmentId = 0; // 0: any
    bool needFollow = false;
    std::optional<std::pair<int, int>> mustReply, replied; // date ranges, inclusive
};

struct TCorrSearchSql {
    std::string where; // " Where ..." on RecordListSelect()
    platform::db::Params params;
    // What a page is ordered by, newest first (the engine decides whether the id index walks).
    std::string order = "Doc_TreatmentStore.Treatment_id + 0";
};

// The WHERE of the search for user userId of group groupId, who also sees what managedUserIds
// see (an empty list: only himself and his group). A group id 0 is no group. The folders and
// assignments that let them see records are read from conn now, and the WHERE names them.
TCorrSearchSql BuildCorrSearch(platform::db::Connection& conn, const TCorrSearchCriteria& c,
                               int userId, int groupId,
                               const std::vector<int>& managedUserIds = {});

// The text as a LIKE pattern: "*" -> "%", "%", "_" and "\" escaped (use with ESCAPE '\').
std::string LikePattern(const std::string& typed);

// The number of matching records, and one page of them (RecordListSelect columns), newest id
// first.
long long CountCorrSearch(platform::db::Connection& conn, const TCorrSearchSql& s);
platform::db::QueryResult PageCorrSearch(platform::db::Connection& conn, const TCorrSearchSql& s,
                                         int offset, int limit);
// The statement and values PageCorrSearch runs.
std::string PageCorrSearchSql(const TCorrSearchSql& s);
platform::db::Params PageCorrSearchParams(const TCorrSearchSql& s, int offset, int limit);

} // namespace corr
