#include "platform/web/QueryRowSource.h"

#include "platform/web/DatasetRowSource.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace platform::web {

namespace {

constexpr std::size_t kKeptPages = 16;

std::string lower(std::string_view s)
{
    std::string out(s);
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// The name a column of the result has for an expression: what follows its last ".".
std::string columnOf(const std::string& expression)
{
    const auto dot = expression.rfind('.');
    return dot == std::string::npos ? expression : expression.substr(dot + 1);
}

} // namespace

std::string QueryRowSource::after(const db::QueryResult& r, db::Params& p) const
{
    // The first page may hold one row beyond the page (the sign that more follow).
    const std::size_t last = std::min<std::size_t>(r.rowCount(), kPage) - 1;
    const int kc = r.columnIndex(columnOf(key_));
    if (r.rowCount() == 0 || kc < 0 || r.value(last, kc).isNullOrEmpty())
        return {};
    const db::Variant k = r.value(last, kc);
    const char* op = sortDesc_ && !sortExpr_.empty() ? " < " : " > ";
    if (sortExpr_.empty()) {
        p.push_back(k);
        return key_ + op + "?";
    }
    // The expression's column, else the field's own (an expression such as a sub-select).
    int sc = r.columnIndex(columnOf(sortExpr_));
    if (sc < 0)
        sc = r.columnIndex(sortField_);
    if (sc < 0)
        return {};
    const db::Variant v = r.value(last, sc);
    // Where the engine puts nulls: SQLite first in an ascending order, PostgreSQL last.
    const bool nullsLow = conn_.engine() == db::Engine::SQLite;
    const bool nullsFirst = sortDesc_ ? !nullsLow : nullsLow;
    const std::string& e = sortExpr_;
    if (v.isNullOrEmpty()) {
        p.push_back(k);
        return nullsFirst ? "((" + e + " IS NULL AND " + key_ + op + "?) OR " + e + " IS NOT NULL)"
                          : "(" + e + " IS NULL AND " + key_ + op + "?)";
    }
    // The range on the expression lets the database seek to it.
    p.push_back(v);
    p.push_back(v);
    p.push_back(k);
    std::string c = "(" + e + (sortDesc_ ? " <= ?" : " >= ?") + " AND (" + e + op + "? OR " +
                    key_ + op + "?))";
    return nullsFirst ? c : "(" + c + " OR " + e + " IS NULL)";
}

db::Variant QueryRowSource::Row::value(std::string_view field) const
{
    const int c = r_.columnIndex(field);
    return c < 0 ? db::Variant() : r_.value(i_, c);
}

void QueryRowSource::setQuery(std::string columns, std::string from, std::string where,
                              db::Params params, std::string key, db::Params columnParams,
                              std::string countFrom)
{
    countFrom_ = std::move(countFrom);
    columns_ = std::move(columns);
    from_ = std::move(from);
    where_ = std::move(where);
    params_ = std::move(params);
    key_ = std::move(key);
    columnParams_ = std::move(columnParams);
    sortExpr_.clear();
    sortDesc_ = false;
    current_ = -1;
    fields_.clear();
    count_ = -1;
    pages_.clear();
}

void QueryRowSource::allowSort(std::string field, std::string expression)
{
    sortable_[lower(field)] = std::move(expression);
}

void QueryRowSource::derive(std::string field, Derivation make)
{
    derived_.emplace_back(std::move(field), std::move(make));
    fields_.clear();
}

void QueryRowSource::reload()
{
    count_ = -1;
    pages_.clear();
    if (current_ >= rowCount())
        current_ = -1;
}

std::string QueryRowSource::orderBy() const
{
    std::string o = " ORDER BY ";
    if (!sortExpr_.empty())
        o += sortExpr_ + (sortDesc_ ? " DESC, " : ", ");
    return o + key_ + (sortDesc_ && !sortExpr_.empty() ? " DESC" : "");
}

int QueryRowSource::rowCount()
{
    if (count_ < 0 && deferCount_ && !from_.empty()) {
        std::size_t i = 0;
        page(0, i);
        const auto first = pages_.find(0);
        const int known = first == pages_.end() ? 0 : static_cast<int>(first->second.rowCount());
        if (known <= kPage)
            count_ = known;
        else
            return known;
    }
    return countedRows();
}

bool QueryRowSource::countPending()
{
    if (!deferCount_ || from_.empty())
        return false;
    rowCount();
    return count_ < 0;
}

void QueryRowSource::countRows()
{
    countedRows();
}

int QueryRowSource::countedRows()
{
    if (count_ < 0) {
        if (from_.empty())
            return 0;
        std::string sql = "SELECT COUNT(*) FROM " + (countFrom_.empty() ? from_ : countFrom_);
        if (!where_.empty())
            sql += " WHERE " + where_;
        ++statements_;
        lastSql_ = sql;
        lastParams_ = params_;
        const db::Variant v = conn_.scalar(sql, params_);
        count_ = v.isNullOrEmpty() ? 0 : static_cast<int>(v.toInt());
    }
    return count_;
}

const db::QueryResult* QueryRowSource::page(int row, std::size_t& index)
{
    if (from_.empty() || row < 0)
        return nullptr;
    const int number = row / kPage;
    auto it = pages_.find(number);
    if (it == pages_.end()) {
        db::Params p = columnParams_;
        p.insert(p.end(), params_.begin(), params_.end());
        std::string where = where_;
        // After the page before, when it was read whole: the database seeks instead of
        // stepping over every row before this page.
        std::string seek;
        db::Params seekParams;
        if (auto prev = pages_.find(number - 1);
            prev != pages_.end() && prev->second.rowCount() >= static_cast<std::size_t>(kPage))
            seek = after(prev->second, seekParams);
        if (!seek.empty()) {
            where = where.empty() ? seek : "(" + where + ") AND " + seek;
            p.insert(p.end(), seekParams.begin(), seekParams.end());
        }
        // The bounds are the program's own numbers, written out so the planner knows them.
        std::string bounds =
            " LIMIT " + std::to_string(number == 0 && deferCount_ ? kPage + 1 : kPage);
        if (seek.empty() && number > 0)
            bounds += " OFFSET " + std::to_string(static_cast<std::int64_t>(number) * kPage);
        const std::string base = countFrom_ + " ";
        const bool cut = cutBeforeJoins_ && !countFrom_.empty() && from_.starts_with(base) &&
                         (sortExpr_.empty() || sortExpr_.starts_with(countFrom_ + "."));
        std::string sql;
        if (cut) {
            sql = "SELECT " + columns_ + " FROM (SELECT * FROM " + countFrom_;
            if (!where.empty())
                sql += " WHERE " + where;
            sql += orderBy() + bounds + ") " + countFrom_ + " " + from_.substr(base.size()) +
                   orderBy();
        } else {
            sql = "SELECT " + columns_ + " FROM " + from_;
            if (!where.empty())
                sql += " WHERE " + where;
            sql += orderBy() + bounds;
        }
        ++statements_;
        lastSql_ = sql;
        lastParams_ = p;
        db::QueryResult r = conn_.query(sql, p);
        if (pages_.size() >= kKeptPages) {
            // Forget the page farthest from this one.
            auto far = std::max_element(pages_.begin(), pages_.end(), [&](auto& a, auto& b) {
                return std::abs(a.first - number) < std::abs(b.first - number);
            });
            pages_.erase(far);
        }
        it = pages_.emplace(number, std::move(r)).first;
    }
    index = static_cast<std::size_t>(row - number * kPage);
    return index < std::min<std::size_t>(it->second.rowCount(), kPage) ? &it->second : nullptr;
}

void QueryRowSource::ensureFields()
{
    if (!fields_.empty() || from_.empty())
        return;
    std::size_t i = 0;
    page(0, i); // the first page names the columns, rows or not
    const auto it = pages_.find(0);
    if (it == pages_.end())
        return;
    for (const auto& c : it->second.columns)
        fields_.push_back(c.name);
    queryFields_ = static_cast<int>(fields_.size());
    for (const auto& d : derived_)
        fields_.push_back(d.first);
}

int QueryRowSource::fieldCount()
{
    ensureFields();
    return static_cast<int>(fields_.size());
}

std::string QueryRowSource::fieldName(int field)
{
    ensureFields();
    return field >= 0 && field < static_cast<int>(fields_.size()) ? fields_[field] : std::string();
}

db::Variant QueryRowSource::value(int row, std::string_view field)
{
    std::size_t i = 0;
    const db::QueryResult* r = page(row, i);
    if (!r)
        return {};
    const int c = r->columnIndex(field);
    return c < 0 ? db::Variant() : r->value(i, c);
}

std::string QueryRowSource::cellText(int row, int field)
{
    ensureFields();
    std::size_t i = 0;
    const db::QueryResult* r = page(row, i);
    if (!r || field < 0 || field >= static_cast<int>(fields_.size()))
        return {};
    if (field < queryFields_)
        return DatasetRowSource::displayText(r->value(i, field));
    return derived_[field - queryFields_].second(Row(*r, i));
}

int QueryRowSource::findLoaded(std::string_view keyField, const db::Variant& key)
{
    for (const auto& [number, r] : pages_) {
        const int c = r.columnIndex(keyField);
        if (c < 0)
            continue;
        for (std::size_t i = 0; i < std::min<std::size_t>(r.rowCount(), kPage); ++i)
            if (r.value(i, c).toString() == key.toString())
                return number * kPage + static_cast<int>(i);
    }
    return -1;
}

void QueryRowSource::setCurrentRow(int row)
{
    current_ = row >= 0 && row < rowCount() ? row : -1;
}

bool QueryRowSource::sortBy(std::string_view field, bool descending)
{
    const auto it = sortable_.find(lower(field));
    if (it == sortable_.end())
        return false;
    sortExpr_ = it->second;
    sortField_ = std::string(field);
    sortDesc_ = descending;
    pages_.clear();
    current_ = -1;
    return true;
}

} // namespace platform::web
