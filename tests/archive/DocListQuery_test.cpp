// The document list read a window at a time on both engines: every row once, in the order the
// database gives the whole list, whichever column sorts it (duplicates and missing names
// included), and a jump to a far window; the same whether a window is cut from the documents
// before the versions and users are joined or after.
#include "archive/DocListQuery.h"
#include "platform/db/Transaction.h"
#include "platform/web/QueryRowSource.h"
#include "security/SchemaTest.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace db = platform::db;
using platform::web::QueryRowSource;

namespace {

class DocListQueryTest : public SchemaTest {
protected:
    static constexpr int kDocs = 2 * QueryRowSource::kPage + 57;

    void SetUp() override
    {
        SchemaTest::SetUp();
        if (HasFatalFailure())
            return;
        dbc->execute("Insert Into secUsers (User_id, Parent_id, User_name) Values (3, 0, 'C')");
        dbc->execute("Insert Into SecFolderDoc (User_id, Folder_ID, Doc_ID) Values (3, 2, 0)");
        db::Transaction tx(*dbc);
        for (int i = 1; i <= kDocs; ++i) {
            // Names repeat every 7 rows and every 11th is missing; sizes repeat every 5.
            const db::Variant name =
                i % 11 == 0 ? db::Variant::null() : db::Variant("n" + std::to_string(i % 7));
            dbc->execute("Insert Into Doc_Store (Doc_id, Folder_id, Doc_name, Doc_ver, User_id) "
                         "Values (?, 2, ?, 1, 3)",
                         {i, name});
            dbc->execute("Insert Into Doc_Ver (Folder_ID, Doc_id, Doc_ver, Doc_size, User_id) "
                         "Values (2, ?, 1, ?, 3)",
                         {i, (i % 5) * 100});
        }
        // One in another folder, one without its version row (listed all the same).
        dbc->execute("Insert Into Doc_Store (Doc_id, Folder_id, Doc_name, Doc_ver) "
                     "Values (9000, 3, 'other', 1), (9001, 2, 'lost', 4)");
        tx.commit();
    }
    void prepare(QueryRowSource& src)
    {
        archive::PrepareDocListSource(src);
        archive::DocListFilter f;
        f.folderId = 2;
        f.userId = 3;
        archive::SetDocListQuery(src, *dbc, f);
    }
};

TEST_P(DocListQueryTest, WindowsFollowEachOtherWithoutGapsOrRepeats)
{
    const struct {
        const char* field;
        const char* orderBy; // the same order over the whole list
        bool desc;
    } cases[] = {
        {"", "Doc_Store.Doc_id", false},
        {"Doc_name", "Doc_Store.Doc_name, Doc_Store.Doc_id", false},
        {"Doc_name", "Doc_Store.Doc_name DESC, Doc_Store.Doc_id DESC", true},
        {"Doc_SizeStr", "Doc_Ver.Doc_size, Doc_Store.Doc_id", false},
        {"Doc_SizeStr", "Doc_Ver.Doc_size DESC, Doc_Store.Doc_id DESC", true},
    };
    for (const bool cut : {false, true})
    for (const bool defer : {false, true})
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.field) + (c.desc ? " desc" : "") + (defer ? " deferred" : "") +
                     (cut ? " cut first" : ""));
        const auto whole = dbc->query(
            std::string("Select Doc_Store.Doc_id From Doc_Store Left Join Doc_Ver On "
                        "(Doc_Store.Doc_id = Doc_Ver.Doc_id And Doc_Store.Doc_ver = "
                        "Doc_Ver.Doc_ver And Doc_Store.Folder_id = Doc_Ver.Folder_ID) Where "
                        "Doc_Store.Folder_id = 2 Order By ") +
            c.orderBy);
        QueryRowSource src(*dbc);
        prepare(src);
        src.deferCount(defer);
        src.cutBeforeJoins(cut);
        if (*c.field) {
            ASSERT_TRUE(src.sortBy(c.field, c.desc));
        }
        if (defer) {
            // The first page and the one row that says more follow, uncounted.
            EXPECT_EQ(src.rowCount(), QueryRowSource::kPage + 1);
            EXPECT_TRUE(src.countPending());
            EXPECT_EQ(src.statementsRun(), 1);
            src.countRows();
            EXPECT_FALSE(src.countPending());
        }
        ASSERT_EQ(src.rowCount(), kDocs + 1);
        ASSERT_EQ(whole.rowCount(), static_cast<std::size_t>(kDocs + 1));
        const int before = src.statementsRun();
        for (int r = 0; r < src.rowCount(); ++r)
            ASSERT_EQ(src.value(r, "Doc_id").toInt(), whole.value(r, 0).toInt()) << "row " << r;
        EXPECT_EQ(src.statementsRun() - before, defer ? 2 : 3) << "one statement per window";
    }
    // A field the screen did not allow is not sorted by.
    QueryRowSource src(*dbc);
    prepare(src);
    EXPECT_FALSE(src.sortBy("Doc_path; drop table Doc_Store", false));
}

