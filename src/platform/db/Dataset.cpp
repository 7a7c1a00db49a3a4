/*
 * Keeps a cursor over rows held in a shared RowStore, where each row has a fixed numeric id,
 * `live_` marks which ids still exist, and `order_` lists the visible ids in sort order, with
 * `cur_` indexing into `order_`. Rows come either from a connection query (`open`, `requery`) or
 * from local field definitions (`createDataSet`). Edits go into `buffer_`, with `assigned_` flags
 * per field, and stay there until `post` writes them back with INSERT, UPDATE or DELETE statements
 * against a table resolved once by `target` and cached. Sorting and filtering rebuild `order_`
 * from `live_`. Every navigation first posts or cancels a pending edit, and listeners hear about
 * each change unless controls are disabled.
 */
#include "platform/db/Dataset.h"

#include "platform/db/Catalog.h"
#include "platform/db/Dialect.h"
#include "platform/db/Error.h"
#include "platform/db/detail/FilterExpression.h"
#include "platform/db/detail/SqlText.h"

#include <algorithm>
#include <numeric>

namespace platform::db {

namespace {

// Strips only space, tab, newline and carriage return from both ends; other whitespace stays. A
// view that is all such characters comes back empty.
std::string_view trimView(std::string_view s)
{
    while (!s.empty() &&
           (s.front() == ' ' || s.front() == '\t' || s.front() == '\n' || s.front() == '\r'))
        s.remove_prefix(1);
    while (!s.empty() &&
           (s.back() == ' ' || s.back() == '\t' || s.back() == '\n' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

// The one table a plain "SELECT ... FROM t [alias] [WHERE ...]" reads; "" for joins, several
// tables or anything it cannot tell.
std::string singleBaseTable(std::string_view sql)
{
    using detail::SqlSpanKind;
    // A top-level token of the query; `name` is set for bare words and for bracketed or quoted
    // names, and `quoted` tells the two apart so a quoted name is never taken for a keyword.
    struct Tok {
        std::string text;
        bool name; // a word or a quoted name
        bool quoted;
    };
    // Anything inside parentheses, such as subqueries and function arguments, is left out, so a
    // FROM or JOIN nested in them cannot be mistaken for the outer one.
    std::vector<Tok> toks; // depth-0 tokens only
    int depth = 0;
    // Comment spans are dropped. Bracketed or quoted names lose their first and last character.
    // Any other non-code span becomes a single non-name "'" token, which still takes a position in
    // the token list.
    for (const auto& sp : detail::scanSql(sql)) {
        const std::string_view part = sql.substr(sp.begin, sp.end - sp.begin);
        if (sp.kind == SqlSpanKind::Comment)
            continue;
        if (sp.kind == SqlSpanKind::BracketName || sp.kind == SqlSpanKind::QuotedName) {
            if (depth == 0)
                toks.push_back({std::string(part.substr(1, part.size() - 2)), true, true});
            continue;
        }
        if (sp.kind != SqlSpanKind::Code) {
            if (depth == 0)
                toks.push_back({"'", false, false});
            continue;
        }
        // Splits a code span into identifier words and single punctuation characters. Whitespace
        // is dropped, and parentheses only move the depth and are not kept as tokens.
        for (std::size_t i = 0; i < part.size();) {
            const char c = part[i];
            if (detail::isIdentStart(c)) {
                std::size_t j = i;
                while (j < part.size() && detail::isIdentChar(part[j]))
                    ++j;
                if (depth == 0)
                    toks.push_back({std::string(part.substr(i, j - i)), true, false});
                i = j;
            } else {
                if (c == '(')
                    ++depth;
                else if (c == ')')
                    --depth;
                else if (depth == 0 && c != ' ' && c != '\t' && c != '\n' && c != '\r')
                    toks.push_back({std::string(1, c), false, false});
                ++i;
            }
        }
    }
    auto word = [](const Tok& t, const char* w) {
        return t.name && !t.quoted && equalsNoCase(t.text, w);
    };
    // Uses the first top-level FROM. When there is none, `i` runs to the end and the check below
    // returns "".
    std::size_t i = 0;
    while (i < toks.size() && !word(toks[i], "FROM"))
        ++i;
    if (++i >= toks.size() || !toks[i].name)
        return {};
    std::string table = toks[i].text;
    ++i;
    // Takes only the table part of a qualified name, so "s.orders" gives "orders".
    if (i + 1 < toks.size() && toks[i].text == "." && toks[i + 1].name) {
        table = toks[i + 1].text; // schema-qualified: the table part
        i += 2;
    }
    static const char* ends[] = {"WHERE",  "ORDER",     "GROUP",  "HAVING", "LIMIT", "UNION",
                                 "EXCEPT", "INTERSECT", "OFFSET", "FOR",    "WINDOW"};
    static const char* joins[] = {"JOIN", "INNER", "LEFT",    "RIGHT",
                                  "FULL", "CROSS", "NATURAL", "OUTER"};
    auto isAny = [&](const Tok& t, auto& list) {
        return std::any_of(std::begin(list), std::end(list),
                           [&](const char* w) { return word(t, w); });
    };
    // Skips an alias that follows the table. For "FROM t AS a WHERE", the tokens are t, AS, a,
    // WHERE. AS is a name and not a clause or join word, so it is skipped as the alias. Because
    // the skipped word was AS, the following name a is skipped too, leaving `i` on WHERE.
    if (i < toks.size() && toks[i].name && !isAny(toks[i], ends) && !isAny(toks[i], joins)) {
        ++i; // alias
        if (i < toks.size() && word(toks[i - 1], "AS") && toks[i].name)
            ++i;
    }
    // A comma or a join word after the table and alias means more than one table is read, for
    // example "FROM a, b" or "FROM a JOIN b"; no single table is reported then.
    if (i < toks.size() && (toks[i].text == "," || isAny(toks[i], joins)))
        return {};
    return table;
}

} // namespace

// The connection is told about this dataset on construction and on destruction. A null connection
// is allowed and registers nothing.
Dataset::Dataset(Connection* conn) : conn_(conn)
{
    if (conn_)
        conn_->attach(this);
}

Dataset::~Dataset()
{
    if (conn_)
        conn_->detach(this);
}

// Allowed only while inactive. The dataset is detached from the old connection before being
// attached to the new one, so it is never registered with both at once.
void Dataset::setConnection(Connection* conn)
{
    if (active())
        throw UsageError("close the dataset before changing its connection");
    if (conn_)
        conn_->detach(this);
    conn_ = conn;
    if (conn_)
        conn_->attach(this);
}

void Dataset::setCommandText(std::string sql)
{
    if (active())
        throw UsageError("close the dataset before changing its command text");
    sql_ = std::move(sql);
}

// Allowed while open. Dropping the cached target makes the next write resolve its table and key
// again.
void Dataset::setUpdateTable(std::string table)
{
    updateTable_ = std::move(table);
    target_.reset();
}

// ---------------------------------------------------------------- notices

void Dataset::notify(DatasetNotice notice, int field)
{
    // Notices sent while controls are disabled are dropped, not queued; `enableControls` sends one
    // general refresh instead.
    if (controlsDisabled_ > 0 || listeners_.empty())
        return;
    // Iterates over a copy, so a listener may subscribe or unsubscribe during the call without
    // invalidating the loop.
    const auto copy = listeners_;
    for (const auto& [id, fn] : copy)
        fn(notice, field);
}

int Dataset::subscribe(Listener listener)
{
    listeners_.emplace_back(nextListener_, std::move(listener));
    // Ids only ever count up, so an id is not handed out twice by one dataset.
    return nextListener_++;
}

void Dataset::unsubscribe(int id)
{
    // An unknown id leaves the list unchanged.
    std::erase_if(listeners_, [&](const auto& l) { return l.first == id; });
}

void Dataset::disableControls()
{
    ++controlsDisabled_;
}

void Dataset::enableControls()
{
    // Calls nest: only the enable that brings the count back to zero sends the refresh, and extra
    // enables at zero do nothing.
    if (controlsDisabled_ > 0 && --controlsDisabled_ == 0) {
        notify(DatasetNotice::DataChanged);
        notify(DatasetNotice::RecordMoved);
    }
}

// ---------------------------------------------------------------- opening

void Dataset::checkActive() const
{
    if (!active())
        throw UsageError("the dataset is not open");
}

// Reuses the existing Field objects when the new list has the same length and the same names in
// the same order, compared without case. Only their definitions are replaced, so Field references
// held elsewhere stay valid.
void Dataset::buildFields(std::vector<FieldDef> defs)
{
    bool same = defs.size() == fields_.size();
    for (std::size_t i = 0; same && i < defs.size(); ++i)
        same = equalsNoCase(fields_[i]->name(), defs[i].name);
    if (same) {
        for (std::size_t i = 0; i < defs.size(); ++i)
            fields_[i]->def_ = std::move(defs[i]);
    } else {
        // The old Field objects are destroyed here, and any references to them become invalid.
        fields_.clear();
        for (std::size_t i = 0; i < defs.size(); ++i)
            fields_.push_back(
                std::make_unique<Field>(*this, static_cast<int>(i), std::move(defs[i])));
        // Sort keys and indexes name fields; rebuild them against the new list.
        std::vector<Index> kept;
        // Keeps only indexes whose field positions exist in the new list. Going from 3 fields to
        // 2, for example, drops any index that uses field 2.
        for (auto& ix : indexes_) {
            bool ok = true;
            for (int f : ix.fields)
                ok = ok && f < static_cast<int>(fields_.size());
            if (ok)
                kept.push_back(ix);
        }
        indexes_ = std::move(kept);
    }
}

void Dataset::load(QueryResult&& r)
{
    std::vector<FieldDef> defs;
    defs.reserve(r.columns.size());
    for (auto& c : r.columns)
        defs.push_back({c.name, c.type, c.size, false});
    buildFields(std::move(defs));
    // Every row fetched from the server starts live.
    store_ = std::make_shared<RowStore>(std::move(r.rows));
    live_.assign(store_->size(), true);
    buffer_.clear();
    assigned_.clear();
    target_.reset();
    // Sort and filter name fields: bind them again to the (possibly new) field list.
    try {
        // A sort naming a field the new result lacks is dropped silently instead of failing the
        // open.
        sortKeys_ = parseSort(sortText_);
    } catch (const UsageError&) {
        sortKeys_.clear();
        sortText_.clear();
    }
    filter_.reset();
    // A filter that no longer parses against the new fields is cleared, and filtering is switched
    // off.
    if (!filterText_.empty()) {
        try {
            filter_ =
                std::make_unique<detail::FilterExpression>(filterText_, [this](std::string_view n) {
                    const Field* f = findField(n);
                    return f ? f->index() : -1;
                });
        } catch (const UsageError&) {
            filterText_.clear();
            filtered_ = false;
        }
    }
    rebuildOrder();
    // The cursor starts on the first visible row. On an empty result `cur_` is -1 and both bof and
    // eof are true.
    cur_ = order_.empty() ? -1 : 0;
    bof_ = true;
    eof_ = order_.empty();
}

// Does nothing when already open. If the query throws, no state has changed yet. `doBeforeOpen`
// has already run by then.
void Dataset::open()
{
    if (active())
        return;
    if (!conn_)
        throw UsageError("the dataset has no connection");
    doBeforeOpen();
    QueryResult r = conn_->query(sql_, params_);
    inMemory_ = false;
    load(std::move(r));
    state_ = DatasetState::Browse;
    doAfterOpen();
    notify(DatasetNotice::StateChanged);
    notify(DatasetNotice::DataChanged);
    if (!order_.empty()) {
        doAfterScroll();
        notify(DatasetNotice::RecordMoved);
    }
}

// Drops all rows and any pending edit without posting it. The field list and `defs_` are kept.
void Dataset::close()
{
    if (!active())
        return;
    doBeforeClose();
    state_ = DatasetState::Inactive;
    buffer_.clear();
    assigned_.clear();
    modified_ = false;
    store_.reset();
    order_.clear();
    live_.clear();
    cur_ = -1;
    bof_ = eof_ = true;
    target_.reset();
    doAfterClose();
    notify(DatasetNotice::StateChanged);
    notify(DatasetNotice::DataChanged);
}

// A pending edit is posted or cancelled first. An in-memory dataset has nothing to fetch, so it
// only returns to the first row.
void Dataset::requery()
{
    checkActive();
    checkBrowseMode();
    if (inMemory_) {
        first();
        return;
    }
    if (!conn_)
        throw UsageError("the dataset has no connection");
    QueryResult r = conn_->query(sql_, params_);
    load(std::move(r));
    notify(DatasetNotice::DataChanged);
    first();
}

// Names are compared without case, so "Id" and "ID" count as duplicates.
void Dataset::addFieldDef(FieldDef def)
{
    if (active())
        throw UsageError("close the dataset before defining fields");
    for (const auto& d : defs_)
        if (equalsNoCase(d.name, def.name))
            throw UsageError("duplicate field name '" + def.name + "'");
    defs_.push_back(std::move(def));
}

// Builds from a copy of `defs_`, so the definitions remain for a later call. The new store is
// empty and has one column per definition.
void Dataset::createDataSet()
{
    if (defs_.empty())
        throw UsageError("no fields defined");
    if (active())
        close();
    doBeforeOpen();
    inMemory_ = true;
    buildFields(defs_);
    store_ = std::make_shared<RowStore>(static_cast<int>(defs_.size()));
    order_.clear();
    live_.clear();
    cur_ = -1;
    bof_ = eof_ = true;
    state_ = DatasetState::Browse;
    doAfterOpen();
    notify(DatasetNotice::StateChanged);
    notify(DatasetNotice::DataChanged);
}

void Dataset::emptyDataSet()
{
    checkActive();
    if (!inMemory_)
        throw UsageError("only an in-memory dataset can be emptied");
    // A pending edit is discarded here without the cancel hooks running.
    buffer_.clear();
    assigned_.clear();
    modified_ = false;
    state_ = DatasetState::Browse;
    store_ = std::make_shared<RowStore>(fieldCount());
    order_.clear();
    live_.clear();
    cur_ = -1;
    bof_ = eof_ = true;
    notify(DatasetNotice::DataChanged);
    notify(DatasetNotice::RecordMoved);
}

// Values are assigned in field order. Extra values are ignored, and fields without a value stay
// null.
void Dataset::appendRecord(const Params& values)
{
    append();
    try {
        for (std::size_t i = 0; i < values.size() && i < fields_.size(); ++i)
            setFieldValue(static_cast<int>(i), values[i]);
        post();
    } catch (...) {
        // If a field assignment or `post` fails, the half-built row is cancelled before the error
        // is passed on. `post` throws before leaving Insert, so this check holds in that case.
        if (state_ == DatasetState::Insert)
            cancel();
        throw;
    }
}

// ---------------------------------------------------------------- fields

Field& Dataset::field(int index) const
{
    // Positions are 0-based and checked against `fieldCount()`.
    if (index < 0 || index >= fieldCount())
        throw UsageError("field index " + std::to_string(index) + " out of range");
    return *fields_[index];
}

Field* Dataset::findField(std::string_view name) const
{
    // Surrounding brackets are removed before the search. The first field whose name matches
    // without case wins.
    name = unbracket(name);
    for (const auto& f : fields_)
        if (equalsNoCase(f->name(), name))
            return f.get();
    return nullptr;
}

Field& Dataset::fieldByName(std::string_view name) const
{
    if (Field* f = findField(name))
        return *f;
    throw UsageError("Field '" + std::string(name) + "' not found");
}

// Reads the stored row under the cursor and ignores any edit buffer; it gives null when there is
// no current row.
Variant Dataset::storedValue(int field) const
{
    if (cur_ < 0 || !store_ || cur_ >= static_cast<int>(order_.size()))
        return Variant::null();
    return store_->get(order_[cur_], field);
}

Variant Dataset::currentValue(int field) const
{
    // While editing or inserting, callers see the unposted buffer instead of the stored row.
    if (state_ == DatasetState::Edit || state_ == DatasetState::Insert)
        return buffer_[field];
    return storedValue(field);
}

Variant Dataset::valueAt(int position, int field) const
{
    checkActive();
    // The position counts rows in the current view (sorted and filtered), not store ids.
    if (position < 0 || position >= recordCount())
        throw UsageError("record position out of range");
    if (position == cur_ && (state_ == DatasetState::Edit || state_ == DatasetState::Insert))
        return buffer_.at(field);
    return store_->get(order_[position], field);
}

void Dataset::setFieldValue(int field, const Variant& v)
{
    if (state_ != DatasetState::Edit && state_ != DatasetState::Insert)
        throw UsageError("the dataset is not in edit or insert mode");
    // The value is converted by the field before storing. `assigned_` then records that this
    // column should go into the INSERT or UPDATE.
    buffer_.at(field) = fields_[field]->coerce(v);
    assigned_[field] = true;
    modified_ = true;
    notify(DatasetNotice::FieldChanged, field);
}

// ---------------------------------------------------------------- cursor

void Dataset::checkBrowseMode()
{
    // Every navigation goes through here. A modified edit is posted, which can throw and stop the
    // move; an unmodified one is cancelled.
    checkActive();
    if (state_ == DatasetState::Edit || state_ == DatasetState::Insert) {
        if (modified_)
            post();
        else
            cancel();
    }
}

// Runs the scroll hooks and notice; callers set bof and eof themselves afterward.
void Dataset::scrollTo(int position)
{
    doBeforeScroll();
    cur_ = position;
    doAfterScroll();
    notify(DatasetNotice::RecordMoved);
}

void Dataset::first()
{
    checkBrowseMode();
    if (order_.empty()) {
        bof_ = eof_ = true;
        return;
    }
    scrollTo(0);
    bof_ = true;
    eof_ = false;
}

void Dataset::last()
{
    checkBrowseMode();
    if (order_.empty()) {
        bof_ = eof_ = true;
        return;
    }
    scrollTo(recordCount() - 1);
    bof_ = false;
    eof_ = true;
}

void Dataset::next()
{
    checkBrowseMode();
    // On the last row the cursor stays put and only eof is set.
    if (order_.empty() || cur_ >= recordCount() - 1) {
        eof_ = true;
        return;
    }
    scrollTo(cur_ + 1);
    bof_ = eof_ = false;
}

void Dataset::prior()
{
    checkBrowseMode();
    if (order_.empty() || cur_ <= 0) {
        bof_ = true;
        return;
    }
    scrollTo(cur_ - 1);
    bof_ = eof_ = false;
}

// Record numbers are 1-based, so `setRecNo(1)` moves to position 0. Asking for the current record
// runs no hooks.
void Dataset::setRecNo(int recNo)
{
    checkBrowseMode();
    if (recNo < 1 || recNo > recordCount())
        throw UsageError("record number " + std::to_string(recNo) + " out of range");
    if (recNo - 1 == cur_)
        return;
    scrollTo(recNo - 1);
    bof_ = eof_ = false;
}

// Names may be separated by ';' or ','. Blank entries are skipped, so "a; b,,c" gives three
// fields. An unknown name throws.
std::vector<int> Dataset::fieldList(std::string_view names) const
{
    std::vector<int> out;
    while (!names.empty()) {
        const auto sep = names.find_first_of(";,");
        const std::string_view name = trimView(names.substr(0, sep));
        if (!name.empty())
            out.push_back(fieldByName(name).index());
        if (sep == std::string_view::npos)
            break;
        names.remove_prefix(sep + 1);
    }
    if (out.empty())
        throw UsageError("no field names given");
    return out;
}

bool Dataset::matches(int position, const std::vector<int>& fields, const Params& values,
                      LocateOptions options) const
{
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const Variant v = valueAt(position, fields[i]);
        const Variant& key = values[i];
        // A null or empty key matches only a null or empty value, and a non-empty key never
        // matches one.
        if (key.isNullOrEmpty()) {
            if (!v.isNullOrEmpty())
                return false;
            continue;
        }
        if (v.isNullOrEmpty())
            return false;
        // Partial keys apply only to text values and compare a prefix: key "Sm" matches "Smith"
        // but not "Sa". Other kinds fall through to a full compare.
        if (options.partialKey && v.kind() == VariantKind::Text) {
            const std::string k = key.toString();
            const std::string& s = v.asText();
            if (s.size() < k.size())
                return false;
            const std::string_view head(s.data(), k.size());
            if (options.caseInsensitive ? !equalsNoCase(head, k) : head != k)
                return false;
            continue;
        }
        if (Variant::compare(v, key, options.caseInsensitive) != 0)
            return false;
    }
    return true;
}

bool Dataset::locate(std::string_view fieldNames, const Params& values, LocateOptions options)
{
    checkBrowseMode();
    const auto fields = fieldList(fieldNames);
    if (fields.size() != values.size())
        throw UsageError("locate: " + std::to_string(fields.size()) + " field(s) but " +
                         std::to_string(values.size()) + " value(s)");
    // Scans rows in view order and moves to the first match. When nothing matches, the cursor and
    // flags are left unchanged.
    for (int pos = 0; pos < recordCount(); ++pos) {
        if (matches(pos, fields, values, options)) {
            scrollTo(pos);
            bof_ = eof_ = false;
            return true;
        }
    }
    return false;
}

// Finds the first match without moving the cursor, using exact, case-sensitive matching, and
// returns null when nothing matches.
Variant Dataset::lookup(std::string_view fieldNames, const Params& values,
                        std::string_view resultField) const
{
    checkActive();
    const auto fields = fieldList(fieldNames);
    if (fields.size() != values.size())
        throw UsageError("lookup: field and value counts differ");
    const int result = fieldByName(resultField).index();
    for (int pos = 0; pos < recordCount(); ++pos)
        if (matches(pos, fields, values, {}))
            return valueAt(pos, result);
    return Variant::null();
}

// ---------------------------------------------------------------- editing

void Dataset::checkWritable() const
{
    if (readOnly_)
        throw UsageError("the dataset is read-only");
}

void Dataset::edit()
{
    checkActive();
    if (state_ == DatasetState::Edit || state_ == DatasetState::Insert)
        return;
    // Editing an empty dataset starts an insert instead.
    if (order_.empty()) {
        insert();
        return;
    }
    checkWritable();
    doBeforeEdit();
    // The buffer starts as a copy of the stored row. `assigned_` starts all false, so only fields
    // set afterward are written back.
    buffer_ = store_->row(order_[cur_]);
    assigned_.assign(fields_.size(), false);
    modified_ = false;
    state_ = DatasetState::Edit;
    doAfterEdit();
    notify(DatasetNotice::StateChanged);
}

void Dataset::insertRecord(bool atEnd)
{
    checkBrowseMode();
    checkWritable();
    doBeforeInsert();
    doBeforeScroll();
    const std::vector<Variant> blank(fields_.size(), Variant::null());
    // Store ids only grow; rows that are later cancelled or deleted stay in the store and are
    // marked dead in `live_`.
    const auto id = static_cast<std::uint32_t>(store_->append(blank));
    live_.resize(store_->size(), false);
    live_[id] = true;
    // The new row goes before the current one, or at the end when appending or when there is no
    // current row.
    const int pos = atEnd || cur_ < 0 ? recordCount() : cur_;
    order_.insert(order_.begin() + pos, id);
    cur_ = pos;
    buffer_ = blank;
    assigned_.assign(fields_.size(), false);
    modified_ = false;
    state_ = DatasetState::Insert;
    bof_ = eof_ = false;
    try {
        doOnNewRecord();
    } catch (...) {
        live_[order_[cur_]] = false;
        order_.erase(order_.begin() + cur_);
        state_ = DatasetState::Browse;
        buffer_.clear();
        if (cur_ >= recordCount())
            cur_ = recordCount() - 1;
        throw;
    }
    doAfterInsert();
    doAfterScroll();
    notify(DatasetNotice::StateChanged);
    notify(DatasetNotice::DataChanged);
    notify(DatasetNotice::RecordMoved);
}

void Dataset::insert()
{
    insertRecord(false);
}
void Dataset::append()
{
    insertRecord(true);
}

void Dataset::post()
{
    checkActive();
    if (state_ != DatasetState::Edit && state_ != DatasetState::Insert)
        return;
    doBeforePost();
    // Required fields and unique indexes are checked before any SQL runs. A failure leaves the
    // dataset in Edit or Insert with its buffer intact.
    for (const auto& f : fields_)
        if (f->required() && buffer_[f->index()].isNullOrEmpty())
            throw SqlError("Field '" + f->name() + "' must have a value");
    checkIndexes();
    // An edit where no field was assigned sends no UPDATE. In-memory datasets never write.
    if (!inMemory_) {
        if (state_ == DatasetState::Insert)
            writeInsert();
        else if (std::find(assigned_.begin(), assigned_.end(), true) != assigned_.end())
            writeUpdate();
    }
    // The store row is replaced only after the server accepted the write. The RETURNING values
    // have already been merged into the buffer by then.
    const std::uint32_t id = order_[cur_];
    store_->replace(id, buffer_);
    state_ = DatasetState::Browse;
    buffer_.clear();
    assigned_.clear();
    modified_ = false;
    // After a post, a sort or active filter may move the record. The cursor follows the record's
    // id, or stays near its old position if the filter now hides it.
    if (!sortKeys_.empty() || (filtered_ && filter_)) {
        const int was = cur_;
        rebuildOrder();
        const auto it = std::find(order_.begin(), order_.end(), id);
        // A record the filter now hides leaves the view; its neighbour becomes current.
        cur_ = it != order_.end() ? static_cast<int>(it - order_.begin())
                                  : std::min(was, recordCount() - 1);
        bof_ = cur_ <= 0;
        eof_ = order_.empty();
    }
    doAfterPost();
    notify(DatasetNotice::StateChanged);
    notify(DatasetNotice::DataChanged);
}

void Dataset::cancel()
{
    if (state_ != DatasetState::Edit && state_ != DatasetState::Insert)
        return;
    doBeforeCancel();
    // Cancelling an insert removes the new row from the view and marks it dead. Cancelling an edit
    // only drops the buffer.
    const bool wasInsert = state_ == DatasetState::Insert;
    if (wasInsert) {
        live_[order_[cur_]] = false;
        order_.erase(order_.begin() + cur_);
        if (cur_ >= recordCount())
            cur_ = recordCount() - 1;
        bof_ = cur_ <= 0;
        eof_ = order_.empty();
    }
    state_ = DatasetState::Browse;
    buffer_.clear();
    assigned_.clear();
    modified_ = false;
    doAfterCancel();
    notify(DatasetNotice::StateChanged);
    if (wasInsert) {
        notify(DatasetNotice::DataChanged);
        notify(DatasetNotice::RecordMoved);
    }
}

void Dataset::remove()
{
    checkActive();
    // Deleting an unposted new row is the same as cancelling it.
    if (state_ == DatasetState::Insert) {
        cancel();
        return;
    }
    if (order_.empty())
        throw UsageError("Cannot perform this operation on an empty dataset");
    checkWritable();
    doBeforeDelete();
    doBeforeScroll();
    // The server delete runs before any local change.
    if (!inMemory_)
        writeDelete(); // a refusal leaves the record, and any pending edit, as they were
    if (state_ == DatasetState::Edit) {
        state_ = DatasetState::Browse;
        buffer_.clear();
        assigned_.clear();
        modified_ = false;
    }
    // eof is set when the deleted row was the last one, and the cursor then lands on the new last
    // row.
    const bool wasLast = cur_ == recordCount() - 1;
    live_[order_[cur_]] = false;
    order_.erase(order_.begin() + cur_);
    if (cur_ >= recordCount())
        cur_ = recordCount() - 1;
    eof_ = order_.empty() || wasLast;
    bof_ = order_.empty();
    doAfterDelete();
    doAfterScroll();
    notify(DatasetNotice::DataChanged);
    notify(DatasetNotice::RecordMoved);
}

// ---------------------------------------------------------------- sort and indexes

std::vector<Dataset::SortKey> Dataset::parseSort(std::string_view sort) const
{
    std::vector<SortKey> keys;
    std::string_view rest = sort;
    while (!rest.empty()) {
        const auto comma = rest.find(',');
        std::string_view item = trimView(rest.substr(0, comma));
        if (!item.empty()) {
            bool desc = false;
            // The direction is the last word of an item, after a space or tab. If that word is
            // neither ASC nor DESC, the whole item is taken as the field name. "name desc, id"
            // gives name descending, then id ascending.
            const auto space = item.find_last_of(" \t");
            if (space != std::string_view::npos) {
                const std::string_view dir = item.substr(space + 1);
                if (equalsNoCase(dir, "DESC") || equalsNoCase(dir, "ASC")) {
                    desc = equalsNoCase(dir, "DESC");
                    item = trimView(item.substr(0, space));
                }
            }
            // An unknown field throws UsageError. `load` relies on this to drop a stale sort.
            keys.push_back({fieldByName(item).index(), desc});
        }
        if (comma == std::string_view::npos)
            break;
        rest.remove_prefix(comma + 1);
    }
    return keys;
}

void Dataset::setSort(std::string_view sort)
{
    checkActive();
    checkBrowseMode();
    auto keys = parseSort(sort);
    // Remembers the current record's id so the cursor can follow it into the new order. The 0 is
    // never looked up when there is no current row.
    const std::uint32_t current = cur_ >= 0 ? order_[cur_] : 0;
    sortKeys_ = std::move(keys);
    sortText_ = std::string(trimView(sort));
    applySort();
    if (cur_ >= 0)
        cur_ = static_cast<int>(std::find(order_.begin(), order_.end(), current) - order_.begin());
    notify(DatasetNotice::DataChanged);
    notify(DatasetNotice::RecordMoved);
}

void Dataset::rebuildOrder()
{
    order_.clear();
    // Ids are visited in ascending order, so before sorting the view is in store order. The filter
    // reads stored values, not any edit buffer.
    for (std::size_t id = 0; id < live_.size(); ++id) {
        if (!live_[id])
            continue;
        if (filtered_ && filter_ && !filter_->matches([&](int f) { return store_->get(id, f); }))
            continue;
        order_.push_back(static_cast<std::uint32_t>(id));
    }
    if (!sortKeys_.empty())
        applySort();
}

void Dataset::setFilter(std::string_view expression)
{
    // The expression is parsed before anything changes, so an invalid one throws with the old
    // filter still in place.
    std::unique_ptr<detail::FilterExpression> parsed;
    if (!trimView(expression).empty())
        parsed = std::make_unique<detail::FilterExpression>(expression, [this](std::string_view n) {
            const Field* f = findField(n);
            return f ? f->index() : -1;
        });
    if (active())
        checkBrowseMode();
    // The text is kept even while filtering is off and takes effect when `setFiltered(true)` is
    // called.
    filterText_ = std::string(trimView(expression));
    filter_ = std::move(parsed);
    if (active() && filtered_) {
        rebuildOrder();
        notify(DatasetNotice::DataChanged);
        // Setting `cur_` to -1 before `first()` avoids leaving an index from the old view, which
        // may now be past the end.
        cur_ = -1;
        first();
    }
}

void Dataset::setFiltered(bool on)
{
    if (on == filtered_)
        return;
    // A pending edit is settled while the old view still holds it.
    if (active())
        checkBrowseMode();
    filtered_ = on;
    if (active()) {
        rebuildOrder();
        notify(DatasetNotice::DataChanged);
        cur_ = -1;
        first();
    }
}

void Dataset::applySort()
{
    // With no sort keys, sorting by id restores store order.
    if (sortKeys_.empty()) {
        std::sort(order_.begin(), order_.end());
        return;
    }
    // Keys read once per row; comparing through the row store would decode cells each time.
    const std::size_t n = order_.size(), k = sortKeys_.size();
    std::vector<Variant> keys(n * k);
    std::vector<std::size_t> idx(n);
    for (std::size_t i = 0; i < n; ++i) {
        idx[i] = i;
        for (std::size_t j = 0; j < k; ++j)
            keys[i * k + j] = store_->get(order_[i], sortKeys_[j].field);
    }
    std::stable_sort(idx.begin(), idx.end(), [&](std::size_t a, std::size_t b) {
        for (std::size_t j = 0; j < k; ++j) {
            // Ties are broken in two passes: first without case, then with case. "abc" and "ABC"
            // tie on the first pass and are then ordered by the second, so case only matters
            // between otherwise equal values.
            int c = Variant::compare(keys[a * k + j], keys[b * k + j], true);
            if (c == 0)
                c = Variant::compare(keys[a * k + j], keys[b * k + j], false);
            // Descending flips each key on its own. The stable sort keeps the prior order for rows
            // that are fully equal.
            if (c != 0)
                return sortKeys_[j].descending ? c > 0 : c < 0;
        }
        return false;
    });
    std::vector<std::uint32_t> sorted(n);
    for (std::size_t i = 0; i < n; ++i)
        sorted[i] = order_[idx[i]];
    order_ = std::move(sorted);
}

void Dataset::addIndex(std::string name, std::string_view fieldNames, bool unique,
                       bool caseInsensitive)
{
    checkActive();
    // An index with the same name, compared without case, is replaced.
    removeIndex(name);
    Index ix{std::move(name), fieldList(fieldNames), unique, caseInsensitive};
    // Only rows in the current view are checked, so rows hidden by a filter are not tested.
    if (unique) {
        // Existing rows must already satisfy it: sort their keys and compare neighbours.
        const int n = recordCount(), k = static_cast<int>(ix.fields.size());
        std::vector<Variant> keys(static_cast<std::size_t>(n) * k);
        for (int r = 0; r < n; ++r)
            for (int j = 0; j < k; ++j)
                keys[static_cast<std::size_t>(r) * k + j] = valueAt(r, ix.fields[j]);
        auto cmp = [&](int a, int b) {
            for (int j = 0; j < k; ++j)
                if (int c = Variant::compare(keys[static_cast<std::size_t>(a) * k + j],
                                             keys[static_cast<std::size_t>(b) * k + j],
                                             caseInsensitive))
                    return c;
            return 0;
        };
        std::vector<int> idx(n);
        std::iota(idx.begin(), idx.end(), 0);
        std::sort(idx.begin(), idx.end(), [&](int a, int b) { return cmp(a, b) < 0; });
        // After sorting, any duplicate keys sit next to each other. For keys 3, 1, 3, the sorted
        // order is 1, 3, 3, and the second pair compares equal, so the index is refused.
        for (int i = 1; i < n; ++i)
            if (cmp(idx[i - 1], idx[i]) == 0)
                throw UniqueViolation("Key violation: the rows already repeat index '" + ix.name +
                                      "'");
    }
    indexes_.push_back(std::move(ix));
}

void Dataset::removeIndex(std::string_view name)
{
    std::erase_if(indexes_, [&](const Index& ix) { return equalsNoCase(ix.name, name); });
}

// Each unique index is checked by a linear scan of the view, skipping the current row. The buffer
// clashes only when every index field compares equal to the same row.
void Dataset::checkIndexes() const
{
    for (const auto& ix : indexes_) {
        if (!ix.unique)
            continue;
        for (int pos = 0; pos < recordCount(); ++pos) {
            if (pos == cur_)
                continue;
            bool same = true;
            for (int f : ix.fields)
                same = same && Variant::compare(store_->get(order_[pos], f), buffer_[f],
                                                ix.caseInsensitive) == 0;
            if (same)
                throw UniqueViolation("Key violation: index '" + ix.name + "'");
        }
    }
}

std::unique_ptr<Dataset> Dataset::cloneReadOnly() const
{
    checkActive();
    // The clone has no connection.
    auto c = std::make_unique<Dataset>();
    c->inMemory_ = true;
    c->readOnly_ = true;
    std::vector<FieldDef> defs;
    for (const auto& f : fields_)
        defs.push_back(f->def());
    c->defs_ = defs;
    c->buildFields(std::move(defs));
    // The clone shares the same row store, but keeps its own view and live flags.
    c->store_ = store_;
    c->order_ = order_;
    c->live_ = live_;
    // A pending inserted row is left out of the clone. A pending edit's buffer is not copied, so
    // the clone sees the stored values.
    if (state_ == DatasetState::Insert) {
        c->live_[order_[cur_]] = false;
        c->order_.erase(c->order_.begin() + cur_);
    }
    c->state_ = DatasetState::Browse;
    c->cur_ = c->order_.empty() ? -1 : 0;
    c->bof_ = true;
    c->eof_ = c->order_.empty();
    return c;
}

// ---------------------------------------------------------------- writing back

const Dataset::Target& Dataset::target()
{
    // Resolved once and cached until the update table changes or data is reloaded.
    if (target_)
        return *target_;
    if (!conn_)
        throw UsageError("the dataset has no connection");
    // An explicit update table takes priority; otherwise the table is taken from the query text.
    const std::string named = updateTable_.empty() ? singleBaseTable(sql_) : updateTable_;
    if (named.empty())
        throw UsageError("the dataset cannot be updated: its query reads no single table");
    Catalog catalog(*conn_);
    const auto table = catalog.findTable(named);
    if (!table)
        throw UsageError("the dataset cannot be updated: no table " + named);
    const auto columns = catalog.columns(*table);
    Target t;
    t.table = *table;
    for (const auto& f : fields_) {
        // Each field maps to the table column whose name matches without case. Fields with no
        // matching column get "" and are skipped when writing.
        std::string col;
        for (const auto& c : columns)
            if (equalsNoCase(c.name, f->name()))
                col = c.name;
        t.fieldColumn.push_back(col);
    }
    const auto key = catalog.rowKey(*table);
    if (key.empty())
        throw UsageError("the rows of table " + *table +
                         " cannot be updated: it has no primary key or unique index");
    // Every key column of the table must be a field of the dataset, or no row could be found again
    // later.
    for (const auto& k : key) {
        Field* f = findField(k);
        if (!f)
            throw UsageError("the dataset cannot be updated: it lacks the key column " + k +
                             " of table " + *table);
        t.keyFields.push_back(f->index());
    }
    target_ = std::move(t);
    return *target_;
}

// Key values come from the stored row, not the buffer, so an edit that changes a key still finds
// the original row.
std::string Dataset::keyWhere(Params& params) const
{
    std::string where;
    for (int f : target_->keyFields) {
        const Variant v = storedValue(f);
        if (v.isNullOrEmpty())
            throw UsageError("the record cannot be located: its key " + fields_[f]->name() +
                             " is empty");
        if (!where.empty())
            where += " AND ";
        where += quoteExact(target_->fieldColumn[f]) + " = ?";
        // Placeholders are positional, so key values must be added after any SET values. For "SET
        // a = ? WHERE id = ?", the parameters are [a, id].
        params.push_back(v);
    }
    return where;
}

void Dataset::takeReturned(const QueryResult& r)
{
    // Only the first returned row is used. Its columns are matched to fields by name and converted
    // by each field.
    if (r.rowCount() == 0)
        return;
    for (std::size_t c = 0; c < r.columns.size(); ++c) {
        Field* f = findField(r.columns[c].name);
        if (f)
            buffer_[f->index()] = f->coerce(r.value(0, static_cast<int>(c)));
    }
}

void Dataset::writeInsert()
{
    const Target& t = target();
    std::string cols, marks;
    Params params;
    for (const auto& f : fields_) {
        const int i = f->index();
        // Only fields the user assigned are sent, so unassigned columns get their server defaults.
        if (!assigned_[i] || t.fieldColumn[i].empty())
            continue;
        if (!cols.empty()) {
            cols += ", ";
            marks += ", ";
        }
        cols += quoteExact(t.fieldColumn[i]);
        marks += "?";
        params.push_back(buffer_[i]);
    }
    // When no fields were assigned, DEFAULT VALUES is used. RETURNING * brings back generated keys
    // and defaults for the buffer.
    const std::string sql =
        cols.empty() ? "INSERT INTO " + quoteExact(t.table) + " DEFAULT VALUES RETURNING *"
                     : "INSERT INTO " + quoteExact(t.table) + " (" + cols + ") VALUES (" + marks +
                           ") RETURNING *";
    takeReturned(conn_->query(sql, params));
}

void Dataset::writeUpdate()
{
    const Target& t = target();
    std::string sets;
    Params params;
    for (const auto& f : fields_) {
        const int i = f->index();
        if (!assigned_[i] || t.fieldColumn[i].empty())
            continue;
        if (!sets.empty())
            sets += ", ";
        sets += quoteExact(t.fieldColumn[i]) + " = ?";
        params.push_back(buffer_[i]);
    }
    // When every assigned field lacks a column, there is nothing to send.
    if (sets.empty())
        return;
    const std::string where = keyWhere(params);
    const QueryResult r = conn_->query("UPDATE " + quoteExact(t.table) + " SET " + sets +
                                           " WHERE " + where + " RETURNING *",
                                       params);
    // No row matched the stored key, so the post fails and the edit stays pending.
    if (r.rowCount() == 0)
        throw SqlError("the record was changed or deleted by another user");
    takeReturned(r);
}

void Dataset::writeDelete()
{
    // Called only to fill `target_`, which `keyWhere` reads.
    target();
    Params params;
    const std::string where = keyWhere(params);
    const auto n =
        conn_->execute("DELETE FROM " + quoteExact(target_->table) + " WHERE " + where, params);
    if (n == 0)
        throw SqlError("the record was changed or deleted by another user");
}

} // namespace platform::db
