// The screen and procedure registries.
#include "common/ProcRegistry.h"
#include "common/ScreenRegistry.h"

#include "common/SessionHarness.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>

using sessiontest::SessionHarness;

TEST(ScreenRegistry, HoldsTheSystemsScreensInOrder)
{
    const auto& list = ScreenList();
    // At least 58 entries; extra entries beyond them are tolerated.
    ASSERT_GE(list.size(), 58u);
    struct At {
        std::size_t index;
        const char *key, *en, *ar;
    };
    // Indices 45 and 49 share the key Doc_Treatment_Admin with different English captions.
    const At expected[] = {
        {0, "Group_Details", "Group_Details", "بيانات مجموعة"},
        {5, "Setup_list_Form", "Setup_list_Form", "اعداد قوائم البرنامج "},
        {13, "Treatment_Barcode_Print", "Treatment BarCode printer", " طباعة الباركود للمعاملة"},
        {21, "Treat_Entity", "Treatment  Entity", "جهات المعاملة "},
        {45, "Doc_Treatment_Admin", "Document Treatments", "معاملات الوثائق"},
        {49, "Doc_Treatment_Admin", "Document Treatments Assigned", "  معاملات الوثائق الموجهه"},
        {52, "Recalculatecustomerledger", "Recalculate customer ledger",
         "اعادة حساب أرصدة العملاء"},
        {57, "Permision_State_Edit", "Permision State Edit", "تحرير صلاحيات الحالة "},
    };
    for (const auto& e : expected) {
        EXPECT_EQ(list[e.index].Key, e.key) << e.index;
        EXPECT_EQ(list[e.index].ScreenNameE, e.en) << e.index;
        EXPECT_EQ(list[e.index].ScreenNameA, e.ar) << e.index;
    }
    // Only "Doc_Treatment_Admin" is there twice among the system's own entries.
    std::map<std::string, int> count;
    // Counting only the first 58 keeps entries after them out of the check: 58 entries with one
    // key twice gives 57 distinct keys.
    for (std::size_t i = 0; i < 58; ++i)
        ++count[list[i].Key];
    EXPECT_EQ(count.size(), 57u);
    EXPECT_EQ(count["Doc_Treatment_Admin"], 2);
}

TEST(ScreenRegistry, CaptionsTakeTheFirstEntryAndExactKeys)
{
    SessionHarness en;
    SessionHarness ar("127.0.0.1", [](const std::filesystem::path& home) {
        std::ofstream(home / "Quarrimel.ini") << "[Lang]\nRTL_127.0.0.1_0_0_0=True\n";
    });
    std::string first, other, missing, arabic;
    en.run([&] {
        // The repeated key returns its first entry's caption, and the lookup is case-sensitive, so
        // the lowercase key finds nothing.
        first = GetScreenCaption("Doc_Treatment_Admin");
        other = GetScreenCaption("doc_treatment_admin");
        missing = GetScreenCaption("No_Such_Screen");
    });
    ar.run([&] { arabic = GetScreenCaption("Dep_Tree"); });
    EXPECT_EQ(first, "Document Treatments");
    EXPECT_EQ(other, "");
    EXPECT_EQ(missing, "");
    EXPECT_EQ(arabic, "قوائم الأقسام والإدارات");
}

TEST(ScreenRegistry, SameTrimmedNameAndIntTimeToHHMM)
{
    // Ends are trimmed and case is ignored, but a blank inside the name still counts.
    EXPECT_TRUE(SameTrimmedName("  edtName ", "EDTNAME"));
    EXPECT_FALSE(SameTrimmedName("edtName", "edt Name"));
    // The last two digits are minutes and the rest hours, 930 gives 09:30; a five-digit value
    // keeps only its first four digits, 12345 gives 12:34.
    const std::pair<int, const char*> times[] = {
        {930, "09:30"}, {0, "00:00"}, {1545, "15:45"}, {5, "00:05"}, {12345, "12:34"},
    };
    for (const auto& [t, text] : times)
        EXPECT_EQ(IntTimeToHHMM(t), text) << t;
}

TEST(ProcRegistry, ListsTheSixProceduresInOrder)
{
    const auto& list = ProcList();
    ASSERT_GE(list.size(), 6u);
    const char* names[] = {"ObjecTEdit", "MailSenderMan",         "WorkFlowEdit",
                           "StateEdit",  "ShowGeneralTableForms", "OpenGeneralSettings"};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(list[static_cast<std::size_t>(i)].Proc_Name, names[i]);
}

TEST(ProcRegistry, CallProcIgnoresCaseNotBlanksAndRunsTheFirstRegistration)
{
    // Statics make registration happen once per process even if the test repeats; the counters are
    // reset on each run.
    static int probeRuns = 0, firstRuns = 0, secondRuns = 0;
    static bool registered = false;
    if (!registered) {
        registered = true;
        RegisterProc("LowerCaseProbe", [] { ++probeRuns; });
        RegisterProc("TwiceRegisteredProc", [] { ++firstRuns; });
        RegisterProc("TwiceRegisteredProc", [] { ++secondRuns; });
    }
    probeRuns = firstRuns = secondRuns = 0;
    SessionHarness h;
    // The name is matched ignoring case.
    h.run([] { CallProc("lowercaseprobe"); });
    EXPECT_EQ(probeRuns, 1);
    EXPECT_FALSE(h.driver->hasDialog());

    bool after = false;
    h.run([&] {
        // A leading blank makes the name unknown: CallProc shows a dialog naming it as given and
        // returns without running anything.
        CallProc(" lowercaseprobe");
        after = true; // no abort
    });
    EXPECT_TRUE(after);
    EXPECT_EQ(probeRuns, 1);
    EXPECT_EQ(h.takeDialogs(),
              std::vector<std::string>{"The specified procedure [ lowercaseprobe] not registered."});

    // The name is registered twice, and only the first registration runs.
    h.run([] { CallProc("TWICEREGISTEREDPROC"); });
    EXPECT_EQ(firstRuns, 1);
    EXPECT_EQ(secondRuns, 0);

    // A listed name whose module is not part of the program answers like an unknown one.
    h.run([] { CallProc("WorkFlowEdit"); });
    EXPECT_EQ(h.takeDialogs(),
              std::vector<std::string>{"The specified procedure [WorkFlowEdit] not registered."});
}
