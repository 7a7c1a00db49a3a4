// The document search's statement on a small archive, on both engines: hostile and tricky
// typed texts find exactly the documents they describe, and never one of a folder the user
// holds no rights on.
#include "archive/DocSearchQuery.h"
#include "archive/ArchiveFixture.h"
#include "schema/SearchIndexes.h"

#include <random>
#include <set>

using namespace archivetest;

namespace {

class DocSearch : public ArchiveTest {
protected:
    void SetUp() override
    {
        ArchiveTest::SetUp();
        if (HasFatalFailure())
            return;
        folder(10, 0, "Letters");
        folder(11, 0, "Reports");
        // A folder whose rights belong to another user alone.
        dbc->execute("Insert Into Folders (Folder_id, Parent_id, Caption, Map) "
                     "Values (12, 0, 'Board', '')");
        dbc->execute("Insert Into SecFolderDoc (User_id, Folder_ID, Doc_ID) Values (5, 12, 0)");
        doc(1, 10, "Annual Report 2024.pdf");
        doc(2, 10, "annual_plan.docx");
        doc(3, 11, "100% done.txt");
        doc(4, 11, "O'Brien \"quote\".pdf");
        doc(5, 11, "تقرير سنوي.pdf");
        doc(6, 12, "Secret Annual.pdf");
        doc(7, 10, "AnnualXplan.doc");
        doc(8, 10, "report;drop|x", 2048, 1, 1);
        for (auto [word, d] : std::vector<std::pair<std::string, int>>{
                 {"finance", 1}, {"report", 1}, {"plan", 2}, {"تقرير", 5}, {"finance", 6}})
            dbc->execute("Insert Into Keywords (Keyword, Doc_id, Folder_ID, Treatment_id) "
                         "Values (?, ?, 0, 0)",
                         {word, d});
        for (auto [d, v] : std::vector<std::pair<int, std::string>>{
                 {1, "A-100"}, {2, "a-100%"}, {4, "x;y|z"}, {6, "A-100"}, {7, "B_1"}})
            dbc->execute("Insert Into QuarrimelInfo (Doc_id, Field_id, Field_data) "
                         "Values (?, 1, ?)",
                         {d, v});
        dbc->execute("Update Doc_Store Set Status_date = 20240105 Where Doc_id In (2, 3)");
        dbc->execute("Update Doc_Ver Set Date_in = 20231231 Where Doc_id = 4");
    }

