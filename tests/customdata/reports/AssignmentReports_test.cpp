// The assignment reports on both engines: the assigned-to test through the member rows (first,
// last, middle, alone; 7 never matches 71), folder subtrees and date bounds; the late
// condition as a table; the performance sums; and the printed reports in both languages.
#include "ReportsFixture.h"

#include "customdata/reports/TRepAssignment.h"
#include "platform/report/MemoryRowSource.h"
#include "platform/web/Edit.h"

#include <strings.h>

using namespace reportstest;

namespace {

class AssignmentReportsTest : public ReportsTest {
protected:
    void SetUp() override
    {
        ReportsTest::SetUp();
        if (HasFatalFailure())
            return;
        for (const auto& [id, name] :
             std::vector<std::pair<int, std::string>>{{7, "Seven"}, {17, "Seventeen"}})
            dbc->execute("Insert Into secUsers (User_id, Parent_id, User_name, Features) Values "
                         "(?, 1, ?, 63)",
                         {id, name});
        folder(10, 0, "Root");
        folder(11, 10, "Child");
        folder(20, 0, "Other");
        // A second rights row on Root: the late list still names each document once.
        dbc->execute("Insert Into SecFolderDoc (User_id, Folder_ID, Doc_ID) Values (1, 10, 0)");
        const struct {
            int doc, folder, assignment;
            const char* ids;
            int assigned, deadline, completed;
        } rows[] = {
            {201, 10, 1, "7", 20240110, 20240120, 0},         // alone; late
            {202, 11, 2, "7,17", 20240115, 0, 0},             // first; no deadline
            {203, 20, 3, "17,7", 20240201, 20240301, 0},      // last; due today
            {204, 10, 4, "3,7,9", 20240205, 20240229, 1},     // middle; completed
            {205, 10, 5, "17", 20240210, 20240229, 0},        // late since yesterday
            {207, 11, 6, "71", 20240101, 20240101, 0},        // 71 is not 7; late
        };
        for (const auto& r : rows) {
            doc(r.doc, r.folder, "doc" + std::to_string(r.doc) + ".pdf", 2048, 0, 0, 0,
                r.assignment);
            assignment(r.assignment, r.doc, r.ids, r.assigned, r.deadline, r.completed);
        }
        doc(206, 10, "doc206.pdf"); // no current assignment
        // Completed assignments of older work (no current assignment of a document).
        assignment(8, 900, "7", 20240105, 0, 1, 7, 5, 4);
        assignment(9, 901, "7", 20240305, 0, 1, 7, 3, 6);
        assignment(10, 902, "17", 20240306, 0, 1, 17, 2, 2);
    }

    template <class F> F* form()
    {
        return dynamic_cast<F*>(platform::web::Session::current().findForm(F::kFormName));
    }
    // Opens the screen and sets its filters as the pickers would.
    template <class F> void filters(void (*show)(), int user, const std::string& userName,
                                    int folder = 0, const std::string& folderName = "",
                                    int from = 0, int to = 0)
    {
        h.run([&] {
            show();
            F* f = form<F>();
            ASSERT_NE(f, nullptr);
            f->UserId = user;
            f->xUserName->setText(userName);
            if (f->xFolderName) {
                f->FolderId = folder;
                f->xFolderName->setText(folderName);
            }
            if (f->xDateFrom) {
                f->DateFrom = from;
                f->xDateFrom->setText(from ? std::to_string(from) : "");
                f->DateTo = to;
                f->xDateTo->setText(to ? std::to_string(to) : "");
            }
        });
    }
    // The given columns of every row the screen's report would print.
    template <class F> std::vector<std::vector<std::string>> rows(std::vector<const char*> cols,
                                                                  int today = 0)
    {
        std::vector<std::vector<std::string>> out;
        h.run([&] {
            F* f = form<F>();
            if constexpr (std::is_same_v<F, TRepLateDocument>)
                f->Today = today;
            auto r = f->BuildRows();
            const auto names = r->fieldNames();
            std::vector<int> at;
            for (const char* c : cols)
                for (std::size_t i = 0; i < names.size(); ++i)
                    if (strcasecmp(names[i].c_str(), c) == 0) // PostgreSQL's are lower case
                        at.push_back(static_cast<int>(i));
            ASSERT_EQ(at.size(), cols.size());
            for (r->first(); !r->eof(); r->next()) {
                std::vector<std::string> row;
                for (int i : at)
                    row.push_back(r->value(i).toText());
                out.push_back(row);
            }
        });
        return out;
    }
    std::vector<std::string> docs(const std::vector<std::vector<std::string>>& rows)
    {
        std::vector<std::string> out;
        for (const auto& r : rows)
            out.push_back(r[0]);
        return out;
    }
};

using Names = std::vector<std::string>;

} // namespace

