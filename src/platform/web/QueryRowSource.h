#pragma once
// A grid's rows read from the database a window at a time: the rows are counted once, and each
// page of rows is fetched when the grid first asks for a row in it, so a list of 100,000
// records opens with its first page and fetches the rest as the user scrolls. A page that
// follows one already read starts after that page's last row (the database seeks there); a
// jump reads with OFFSET. The database sorts: a click on a column orders by that column's
// expression when the screen has allowed it, with the key as the tie-breaker so that pages
// never overlap.
//
//   QueryRowSource src(conn);
//   src.setQuery("Doc_Store.Doc_id, Doc_Store.Doc_name", "Doc_Store",
//                "Doc_Store.Folder_id = ?", {folderId}, "Doc_Store.Doc_id");
//   src.allowSort("Doc_name", "Doc_Store.Doc_name");
//   src.derive("Size", [](const Row& r) { return sizeText(r.value("Doc_size")); });
//   grid->setSource(&src);
//
// With deferCount() the list opens without counting: the first page is read with one row more
// than it shows, so a short list knows its total at once; a longer one reports the rows it
// knows (countPending()) until the grid asks for the count (countRows()) after the first rows
// are on screen.
//
// Every text in the statement is the program's own; values go in the bound parameters.
#include "platform/db/Connection.h"
#include "platform/db/QueryResult.h"
#include "platform/web/RowSource.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace platform::web {

class QueryRowSource : public RowSource {
public:
    static constexpr int kPage = 200;

    // One fetched row, read by field name (case-insensitive; Empty for an unknown name).
    class Row {
    public:
        Row(const db::QueryResult& r, std::size_t i) : r_(r), i_(i) {}
        db::Variant value(std::string_view field) const;

    private:
        const db::QueryResult& r_;
        std::size_t i_;
    };
    using Derivation = std::function<std::string(const Row&)>;

    explicit QueryRowSource(db::Connection& conn) : conn_(conn) {}

    // "SELECT columns FROM from WHERE where ORDER BY ..., key LIMIT ?". columnParams are bound
    // to placeholders in columns (before where's). key names a unique, non-null expression
    // (also the default order) that columns return under its name after the last ".". The
    // rows are counted over countFrom with the same where ("" : from), which must give the
    // same number of rows. Clears the sort and the current row; nothing runs yet.
    void setQuery(std::string columns, std::string from, std::string where, db::Params params,
                  std::string key, db::Params columnParams = {}, std::string countFrom = {});
    // A field the user may sort by, with the expression the database orders by; columns return
    // its value under its name after the last ".", or else under the field's name.
    void allowSort(std::string field, std::string expression);
    // A field made from each fetched row (a text the grid shows).
    void derive(std::string field, Derivation make);
    // Drops the count and the pages: the next read asks the database again. The current row
    // is kept when it is still within the rows.
    void reload();
    // Whether rowCount() may answer before the rows are counted (off by default).
    void deferCount(bool on) { deferCount_ = on; }
    // Whether a page is cut from countFrom's rows before the rest of from is joined (off by
    // default): from must be countFrom followed by joins that neither add nor drop rows, and
    // countFrom must be a table named as it stands. Used while the order is the key or a
    // column of that table, so the joins run for the page only.
    void cutBeforeJoins(bool on) { cutBeforeJoins_ = on; }

    // The value of a field of a row (fetching its page when needed).
    db::Variant value(int row, std::string_view field);
    // The row whose key field holds key among the fetched pages, else -1.
    int findLoaded(std::string_view keyField, const db::Variant& key);
    // Statements run so far (count and pages), for tests and benchmarks.
    int statementsRun() const { return statements_; }
    // The last statement run and its values, for benchmarks that show its plan.
    const std::string& lastStatement() const { return lastSql_; }
    const db::Params& lastParams() const { return lastParams_; }

    int rowCount() override;
    bool countPending() override;
    void countRows() override;
    int fieldCount() override;
    std::string fieldName(int field) override;
    std::string cellText(int row, int field) override;
    int currentRow() override { return current_; }
    void setCurrentRow(int row) override;
    bool sortBy(std::string_view field, bool descending) override;

private:
    const db::QueryResult* page(int row, std::size_t& index);
    void ensureFields();
    int countedRows();
    std::string orderBy() const;

    db::Connection& conn_;
    // The condition of the rows after the last row of a page; "" when it cannot be said.
    std::string after(const db::QueryResult& r, db::Params& params) const;

    std::string columns_, from_, where_, key_, countFrom_;
    db::Params params_, columnParams_;
    std::map<std::string, std::string, std::less<>> sortable_; // lower-case field -> expression
    std::vector<std::pair<std::string, Derivation>> derived_;
    std::string sortExpr_;
    std::string sortField_; // the field sorted by
    bool sortDesc_ = false;
    int count_ = -1;
    bool deferCount_ = false;
    bool cutBeforeJoins_ = false;
    int current_ = -1;
    std::map<int, db::QueryResult> pages_; // page number -> rows
    std::vector<std::string> fields_;      // query columns, then derived fields
    int queryFields_ = 0;
    int statements_ = 0;
    std::string lastSql_;
    db::Params lastParams_;
};

} // namespace platform::web
