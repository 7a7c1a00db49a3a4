// Text, date-text and file-name utilities.
#include "common/FileNames.h"
#include "common/TextUtils.h"

#include "common/SessionHarness.h"
#include "platform/db/Dataset.h"
#include "platform/db/Field.h"
#include "platform/web/CheckBox.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <thread>

using sessiontest::SessionHarness;

namespace {

void arabicFor127(const std::filesystem::path& home)
{
    std::ofstream(home / "Quarrimel.ini") << "[Lang]\nRTL_127.0.0.1_0_0_0=True\n";
}

std::string normalized(const std::string& s)
{
    std::string r;
    NormalizeArabicText(s, r);
    return r;
}

} // namespace

TEST(TextUtils, NormalizeArabicTextKeepsDigitsLatinAndArabicLetters)
{
    const std::pair<std::string, std::string> cases[] = {
        {"two words", "twowords"},
        {"   ", ""},
        {"", ""},
        {" A-1_b.9! ", "A1b9"},
        // Every Arabic letter stays, whatever the low byte of its code.
        {"أحمد محمد", "أحمدمحمد"},
        {"ءآأؤإئابةتثجحخد", "ءآأؤإئابةتثجحخد"},
        {"ذرزسشصضطظعغ", "ذرزسشصضطظعغ"},
        {"فقكلمنهوىي", "فقكلمنهوىي"},
        // Marks, Arabic digits and punctuation go.
        {"مُحَمَّد", "محمد"},
        {"١٢٣، ؟", ""},
        {"café", "caf"},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(normalized(in), out) << in;
}

TEST(TextUtils, FileSizeTextAndBack)
{
    const std::pair<double, const char*> sizes[] = {
        {0, "0 KB"},       {1, "1 KB"},       {1024, "1 KB"},        {1025, "1 KB"},
        {1536, "2 KB"},    {2560, "2 KB"},    {1048576, "1,024 KB"}, {1572864, "2 MB"},
        {2621440, "2 MB"}, {5e9, "4,768 MB"},
    };
    for (const auto& [size, text] : sizes)
        EXPECT_EQ(FileSizeText(size), text) << size;
    const std::pair<const char*, double> texts[] = {
        {"12 KB", 12}, {"3 MB", 3072}, {"12 kb", 0}, {"1,024 KB", 0},
        {"KB", 0},     {"x KB", 0},    {"", 0},      {"1.5 MB", 1536},
    };
    for (const auto& [text, kb] : texts)
        EXPECT_DOUBLE_EQ(SizeTextToKB(text), kb) << text;
}

TEST(TextUtils, SqlAndListPieces)
{
    std::string where;
    AppendSQLCondition("  ", where, true);
    EXPECT_EQ(where, "");
    AppendSQLCondition("A=1", where, true);
    AppendSQLCondition("B=2", where, false);
    AppendSQLCondition("C=3", where, true);
    EXPECT_EQ(where, "(A=1) Or (B=2) And (C=3)");

    std::string list = "1";
    AppendDelimited(" ", list, ",");
    EXPECT_EQ(list, "1");
    AppendDelimited("2", list, ",");
    EXPECT_EQ(list, "1,2");

    const std::pair<const char*, const char*> sql[] = {
        {"", ""},
        {"a /* x */b", "a b"},
        {"a /* x */ b /* y */c", "a  b c"},
        {"a /* never closed", "a /* never closed"},
        {"select 1 // note\r\nselect 2", "select 1 \r\nselect 2"},
        {"select '//inside' -- kept", "select '"},
        {"x -- stays\ny", "x -- stays\ny"},
    };
    for (const auto& [in, out] : sql) {
        std::string s;
        StripSQLComments(in, s);
        EXPECT_EQ(s, out) << in;
    }

    std::string token, s = ",12,5";
    TokenBefore(s, ",", token);
    EXPECT_EQ(token, "12");
    EXPECT_EQ(s, ",12,5");
    CutTokenText(s, ",", token);
    EXPECT_EQ(token, "12");
    EXPECT_EQ(CutTokenCurr(s, ","), 5);
}

TEST(TextUtils, IntegerTextsAndPadding)
{
    const std::pair<const char*, bool> ints[] = {
        {"7", true},   {"-7", true}, {"007", false},       {"+7", false},         {" 7", false},
        {"7 ", false}, {"", false},  {"2147483647", true}, {"2147483648", false}, {"a", false},
    };
    for (const auto& [text, ok] : ints)
        EXPECT_EQ(IsIntegerText(text), ok) << text;
    struct Pad {
        int digits;
        std::int64_t value;
        const char* text;
    };
    const Pad pads[] = {{3, 12345, "12345"},
                        {0, 5, "5"},
                        {4, 5, "0005"},
                        {18, 5, "05"},
                        {17, 5, "5"},
                        {-2, 5, "5"},
                        {6, 123456789012LL, "123456789012"}};
    for (const auto& p : pads) {
        std::string s;
        IntToZeroPadded(p.digits, s, p.value);
        EXPECT_EQ(s, p.text) << p.digits << " " << p.value;
    }
    EXPECT_EQ(FindStringIndex({"a", "B", "b"}, "b"), 2);
    EXPECT_EQ(FindStringIndex({"a"}, "A"), -1);
}

TEST(TextUtils, DateAndTimeTextsByLanguage)
{
    const std::pair<const char*, int> dates[] = {
        {"15/3/2019", 20190315},
        {"15-03-2019", 20190315},
        {"1 2 2020", 20200201},
        {"15/3", 315},
        {"", 0},
        {"5\\6\\2021", 20210605},
    };
    for (const auto& [text, d] : dates)
        EXPECT_EQ(DateTextToIntDate(text), d) << text;

    SessionHarness en;
    SessionHarness ar("127.0.0.1", arabicFor127);
    std::string e1, e2, a1, a2, t1, t2;
    en.run([&] {
        IntDateToText(20190305, e1);
        FormatIntDate(20190305, e2);
        IntTimeToText(930, t1);
        CurrentSession().AppSettings.TimeAM_PM = true;
        IntTimeToText(1305, t2);
    });
    ar.run([&] {
        IntDateToText(20190305, a1);
        FormatIntDate(20190305, a2);
    });
    EXPECT_EQ(e1, "05-03-2019");
    EXPECT_EQ(e2, "05/03/2019");
    EXPECT_EQ(a1, "2019-03-05");
    EXPECT_EQ(a2, "2019/03/05");
    EXPECT_EQ(t1, "9:30");
    EXPECT_EQ(t2, "1:05 PM");
}

TEST(TextUtils, FormatDocFileNameFollowsTheSettings)
{
    SessionHarness h;
    std::string off, onlyDate, full, datePart;
    h.run([&] {
        auto& a = CurrentSession().AppSettings;
        FormatDocFileName("report.pdf", "7", off);
        a.Enable_File_Name_Format = true;
        a.NameSeparator = "-";
        a.DateFormat = "yyyy_mm_dd";
        a.DateSeparator = ".";
        a.Add_Date = true;
        FormatDocFileName("report.pdf", "7", onlyDate);
        FileNameDatePart(datePart);
        a.NamePrefix = "ARC";
        a.Orignal_File_Name = true;
        a.Add_Date = false;
        a.User_id = true;
        a.NamePostfix = "end";
        FormatDocFileName("report.pdf", "7", full);
    });
    EXPECT_EQ(off, "report.pdf");
    ASSERT_EQ(datePart.size(), 10u);
    EXPECT_EQ(datePart[4], '.');
    EXPECT_EQ(onlyDate, "-" + datePart);
    EXPECT_EQ(full, "ARC-report.pdf-7-end");
}

TEST(TextUtils, TempNamesAreFreshAndNumberedNamesReservedAtomically)
{
    SessionHarness h;
    std::string guidName, bare, n0, n1, pdf;
    h.run([&] {
        NewTempFileName(".tmp", true, guidName);
        NewTempFileName(".tmp", false, bare);
        NumberedTempFileName(".pdf", "", false, n0);
        NumberedTempFileName(".pdf", "", true, n1);
    });
    EXPECT_EQ(guidName.rfind(h.module->DataFolder + "Temp/", 0), 0u);
    EXPECT_EQ(guidName.size(), h.module->DataFolder.size() + 5 + 32 + 4);
    EXPECT_EQ(bare.size(), 32u);
    EXPECT_EQ(bare.find_first_not_of("0123456789ABCDEF"), std::string::npos);
    EXPECT_EQ(n0, "Temp0.pdf");
    EXPECT_EQ(n1, (h.home.path() / "files/Temp/Temp1.pdf").string());

    // Many threads asking at once never get the same number.
    testenv::TempDir folder("qmnum");
    std::vector<std::string> names(40);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < names.size(); ++i)
        threads.emplace_back(
            [&, i] { NumberedTempFileName(".x", folder.path().string(), false, names[i]); });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), names.size());
}