TEST_P(AssignmentReportsTest, AssignedListsTheUserWhereverTheListNamesHim)
{
    const auto assigned = [&](int user, const std::string& name, int folder, int from, int to) {
        filters<TRepAssignmentDocuments>(ShowRepAssignmentDocuments, user, name, folder,
                                         folder ? "Root" : "", from, to);
        return docs(rows<TRepAssignmentDocuments>({"Doc_id"}));
    };
    // No filter: every document with a current assignment, by folder parent and code.
    EXPECT_EQ(assigned(0, "", 0, 0, 0),
              (Names{"201", "204", "205", "203", "202", "207"}));
    EXPECT_EQ(assigned(7, "Seven", 0, 0, 0), (Names{"201", "204", "203", "202"}));
    EXPECT_EQ(assigned(7, "Seven", 10, 0, 0), (Names{"201", "204", "202"})); // with sub folders
    EXPECT_EQ(assigned(7, "Seven", 0, 20240112, 20240210), (Names{"204", "203", "202"}));
    EXPECT_EQ(assigned(7, "Seven", 0, 20240201, 0), (Names{"204", "203"}));
    EXPECT_EQ(assigned(7, "Seven", 0, 0, 20240110), (Names{"201"}));
    EXPECT_TRUE(assigned(7, "Seven", 0, 20240210, 20240112).empty()); // start after end
}

TEST_P(AssignmentReportsTest, LateMeansADeadlineBeforeTodayNotCompleted)
{
    filters<TRepLateDocument>(ShowRepLateDocument, 0, "");
    // 201 and 207 are past their deadline, 205 since yesterday; 202 has no deadline, 203 is
    // due today, 204 is completed, 206 has no assignment. Each once despite two rights rows.
    EXPECT_EQ(docs(rows<TRepLateDocument>({"Doc_id"}, 20240301)), (Names{"201", "205", "207"}));
    EXPECT_EQ(docs(rows<TRepLateDocument>({"Doc_id"}, 20240302)),
              (Names{"201", "205", "203", "207"}));
    filters<TRepLateDocument>(ShowRepLateDocument, 17, "Seventeen");
    EXPECT_EQ(docs(rows<TRepLateDocument>({"Doc_id"}, 20240301)), (Names{"205"}));
    filters<TRepLateDocument>(ShowRepLateDocument, 0, "", 11, "Child");
    EXPECT_EQ(docs(rows<TRepLateDocument>({"Doc_id"}, 20240301)), (Names{"207"}));
}

TEST_P(AssignmentReportsTest, PerformanceSumsTheDaysOfCompletedAssignments)
{
    using R = std::vector<std::vector<std::string>>;
    const std::vector<const char*> cols = {"Completed_UserName", "Assumed_Days", "Actual_Days",
                                           "EarlyDays"};
    filters<TRepUserPerformance>(ShowRepUserPerformance, 7, "Seven");
    EXPECT_EQ(rows<TRepUserPerformance>(cols), (R{{"Seven", "8", "10", "-2"}}));
    filters<TRepUserPerformance>(ShowRepUserPerformance, 0, "", 0, "", 20240301, 0);
    EXPECT_EQ(rows<TRepUserPerformance>(cols),
              (R{{"Seven", "3", "6", "-3"}, {"Seventeen", "2", "2", "0"}}));
}

TEST_P(AssignmentReportsTest, PrintInEitherLanguage)
{
    for (bool arabic : {false, true}) {
        SCOPED_TRACE(arabic ? "Arabic" : "English");
        setLanguage(arabic);
        clearPdfs();
        filters<TRepAssignmentDocuments>(ShowRepAssignmentDocuments, 7, "O'Neil \"Seven\"");
        EXPECT_EQ(click("RepAssignmentDocuments.btnPRint"), "");
        filters<TRepLateDocument>(ShowRepLateDocument, 0, "");
        EXPECT_EQ(click("RepLateDocument.btnPRint"), "");
        filters<TRepUserPerformance>(ShowRepUserPerformance, 0, "");
        EXPECT_EQ(click("RepUserPerformance.btnPRint"), "");
        const auto files = pdfs();
        ASSERT_EQ(files.size(), 3u) << testing::PrintToString(h.appLog);
        const std::string assigned = readText(files[0]), late = readText(files[1]),
                          perf = readText(files[2]);
        EXPECT_NE(assigned.find(arabic ? "وثائق مخصصة لمستخدم" : "Assigned Document to user"),
                  std::string::npos) << assigned;
        EXPECT_NE(assigned.find("O'Neil"), std::string::npos) << assigned; // typed text, as is
        EXPECT_NE(assigned.find("doc204"), std::string::npos) << assigned;
        EXPECT_NE(late.find(arabic ? "الوثائق المتأخرة" : "Late Document"), std::string::npos);
        EXPECT_NE(late.find("doc201"), std::string::npos) << late;
        EXPECT_NE(perf.find(arabic ? "اداء الموظفين" : "User Performance"), std::string::npos);
        // The table and the chart's category labels both name the users.
        std::size_t seen = 0;
        for (std::size_t at = perf.find("Seventeen"); at != std::string::npos;
             at = perf.find("Seventeen", at + 1))
            ++seen;
        EXPECT_GE(seen, 2u) << perf;
        for (const char* f : {"RepAssignmentDocuments", "RepLateDocument", "RepUserPerformance"})
            h.driver->click(std::string(f) + ".btnOk");
    }
}

QM_DB_TEST_SUITE(AssignmentReportsTest);
