#pragma once
// The conditions of a search screen, built from what the user filled in: the SQL text and the
// values bound to its "?" placeholders travel together, so user text never becomes SQL text.
//
//   Criteria c;
//   c.contains("Doc_Name", edtName->text()).dateRange("Date_in", fromDate, toDate);
//   c.add(Criteria::anyOf().equals("Folder_id", 4).in("Folder_id", childIds));
//   Query q = c.where("SELECT Doc_id, Doc_Name FROM Doc_Store", "Doc_Name");
//   conn.query(q.sql, q.params);
//
// Column expressions are the program's own text, never the user's. A condition whose value
// is blank (empty or null, text of spaces only, a 0 date) is left out, so a screen adds every
// field and those left empty do not narrow the search.
#include "platform/db/Connection.h"
#include "platform/db/Variant.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform::db {

// A statement and the values for its "?" placeholders, in order.
struct Query {
    std::string sql;
    Params params;
};

class Criteria {
public:
    enum class Join { And, Or };

    explicit Criteria(Join join = Join::And) : join_(join) {}
    static Criteria allOf() { return Criteria(Join::And); }
    static Criteria anyOf() { return Criteria(Join::Or); }

    // column = value.
    Criteria& equals(std::string_view column, Variant value);
    // The text anywhere in the column, or at its start. "%", "_" and the escape character in
    // the text match themselves; letter case is ignored on both engines (ASCII letters on
    // SQLite, whose LOWER knows no others).
    Criteria& contains(std::string_view column, std::string_view text);
    Criteria& startsWith(std::string_view column, std::string_view text);
    // from <= column <= to; a blank end leaves that side open.
    Criteria& range(std::string_view column, Variant from, Variant to);
    // The same for integer dates (Year * 10000 + Month * 100 + Day), where 0 is no date.
    Criteria& dateRange(std::string_view column, int from, int to);
    // column IN (ids...). An empty list matches no row: a search limited to nothing finds
    // nothing.
    Criteria& in(std::string_view column, const std::vector<std::int64_t>& ids);
    // A group of conditions in parentheses (an OR group inside an AND search); an empty group
    // is left out.
    Criteria& add(const Criteria& group);
    // A condition of the program's own with "?" placeholders for params, in order.
    Criteria& condition(std::string_view sql, Params params = {});

    bool empty() const { return parts_.empty(); }
    // The joined conditions without "WHERE"; "" when there are none.
    std::string sql() const;
    Params params() const;

    // select followed by " WHERE " and the conditions (when there are any) and by
    // " ORDER BY orderBy" (when given).
    Query where(std::string_view select, std::string_view orderBy = {}) const;

    // text with "%", "_" and "!" escaped by "!", for LIKE ... ESCAPE '!'.
    static std::string escapeLike(std::string_view text);

private:
    struct Part {
        std::string sql;
        Params params;
    };
    Criteria& like(std::string_view column, std::string pattern);

    Join join_;
    std::vector<Part> parts_;
};

} // namespace platform::db