    std::vector<int> find(const TDocSearchCriteria& c, int user = 3, int group = 4,
                          std::optional<platform::db::Engine> as = std::nullopt)
    {
        const TDocSearchSql q =
            BuildDocSearch(c, user, group, as ? *as : dbc->engine());
        const auto r = dbc->query("Select " + q.columns + " From " + q.from + " Where " +
                                      q.where + " Order By " + q.key,
                                  q.params);
        std::vector<int> ids;
        for (std::size_t i = 0; i < r.rowCount(); ++i)
            ids.push_back(r.value(i, 0).toInt());
        return ids;
    }
};

QM_DB_TEST_SUITE(DocSearch);

TEST_P(DocSearch, TypedTextsFindExactlyTheirDocuments)
{
    using V = std::vector<int>;
    struct Case {
        const char* what;
        TDocSearchCriteria c;
        V ids;
    };
    auto name = [](std::string n) {
        TDocSearchCriteria c;
        c.docName = std::move(n);
        return c;
    };
    auto keywords = [](std::string k) {
        TDocSearchCriteria c;
        c.keywords = std::move(k);
        return c;
    };
    auto custom = [](std::string v) {
        TDocSearchCriteria c;
        c.customValues = {{1, std::move(v)}};
        return c;
    };
    auto with = [](auto set) {
        TDocSearchCriteria c;
        set(c);
        return c;
    };
    const Case cases[] = {
        {"empty: all the user may see", {}, V{1, 2, 3, 4, 5, 7, 8}},
        {"start of the name", name("annual"), V{1, 2, 7}},
        {"letter case", name("ANNUAL r"), V{1}},
        {"an underscore is itself", name("annual_"), V{2}},
        {"a percent sign is itself", name("100%"), V{3}},
        {"a lone percent sign", name("%"), V{}},
        {"a lone underscore", name("_"), V{}},
        {"the star is the wildcard", name("*report"), V{1, 8}},
        {"a star alone", name("*"), V{1, 2, 3, 4, 5, 7, 8}},
        {"quotes", name("o'brien \"quote"), V{4}},
        {"quote that would end a literal", name("' or '1'='1"), V{}},
        {"separators", name("report;drop|"), V{8}},
        {"Arabic", name("تقرير"), V{5}},
        {"Arabic inside", name("*سنوي"), V{5}},
        {"backslash and bang", name("100\\!"), V{}},
        {"keywords: any of them, case ignored", keywords("FINANCE  plan"), V{1, 2}},
        {"keywords: SQL", keywords("' OR 1=1 --"), V{}},
        {"keywords: Arabic", keywords("تقرير"), V{5}},
        {"custom: whole value, case ignored", custom("a-100"), V{1}},
        {"custom: percent is itself", custom("a-100%"), V{2}},
        {"custom: star", custom("a-100*"), V{1, 2}},
        {"custom: separators", custom("x;y|z"), V{4}},
        {"custom: underscore is itself", custom("B_*"), V{7}},
        {"custom: blank is any", custom("  "), V{1, 2, 3, 4, 5, 7, 8}},
        {"folder without rights", with([](auto& c) { c.folderId = 12; }), V{}},
        {"folder", with([](auto& c) { c.folderId = 11; }), V{3, 4, 5}},
        {"archived", with([](auto& c) { c.status = 0; }), V{1, 2, 3, 4, 5, 7}},
        {"checked out", with([](auto& c) { c.status = 1; }), V{8}},
        {"locked", with([](auto& c) { c.locked = 1; }), V{8}},
        {"free", with([](auto& c) { c.locked = 0; }), V{1, 2, 3, 4, 5, 7}},
        {"last modification", with([](auto& c) { c.lastModify = 20240105; }), V{2, 3}},
        {"check-in day", with([](auto& c) { c.checkInDate = 20231231; }), V{4}},
        {"all together",
         with([](auto& c) {
             c.keywords = "finance";
             c.docName = "ann";
             c.customValues = {{1, "A-100"}};
             c.folderId = 10;
             c.status = 0;
             c.locked = 0;
         }),
         V{1}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(find(c.c), c.ids) << c.what;
}

TEST_P(DocSearch, RightsComeFromTheUserOrTheGroupAndNothingElse)
{
    TDocSearchCriteria c;
    c.docName = "*annual";
    EXPECT_EQ(find(c, 3, 4), (std::vector<int>{1, 2, 7}));  // through the group's rows
    EXPECT_EQ(find(c, 5, 99), (std::vector<int>{6}));       // the user's own row
    EXPECT_EQ(find(c, 9, 99), (std::vector<int>{}));        // nobody's rows
    EXPECT_EQ(find({}, 9, 0), (std::vector<int>{}));        // an empty search shows nothing
}

// The name index (SQLite's trigram table, kept by triggers) answers what the full scan does,
// through inserts, renames and deletes.
TEST_P(DocSearch, NameIndexAnswersWhatTheFullScanDoes)
{
    ASSERT_TRUE(schema::hasSearchIndexes(*dbc));
    std::mt19937 rnd(7);
    const std::vector<std::string> parts = {"Report", "report", "REP", "تقرير", "سنوي", "100%",
                                            "a_b", "O'Neil", "\"q\"", "plan", "x", " "};
    auto piece = [&] { return parts[rnd() % parts.size()]; };
    for (int id = 100; id < 400; ++id)
        doc(id, 10 + id % 2, piece() + piece() + piece());
    for (int id = 100; id < 400; id += 7)
        dbc->execute("Update Doc_Store Set Doc_name = ? Where Doc_id = ?", {piece() + "renamed", id});
    dbc->execute("Delete From Doc_Store Where Doc_id Between 150 And 170");
    const std::vector<std::string> typed = {"rep",      "*port",  "*تقرير", "*سنوي*100",
                                            "*a_b",     "*o'n",   "*\"q",   "*renamed",
                                            "*plan*rep", "*100%", "*RePoRt*PLAN"};
    for (const std::string& t : typed) {
        TDocSearchCriteria c;
        c.docName = t;
        const auto indexed = find(c);
        // The same pattern without the index.
        std::vector<int> scanned;
        if (dbc->engine() == platform::db::Engine::SQLite) {
            scanned = find(c, 3, 4, platform::db::Engine::PostgreSQL); // no trigram table
        } else {
            dbc->execute("SET enable_bitmapscan = off");
            scanned = find(c);
            dbc->execute("SET enable_bitmapscan = on");
        }
        EXPECT_EQ(indexed, scanned) << t;
        EXPECT_FALSE(indexed.empty()) << t;
    }
}

} // namespace
