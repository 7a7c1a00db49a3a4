#pragma once
// The statement behind the document search: what the user filled in, turned into bound
// conditions on Doc_Store, always limited to the folders the user or the user's group holds a
// rights row for. Nothing typed becomes SQL text.
//
// - Keywords: words separated by blanks, each normalised as keywords are stored; a document
//   matches when one of its keywords is one of them (letter case ignored).
// - Document name: the start of the name; "*" is the user's wildcard, "%" and "_" match
//   themselves; letter case ignored. A literal run of three or more characters is looked up
//   in the name index first (SQLite: the FTS5 trigram table Doc_Name_Fts; PostgreSQL: the
//   pg_trgm index on the lower-cased name), the pattern then decides.
// - Custom values: a value without "*" matches the stored value whole (case ignored), with
//   "*" as a pattern.
// - Status and lock: -1 is "any".
#include "platform/db/Connection.h"

#include <string>
#include <utility>
#include <vector>

struct TDocSearchCriteria {
    std::string keywords;
    int folderId = 0; // only documents directly in it; 0 any
    std::string docName;
    int classId = 0;
    std::vector<std::pair<int, std::string>> customValues; // field id, value (blank: any)
    int lastModify = 0;  // Status_date as yyyymmdd; 0 any
    int checkInDate = 0; // some version stored that day; 0 any
    int status = -1;     // 0 archived, 1 checked out
    int locked = -1;     // 1 locked, 0 free
};

// The parts of the statement as QueryRowSource::setQuery takes them.
struct TDocSearchSql {
    std::string columns, from, where;
    platform::db::Params params;
    std::string key = "s.Doc_id";
};

TDocSearchSql BuildDocSearch(const TDocSearchCriteria& c, int userId, int groupId,
                             platform::db::Engine engine);

// The LIKE pattern (escape "!") of a typed text: "%", "_" and "!" escaped, "*" made "%".
std::string DocSearchPattern(const std::string& typed);
// The FTS5 query that finds every name holding the literal runs of a pattern of three
// characters or more ("" when none is that long).
std::string DocNameFtsQuery(const std::string& typed);