TEST(TextUtils, ClearTempFolderDeletesFilesOnly)
{
    SessionHarness h;
    const auto temp = std::filesystem::path(h.module->DataFolder) / "Temp";
    std::filesystem::create_directories(temp / "sub");
    std::ofstream(temp / "a.tmp") << "x";
    h.run([] { ClearTempFolder(); });
    EXPECT_FALSE(std::filesystem::exists(temp / "a.tmp"));
    EXPECT_TRUE(std::filesystem::exists(temp / "sub"));
}

TEST(TextUtils, FileToMemoryStreamAndCacheFiles)
{
    SessionHarness h;
    std::ofstream(h.home.path() / "data.bin", std::ios::binary) << std::string("a\0b", 3);
    EXPECT_EQ(FileToMemoryStream((h.home.path() / "data.bin").string()), std::string("a\0b", 3));
    EXPECT_THROW(FileToMemoryStream((h.home.path() / "missing").string()), std::system_error);
    std::string path, folder;
    h.run([&] {
        CacheFilePath("report", "pdf", path);
        folder = CurrentSession().CacheFolder();
    });
    EXPECT_EQ(path, folder + "report.pdf");
    EXPECT_TRUE(std::filesystem::is_directory(folder));
    h.driver->reopen(); // the old session ends with its cache folder
    EXPECT_FALSE(std::filesystem::exists(folder));
}

