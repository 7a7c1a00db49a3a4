#pragma once
// A client-side dataset: all rows of a query (or rows added in memory) held compactly, a
// cursor over them, typed fields, editing written back to the base table by its primary key
// or unique index, before/after events, client-side sort and unique indexes, and change
// notices for bound controls. Grids read rows by position with valueAt().
#include "platform/db/Connection.h"
#include "platform/db/Field.h"
#include "platform/db/RowStore.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::db {

namespace detail {
class FilterExpression;
}

enum class DatasetState { Inactive, Browse, Edit, Insert };

struct LocateOptions {
    bool caseInsensitive = false;
    bool partialKey = false; // text fields match when they start with the key
};

// What bound controls hear: the cursor moved, rows or values changed (open, requery, post,
// delete, sort), the state changed, or one field of the current record was set.
enum class DatasetNotice { RecordMoved, DataChanged, StateChanged, FieldChanged };

class Dataset {
public:
    using Hook = std::function<void(Dataset&)>;
    using Listener = std::function<void(DatasetNotice notice, int fieldIndex)>;

    explicit Dataset(Connection* conn = nullptr);
    virtual ~Dataset();
    Dataset(const Dataset&) = delete;
    Dataset& operator=(const Dataset&) = delete;

    // ---- source
    void setConnection(Connection* conn); // only while inactive
    Connection* connection() const { return conn_; }
    void setCommandText(std::string sql);
    const std::string& commandText() const { return sql_; }
    // Values bound to the "?" placeholders of the command text, in order.
    void setParams(Params params) { params_ = std::move(params); }
    Params& params() { return params_; }
    void setReadOnly(bool readOnly) { readOnly_ = readOnly; }
    bool readOnly() const { return readOnly_; }
    // The table that edits are written to; by default the single table the query reads.
    void setUpdateTable(std::string table);
    const std::string& updateTable() const { return updateTable_; }

    // ---- opening
    void open();  // runs the query; events beforeOpen, afterOpen, afterScroll (when not empty)
    void close(); // a pending edit is discarded
    bool active() const { return state_ != DatasetState::Inactive; }
    // Reads the query again and goes to the first record (pending edits are posted first).
    void requery();

    // ---- in-memory datasets: fields defined at run time, rows kept only here
    void addFieldDef(FieldDef def);
    void clearFieldDefs() { defs_.clear(); }
    void createDataSet();                    // opens empty with the defined fields
    void emptyDataSet();                     // removes every row
    void appendRecord(const Params& values); // append + set each field in order + post

    // ---- fields
    int fieldCount() const { return static_cast<int>(fields_.size()); }
    Field& field(int index) const;
    Field& fieldByName(std::string_view name) const; // UsageError when there is none
    Field* findField(std::string_view name) const;   // case-insensitive; nullptr when none
    Field& operator[](std::string_view name) const { return fieldByName(name); }

    // ---- cursor
    DatasetState state() const { return state_; }
    void first();
    void last();
    void next();
    void prior();
    bool eof() const { return eof_; }
    bool bof() const { return bof_; }
    bool isEmpty() const { return order_.empty(); }
    int recordCount() const { return static_cast<int>(order_.size()); }
    int recNo() const { return cur_ + 1; } // 1-based; 0 when there is no record
    void setRecNo(int recNo);
    // Moves to the first record (from the top) whose fields (";"-separated names) match the
    // values; false, and no move, when none does.
    bool locate(std::string_view fieldNames, const Params& values, LocateOptions options = {});
    // The result field's value in the first matching record, without moving; Null when none.
    Variant lookup(std::string_view fieldNames, const Params& values,
                   std::string_view resultField) const;

    // ---- editing
    void edit();   // on an empty dataset: insert()
    void insert(); // a new record before the current one
    void append(); // a new record at the end
    void post();   // nothing in browse state
    void cancel();
    void remove(); // deletes the current record (cancels a pending insert)

    // ---- grid access by position (0-based), the edit buffer shown for the current record
    Variant valueAt(int position, int fieldIndex) const;

    // Bytes held by the rows (shared with clones).
    std::size_t memoryUsed() const { return store_ ? store_->bytes() : 0; }

    // ---- client-side order and indexes
    // "Name, Id DESC": stable, text ignoring case; "" restores the read order.
    void setSort(std::string_view sort);
    const std::string& sort() const { return sortText_; }
    // A unique index refuses (UniqueViolation) any post that would duplicate its fields.
    void addIndex(std::string name, std::string_view fieldNames, bool unique,
                  bool caseInsensitive = false);
    void removeIndex(std::string_view name);

