/*
 * Builds a search condition as a list of parts, each an SQL fragment with its own bound values;
 * sql() joins the fragments with the one join word and params() concatenates their values in the
 * same order, so placeholders and values stay aligned. The field builders drop blank input, while
 * add() and condition() wrap their text in parentheses so a nested group keeps its meaning inside
 * the outer join.
 */
#include "platform/db/Criteria.h"

#include <algorithm>
#include <cctype>
#include <utility>

namespace platform::db {

namespace {

bool isBlankText(std::string_view s)
{
    // An empty string counts as blank, since all_of over no characters is true.
    return std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isspace(c); });
}

bool isBlank(const Variant& v)
{
    // Only text is tested for spaces, so a numeric zero is not blank; dateRange() turns its 0 into
    // an empty value itself.
    return v.isNullOrEmpty() || (v.kind() == VariantKind::Text && isBlankText(v.asText()));
}

} // namespace

// Example: "50%_a!" becomes "50!%!_a!!".
std::string Criteria::escapeLike(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (c == '%' || c == '_' || c == '!')
            out.push_back('!');
        out.push_back(c);
    }
    return out;
}

Criteria& Criteria::equals(std::string_view column, Variant value)
{
    if (!isBlank(value))
        parts_.push_back({std::string(column) + " = ?", {std::move(value)}});
    return *this;
}

Criteria& Criteria::like(std::string_view column, std::string pattern)
{
    // Both sides are lowered, and the pattern is bound as a value, never spliced into the text.
    parts_.push_back(
        {"LOWER(" + std::string(column) + ") LIKE LOWER(?) ESCAPE '!'", {std::move(pattern)}});
    return *this;
}

Criteria& Criteria::contains(std::string_view column, std::string_view text)
{
    if (isBlankText(text))
        return *this;
    // The text is not trimmed: " ab " gives the pattern "% ab %", and "ab%" gives "%ab!%%".
    return like(column, "%" + escapeLike(text) + "%");
}

Criteria& Criteria::startsWith(std::string_view column, std::string_view text)
{
    if (isBlankText(text))
        return *this;
    return like(column, escapeLike(text) + "%");
}

Criteria& Criteria::range(std::string_view column, Variant from, Variant to)
{
    if (!isBlank(from))
        parts_.push_back({std::string(column) + " >= ?", {std::move(from)}});
    if (!isBlank(to))
        parts_.push_back({std::string(column) + " <= ?", {std::move(to)}});
    return *this;
}

Criteria& Criteria::dateRange(std::string_view column, int from, int to)
{
    // Any value of 0 or below leaves that side open: a positive from with a to of 0 adds only
    // "column >= ?".
    return range(column, from > 0 ? Variant(from) : Variant(), to > 0 ? Variant(to) : Variant());
}

Criteria& Criteria::in(std::string_view column, const std::vector<std::int64_t>& ids)
{
    // Not dropped as blank: "1 = 0" is added so the search finds no row. Otherwise {3, 7} gives
    // "column IN (?, ?)" with 3 and 7 bound.
    if (ids.empty()) {
        parts_.push_back({"1 = 0", {}});
        return *this;
    }
    Part p;
    p.sql = std::string(column) + " IN (";
    for (std::size_t i = 0; i < ids.size(); ++i) {
        p.sql += i ? ", ?" : "?";
        p.params.emplace_back(ids[i]);
    }
    p.sql += ")";
    parts_.push_back(std::move(p));
    return *this;
}

Criteria& Criteria::add(const Criteria& group)
{
    // The group's own join word is kept inside the parentheses, and its values follow those
    // already added.
    if (!group.empty())
        parts_.push_back({"(" + group.sql() + ")", group.params()});
    return *this;
}

Criteria& Criteria::condition(std::string_view sql, Params params)
{
    parts_.push_back({"(" + std::string(sql) + ")", std::move(params)});
    return *this;
}

std::string Criteria::sql() const
{
    std::string out;
    // Example: an Or criteria with two parts gives "a = ? OR b >= ?".
    const char* glue = join_ == Join::And ? " AND " : " OR ";
    for (const auto& p : parts_) {
        if (!out.empty())
            out += glue;
        out += p.sql;
    }
    return out;
}

Params Criteria::params() const
{
    Params out;
    for (const auto& p : parts_)
        out.insert(out.end(), p.params.begin(), p.params.end());
    return out;
}

Query Criteria::where(std::string_view select, std::string_view orderBy) const
{
    Query q;
    q.sql = std::string(select);
    if (!empty())
        q.sql += " WHERE " + sql();
    if (!orderBy.empty())
        q.sql += " ORDER BY " + std::string(orderBy);
    // Taken even when there are no conditions, which gives an empty list.
    q.params = params();
    return q;
}

} // namespace platform::db