TEST(TextUtils, SortIndexes)
{
    platform::db::Dataset ds;
    ds.addFieldDef({"Id", platform::db::FieldType::Integer});
    ds.addFieldDef({"Name", platform::db::FieldType::String, 20});
    ds.addFieldDef({"Pic", platform::db::FieldType::Blob});
    ds.createDataSet();
    for (auto [id, name] : {std::pair{2, "b"}, {1, "a"}, {3, "c"}})
        ds.appendRecord({platform::db::Variant(id), platform::db::Variant(name)});

    EXPECT_FALSE(ToggleSortIndex(ds, "Missing"));
    EXPECT_FALSE(ToggleSortIndex(ds, "Pic"));
    ASSERT_TRUE(ToggleSortIndex(ds, "Name"));
    ds.first();
    EXPECT_EQ(ds["Name"].asString(), "a");
    ASSERT_TRUE(ToggleSortIndex(ds, "name"));
    ds.first();
    EXPECT_EQ(ds["Name"].asString(), "c");

    EXPECT_TRUE(SetUniqueIndex(ds, "Id"));
    ds.first();
    EXPECT_EQ(ds["Id"].asInteger(), 1);
    EXPECT_FALSE(SetUniqueIndex(ds, "Nope"));
    ds.append();
    ds["Id"].setAsInteger(2);
    EXPECT_ANY_THROW(ds.post());
}

TEST(TextUtils, ColumnCatalogFromCheckBoxes)
{
    SessionHarness ar("127.0.0.1", arabicFor127);
    TColumnCatalog cat;
    std::string title1, title2;
    int index1 = -1, index2 = 7, untouched = -1;
    std::string missingTitle;
    ar.run([&] {
        auto* form = platform::web::Session::current().findForm("TestForm");
        auto* a = new platform::web::CheckBox(form, "chkName", {"الاسم", "Name"});
        a->setHint({"t|Doc_name|x", "t|Doc_name|x"});
        auto* b = new platform::web::CheckBox(form, "chkDate", {"التاريخ", "Date"});
        b->setHint({"t|Status_date", "t|Status_date"});
        BuildColumnCatalog(*form, cat);
        LookupColumnTitle(cat, "doc_NAME", index1, title1);
        LookupColumnTitle(cat, "Status_date", index2, title2);
        LookupColumnTitle(cat, "Other", untouched, missingTitle);
    });
    EXPECT_EQ(cat.FieldNames, (std::vector<std::string>{"Doc_name", "Status_date"}));
    EXPECT_EQ(cat.Positions, (std::vector<std::string>{"0", "7"}));
    EXPECT_EQ(cat.TitlesE, (std::vector<std::string>{"Name", "Date"}));
    EXPECT_EQ(title1, "الاسم");
    EXPECT_EQ(index1, 0);
    EXPECT_EQ(title2, "التاريخ");
    EXPECT_EQ(missingTitle, "Other");
    EXPECT_EQ(untouched, -1);
}

TEST(TextUtils, SmallTimeHelpers)
{
    const TDateTime t = 0.5 + 1.0 / 24 / 60 * 5 + 1.0 / 86400 * 7; // 12:05:07
    EXPECT_EQ(TimeToIntHMS(t), 120507);
    EXPECT_DOUBLE_EQ(IncDays(2, 10.25), 12.25);
    EXPECT_EQ(DayOfDate(2.0), 1); // 1 January 1900
}