    // ---- filtering: rows that do not satisfy the filter are hidden while filtered() is on.
    // Text form: "(Name Like 'A%') and (Price >= 10)" (=, <>, <, >, <=, >=, Like with % or *
    // wildcards, And, Or, parentheses, "Field = Null"); text compares ignoring case.
    // Both setters throw UsageError, and change nothing, when the text is refused.
    void setFilter(std::string_view expression);
    const std::string& filter() const { return filterText_; }
    void setFiltered(bool on);
    bool filtered() const { return filtered_; }

    // A read-only dataset over the same rows with its own cursor (sums without moving this one).
    std::unique_ptr<Dataset> cloneReadOnly() const;

    // ---- notices for bound controls
    int subscribe(Listener listener);
    void unsubscribe(int id);
    void disableControls(); // notices held back until the matching enableControls
    void enableControls();

    // ---- events; a before-hook may throw to abort the operation (state unchanged)
    Hook beforeOpen, afterOpen, beforeClose, afterClose;
    Hook beforeInsert, afterInsert, onNewRecord;
    Hook beforeEdit, afterEdit;
    Hook beforePost, afterPost;
    Hook beforeCancel, afterCancel;
    Hook beforeDelete, afterDelete;
    Hook beforeScroll, afterScroll;

protected:
    // The event steps; a derived dataset may guard them and then call the base step.
    virtual void doBeforeOpen() { fire(beforeOpen); }
    virtual void doAfterOpen() { fire(afterOpen); }
    virtual void doBeforeClose() { fire(beforeClose); }
    virtual void doAfterClose() { fire(afterClose); }
    virtual void doBeforeInsert() { fire(beforeInsert); }
    virtual void doAfterInsert() { fire(afterInsert); }
    virtual void doOnNewRecord() { fire(onNewRecord); }
    virtual void doBeforeEdit() { fire(beforeEdit); }
    virtual void doAfterEdit() { fire(afterEdit); }
    virtual void doBeforePost() { fire(beforePost); }
    virtual void doAfterPost() { fire(afterPost); }
    virtual void doBeforeCancel() { fire(beforeCancel); }
    virtual void doAfterCancel() { fire(afterCancel); }
    virtual void doBeforeDelete() { fire(beforeDelete); }
    virtual void doAfterDelete() { fire(afterDelete); }
    virtual void doBeforeScroll() { fire(beforeScroll); }
    virtual void doAfterScroll() { fire(afterScroll); }

private:
    friend class Field;
    friend class Connection;

    struct SortKey {
        int field;
        bool descending;
    };
    struct Index {
        std::string name;
        std::vector<int> fields;
        bool unique;
        bool caseInsensitive;
    };
    struct Target {
        std::string table;                    // as the database spells it
        std::vector<std::string> fieldColumn; // per field: the table's column, or ""
        std::vector<int> keyFields;
    };

    void fire(const Hook& hook)
    {
        if (hook)
            hook(*this);
    }
    void notify(DatasetNotice notice, int field = -1);
    void checkActive() const;
    void checkBrowseMode();
    void checkWritable() const;
    void connectionGone() { conn_ = nullptr; }
    void load(QueryResult&& result);
    void buildFields(std::vector<FieldDef> defs);
    void scrollTo(int position);
    void insertRecord(bool atEnd);
    bool matches(int position, const std::vector<int>& fields, const Params& values,
                 LocateOptions options) const;
    std::vector<int> fieldList(std::string_view names) const;
    std::vector<SortKey> parseSort(std::string_view sort) const;
    void applySort();
    void rebuildOrder(); // visible rows: live, passing the filter, in sort order
    void checkIndexes() const;
    const Target& target();
    void writeInsert();
    void writeUpdate();
    void writeDelete();
    void takeReturned(const QueryResult& r);
    std::string keyWhere(Params& params) const;
    Variant currentValue(int field) const;
    Variant storedValue(int field) const;
    void setFieldValue(int field, const Variant& v);

    Connection* conn_ = nullptr;
    std::string sql_;
    Params params_;
    bool readOnly_ = false;
    std::string updateTable_;
    bool inMemory_ = false;
    std::vector<FieldDef> defs_;

    DatasetState state_ = DatasetState::Inactive;
    std::vector<std::unique_ptr<Field>> fields_;
    std::shared_ptr<RowStore> store_;
    std::vector<std::uint32_t> order_; // row ids in presentation order
    int cur_ = -1;
    bool bof_ = true, eof_ = true;
    std::vector<Variant> buffer_; // the record being edited or inserted
    std::vector<bool> assigned_;
    bool modified_ = false;

    std::vector<bool> live_; // per row id: not deleted, not a cancelled insert
    std::vector<SortKey> sortKeys_;
    std::string sortText_;
    std::string filterText_;
    bool filtered_ = false;
    std::unique_ptr<detail::FilterExpression> filter_;
    std::vector<Index> indexes_;
    std::optional<Target> target_;

    std::vector<std::pair<int, Listener>> listeners_;
    int nextListener_ = 1;
    int controlsDisabled_ = 0;
};

} // namespace platform::db
