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

} // namespace

db::Variant QueryRowSource::Row::value(std::string_view field) const
{
    const int c = r_.columnIndex(field);
    return c < 0 ? db::Variant() : r_.value(i_, c);
}

void QueryRowSource::setQuery(std::string columns, std::string from, std::string where,
                              db::Params params, std::string key, db::Params columnParams)
{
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
    if (count_ < 0) {
        if (from_.empty())
            return 0;
        std::string sql = "SELECT COUNT(*) FROM " + from_;
        if (!where_.empty())
            sql += " WHERE " + where_;
        ++statements_;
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
        std::string sql = "SELECT " + columns_ + " FROM " + from_;
        if (!where_.empty())
            sql += " WHERE " + where_;
        sql += orderBy() + " LIMIT ? OFFSET ?";
        db::Params p = columnParams_;
        p.insert(p.end(), params_.begin(), params_.end());
        p.emplace_back(static_cast<std::int64_t>(kPage));
        p.emplace_back(static_cast<std::int64_t>(number) * kPage);
        ++statements_;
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
    return index < it->second.rowCount() ? &it->second : nullptr;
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
        for (std::size_t i = 0; i < r.rowCount(); ++i)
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
    sortDesc_ = descending;
    pages_.clear();
    current_ = -1;
    return true;
}

} // namespace platform::web