TEST_P(DocListQueryTest, AJumpReadsTheFarWindowAlone)
{
    // Sorted by the key, by a column of the documents and by one of a joined table.
    for (const char* field : {"", "Doc_name", "Doc_SizeStr"})
    for (const bool cut : {false, true}) {
        SCOPED_TRACE(std::string(field) + (cut ? " cut first" : ""));
        QueryRowSource forward(*dbc);
        prepare(forward);
        if (*field) {
            ASSERT_TRUE(forward.sortBy(field, true));
        }
        std::vector<int> ids;
        for (int r = 0; r < forward.rowCount(); ++r)
            ids.push_back(forward.value(r, "Doc_id").toInt());

        QueryRowSource src(*dbc);
        prepare(src);
        src.cutBeforeJoins(cut);
        if (*field) {
            ASSERT_TRUE(src.sortBy(field, true));
        }
        const int last = src.rowCount() - 1;
        ASSERT_EQ(last + 1, static_cast<int>(ids.size()));
        for (const int row : {last, QueryRowSource::kPage + 3, 0}) {
            const int before = src.statementsRun();
            EXPECT_EQ(src.value(row, "Doc_id").toInt(), ids[row]) << "row " << row;
            EXPECT_EQ(src.statementsRun() - before, 1) << "row " << row;
        }
        if (!*field) {
            EXPECT_EQ(ids.back(), 9001);
        }
    }
}

// Without a count the first page still tells a list that ends within it from a longer one,
// exactly at the page's edge too.
TEST_P(DocListQueryTest, DeferredCountKnowsAShortListFromItsFirstPage)
{
    const int page = QueryRowSource::kPage;
    const struct {
        int keepUpTo; // documents 1..keepUpTo stay, with 9001
        int rows;
        bool counted;
    } cases[] = {{page, page + 1, false}, {page - 1, page, true}, {0, 1, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rows);
        dbc->execute("Delete From Doc_Store Where Folder_id = 2 And Doc_id > ? And Doc_id < 9000",
                     {c.keepUpTo});
        QueryRowSource src(*dbc);
        prepare(src);
        src.deferCount(true);
        EXPECT_EQ(src.rowCount(), c.rows);
        EXPECT_EQ(src.countPending(), !c.counted);
        EXPECT_EQ(src.statementsRun(), 1);
        src.countRows();
        EXPECT_EQ(src.rowCount(), c.rows);
        EXPECT_EQ(src.value(c.rows - 1, "Doc_id").toInt(), 9001);
        // A longer list: the count, and the row past the first page read with the next page.
        EXPECT_EQ(src.statementsRun(), c.counted ? 1 : 3);
    }
}

} // namespace

QM_DB_TEST_SUITE(DocListQueryTest);
