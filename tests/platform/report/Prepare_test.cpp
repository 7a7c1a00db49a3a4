// Preparing reports: data bands, groups, page breaks, variables, aggregates, errors.
#include "ReportTestSupport.h"
#include "platform/report/MemoryRowSource.h"
#include "platform/report/Report.h"

#include <gtest/gtest.h>

using namespace platform::report;
using reporttest::dataFile;
using reporttest::printedTexts;

namespace {

// Three folders of 45 documents each; Days is (row % 7) + 1.
std::unique_ptr<MemoryRowSource> folderRows(int perFolder = 45)
{
    auto rows = std::make_unique<MemoryRowSource>(
        "frxDBDataset1",
        std::vector<std::string>{"Folder_id", "Caption", "Doc_name", "Doc_size", "Days"});
    int n = 0;
    for (int f = 1; f <= 3; ++f)
        for (int d = 0; d < perFolder; ++d, ++n)
            rows->addRow({Value::ofNumber(f),
                          Value::ofText("Folder " + std::string(1, 'A' + f - 1)),
                          Value::ofText("Doc-" + std::to_string(n)), Value::ofText("12 KB"),
                          Value::ofNumber(n % 7 + 1)});
    return rows;
}

TEST(ReportPrepare, MasterDataOverThreePagesWithGroupSums)
{
    Report r;
    ASSERT_TRUE(r.loadFromFile(dataFile("DocList.fr3")));
    r.addDataset(folderRows());
    ASSERT_TRUE(r.prepare()) << r.lastError();
    const auto& pages = r.preparedPages();
    ASSERT_EQ(pages.size(), 3u);

    EXPECT_EQ(printedTexts(r, "Title"), std::vector<std::string>{"Documents by folder"});
    EXPECT_EQ(printedTexts(r, "HName").size(), 3u); // page header on every page
    EXPECT_EQ(printedTexts(r, "PageNo"),
              (std::vector<std::string>{"Page 1 of 3", "Page 2 of 3", "Page 3 of 3"}));

    std::vector<std::string> sums, totals;
    int grand = 0;
    for (int f = 0; f < 3; ++f) {
        int sum = 0;
        for (int d = 0; d < 45; ++d)
            sum += (f * 45 + d) % 7 + 1;
        grand += sum;
        sums.push_back(std::to_string(sum));
        // The footer shows its own group's caption, not the next group's.
        totals.push_back("Total of Folder " + std::string(1, 'A' + f) + " (45 documents):");
    }
    EXPECT_EQ(printedTexts(r, "FolderDays"), sums);
    EXPECT_EQ(printedTexts(r, "FolderTotal"), totals);
    EXPECT_EQ(printedTexts(r, "GrandTotal"),
              std::vector<std::string>{"Grand total days: " + std::to_string(grand) + ".00"});
    auto names = printedTexts(r, "DocName");
    ASSERT_EQ(names.size(), 135u);
    EXPECT_EQ(names.front(), "1. Doc-0");
    EXPECT_EQ(names.back(), "135. Doc-134");
    EXPECT_EQ(printedTexts(r, "Folder").size(), 3u);

    // Nothing runs into the bottom margin; the page footer sits right above it.
    const double bottom = (297 - 10) * kPxPerMm;
    for (const auto& page : pages)
        for (const auto& obj : page.objects) {
            EXPECT_LE(obj->top() + obj->height(), bottom + 1e-6) << obj->name();
            if (obj->name() == "PageNo") {
                EXPECT_NEAR(obj->top(), bottom - 20 + 2, 1e-6);
            }
        }
}

TEST(ReportPrepare, EmptyDatasetPrintsTitleAndSummaryOnly)
{
    Report r;
    ASSERT_TRUE(r.loadFromFile(dataFile("DocList.fr3")));
    r.addDataset(folderRows(0));
    ASSERT_TRUE(r.prepare()) << r.lastError();
    EXPECT_EQ(r.preparedPages().size(), 1u);
    EXPECT_TRUE(printedTexts(r, "DocName").empty());
    EXPECT_TRUE(printedTexts(r, "FolderDays").empty());
    EXPECT_EQ(printedTexts(r, "GrandTotal"), std::vector<std::string>{"Grand total days: 0.00"});
}

TEST(ReportPrepare, PreparingTwiceGivesTheSameResult)
{
    Report r;
    ASSERT_TRUE(r.loadFromFile(dataFile("DocList.fr3")));
    r.addDataset(folderRows(5));
    ASSERT_TRUE(r.prepare());
    auto first = printedTexts(r, "FolderDays");
    ASSERT_TRUE(r.prepare());
    EXPECT_EQ(printedTexts(r, "FolderDays"), first);
}

TEST(ReportPrepare, VariablesAreExpressionsEvaluatedAtPrepare)
{
    Report r;
    ASSERT_TRUE(r.loadFromFile(dataFile("DocList.fr3")));
    r.addDataset(folderRows(1));
    struct Case {
        std::string expression, printed;
    };
    const Case cases[] = {
        {"'ACME'", "ACME"},
        {"'O'Brien & Sons'", "O'Brien & Sons"}, // callers do not escape inner quotes
        {"'It''s'", "It's"},
        {"''", ""},
        {"'شركة الأرشيف'", "شركة الأرشيف"},
        {"1 + 2", "3"},
        {"'Page ' + 1", "Page 1"},
        {"RepTitle + '!'", "Documents by folder!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expression);
        r.setVariable("FirmName", c.expression);
        ASSERT_TRUE(r.prepare()) << r.lastError();
        EXPECT_EQ(printedTexts(r, "Firm"), std::vector<std::string>{c.printed});
    }
}

TEST(ReportPrepare, TemplateFaultsFailWithTheObjectNamed)
{
    struct Case {
        const char* what;
        std::function<void(Report&)> spoil;
        const char* message;
    };
    const Case cases[] = {
        {"dataset not attached", [](Report& r) { r.clearDatasets(); },
         "\"frxDBDataset1\" is not attached"},
        {"unknown field",
         [](Report& r) {
             r.findObject("DocName")->as<MemoView>()->setText("[frxDBDataset1.Nope]");
         },
         "DocName: dataset \"frxDBDataset1\" has no field \"Nope\""},
        {"unknown variable",
         [](Report& r) { r.findObject("Firm")->as<MemoView>()->setText("[Missing]"); },
         "unknown variable Missing"},
        {"syntax", [](Report& r) { r.findObject("Firm")->as<MemoView>()->setText("[1 +]"); },
         "Firm: expression"},
        {"bad variable", [](Report& r) { r.setVariable("FirmName", "(1"); }, "variable FirmName"},
        {"self reference", [](Report& r) { r.setVariable("FirmName", "FirmName"); },
         "refers to itself"},
        {"unsafe format",
         [](Report& r) { r.findObject("GrandTotal")->as<MemoView>()->setFormat("%s%n"); },
         "GrandTotal: format"},
        {"division by zero",
         [](Report& r) { r.findObject("DocDays")->as<MemoView>()->setText("[1 / 0]"); },
         "division by zero"},
        {"nested too deeply",
         [](Report& r) {
             r.findObject("Firm")->as<MemoView>()->setText("[" + std::string(100000, '(') + "1]");
         },
         "nested too deeply"},
        {"aggregate over unknown band",
         [](Report& r) { r.findObject("GrandTotal")->as<MemoView>()->setText("[COUNT(Nope)]"); },
         "no master data band named Nope"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Report r;
        ASSERT_TRUE(r.loadFromFile(dataFile("DocList.fr3")));
        r.addDataset(folderRows(1));
        c.spoil(r);
        EXPECT_FALSE(r.prepare());
        EXPECT_NE(r.lastError().find(c.message), std::string::npos) << r.lastError();
        EXPECT_TRUE(r.preparedPages().empty());
    }
}

TEST(ReportPrepare, ExpressionsInMemoTexts)
{
    auto rows = std::make_unique<MemoryRowSource>(
        "db", std::vector<std::string>{"Name", "Qty", "Price", "Note"});
    rows->addRow({Value::ofText("Pen"), Value::ofNumber(3), Value::ofNumber(2.5), Value()});
    Report r;
    ASSERT_TRUE(r.loadFromString(R"(<report><page><masterData name="D" dataset="db" height="20">
        <memo name="M" width="300" height="20"/></masterData></page></report>)"));
    r.addDataset(std::move(rows));
    r.setVariable("Cur", "'EUR'");
    struct Case {
        std::string text, printed;
    };
    const Case cases[] = {
        {"[db.\"Name\"] x[db.Qty]", "Pen x3"},
        {"[db.Qty * db.Price] [Cur]", "7.5 EUR"},
        {"[db.qty + 1]", "4"},          // field names ignore case
        {"[db.Name + db.Qty]", "Pen3"}, // text + number joins
        {"[IIF(db.Qty > 2, 'many', 'few')]", "many"},
        {"[IIF(db.Note = '', 'none', db.Note)]", "none"},
        {"[db.Qty >= 3 and not (db.Name <> 'Pen')]", "1"},
        {"[-db.Price]", "-2.5"},
        {"a [b", "a [b"}, // an unclosed bracket is text
        {"[ 'x]' ]", "x]"},
        {"[Line#]/[Page#]/[TotalPages#]", "1/1/1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        r.findObject("M")->as<MemoView>()->setText(c.text);
        ASSERT_TRUE(r.prepare()) << r.lastError();
        EXPECT_EQ(printedTexts(r, "M"), std::vector<std::string>{c.printed});
    }
}

TEST(ReportPrepare, HostFunctionsFormatValuesAndTheirFaultsFailThePrepare)
{
    auto rows = std::make_unique<MemoryRowSource>("db", std::vector<std::string>{"D"});
    rows->addRow({Value::ofNumber(20240105)});
    rows->addRow({Value::ofNumber(0)});
    Report r;
    ASSERT_TRUE(r.loadFromString(R"(<report><page><masterData name="D" dataset="db" height="20">
        <memo name="M" width="300" height="20"/></masterData>
        <summary height="20"><memo name="S" width="300" height="20">[SUM(Twice(db.D))]</memo></summary>
        </page></report>)"));
    r.addDataset(std::move(rows));
    // Called for every row with the evaluated arguments; names ignore case.
    std::vector<std::size_t> arity;
    r.setFunction("Stamp", [&](const std::vector<Value>& a) {
        arity.push_back(a.size());
        return Value::ofText(a.empty() ? "-" : "<" + a[0].toText() + ">");
    });
    r.setFunction("twice", [](const std::vector<Value>& a) {
        return Value::ofNumber(a.at(0).toNumber() * 2);
    });
    r.findObject("M")->as<MemoView>()->setText("[STAMP(db.D)] [stamp()] [Twice(1) + 1]");
    ASSERT_TRUE(r.prepare()) << r.lastError();
    EXPECT_EQ(printedTexts(r, "M"), (std::vector<std::string>{"<20240105> - 3", "<0> - 3"}));
    EXPECT_EQ(printedTexts(r, "S"), std::vector<std::string>{"40480210"}); // inside an aggregate
    EXPECT_EQ(arity, (std::vector<std::size_t>{1, 0, 1, 0}));

    r.setFunction("Stamp", [](const std::vector<Value>&) -> Value {
        throw std::runtime_error("no stamp today");
    });
    EXPECT_FALSE(r.prepare());
    EXPECT_NE(r.lastError().find("no stamp today"), std::string::npos) << r.lastError();

    r.findObject("M")->as<MemoView>()->setText("[Nobody(db.D)]");
    EXPECT_FALSE(r.prepare());
    EXPECT_NE(r.lastError().find("unknown function NOBODY"), std::string::npos) << r.lastError();

    for (const char* reserved : {"IIF", "sum", "Count", ""})
        EXPECT_THROW(r.setFunction(reserved, [](const std::vector<Value>&) { return Value(); }),
                     std::invalid_argument)
            << reserved;
}

TEST(ReportPrepare, NestedGroupsCloseInnermostFirst)
{
    auto rows = std::make_unique<MemoryRowSource>("db", std::vector<std::string>{"A", "B", "V"});
    for (auto [a, b, v] : {std::tuple{"x", "1", 1}, {"x", "1", 2}, {"x", "2", 4}, {"y", "2", 8}})
        rows->addRow({Value::ofText(a), Value::ofText(b), Value::ofNumber(v)});
    Report r;
    ASSERT_TRUE(r.loadFromString(R"(<report><page>
        <groupHeader height="10" condition="db.A"><memo name="GA" width="99" height="9">A=[db.A]</memo></groupHeader>
        <groupHeader height="10" condition="db.B"><memo name="GB" width="99" height="9">B=[db.B]</memo></groupHeader>
        <masterData name="D" height="10" dataset="db"/>
        <groupFooter height="10"><memo name="FB" width="99" height="9">[db.A][db.B]:[SUM(db.V)]</memo></groupFooter>
        <groupFooter height="10"><memo name="FA" width="99" height="9">[db.A]:[SUM(db.V)]/[COUNT(D)]</memo></groupFooter>
        <summary height="10"><memo name="S" width="99" height="9">[SUM(db.V)] [MIN(db.V)] [MAX(db.V)] [AVG(db.V)]</memo></summary>
        </page></report>)"))
        << r.lastError();
    r.addDataset(std::move(rows));
    ASSERT_TRUE(r.prepare()) << r.lastError();
    std::vector<std::string> order;
    for (const auto& obj : r.preparedPages()[0].objects)
        order.push_back(obj->as<MemoView>()->text());
    EXPECT_EQ(order, (std::vector<std::string>{"A=x", "B=1", "x1:3", "B=2", "x2:4", "x:7/3", "A=y",
                                               "B=2", "y2:8", "y:8/1", "15 1 8 3.75"}));
}

TEST(ReportPrepare, HeaderRepeatsOnEveryPageWhenAsked)
{
    auto rows = std::make_unique<MemoryRowSource>("db", std::vector<std::string>{"N"});
    for (int i = 0; i < 30; ++i)
        rows->addRow({Value::ofNumber(i)});
    Report r;
    ASSERT_TRUE(r.loadFromString(R"(<report><page width="100" height="60" margins="5 5 5 5">
        <header height="20" reprintOnNewPage="true"><memo name="H" width="99" height="19">Head</memo></header>
        <masterData height="20" dataset="db"><memo name="N" width="99" height="19">[db.N]</memo></masterData>
        </page></report>)"));
    r.addDataset(std::move(rows));
    ASSERT_TRUE(r.prepare()) << r.lastError();
    // 50 mm of body is 188.98 px: the header and 8 rows per page.
    ASSERT_EQ(r.preparedPages().size(), 4u);
    EXPECT_EQ(printedTexts(r, "H").size(), 4u);
    EXPECT_EQ(printedTexts(r, "N").size(), 30u);
}

TEST(ReportPrepare, GroupFooterOnANewPageTakesItsGroupHeaderAlong)
{
    auto rows = std::make_unique<MemoryRowSource>("db", std::vector<std::string>{"G", "N"});
    for (int i = 0; i < 8; ++i)
        rows->addRow({Value::ofText("x"), Value::ofNumber(i)});
    Report r;
    ASSERT_TRUE(r.loadFromString(R"(<report><page width="100" height="60" margins="5 5 5 5">
        <groupHeader height="20" condition="db.G" reprintOnNewPage="true"><memo name="H" width="99" height="19">G=[db.G]</memo></groupHeader>
        <masterData height="20" dataset="db"><memo name="N" width="99" height="19">[db.N]</memo></masterData>
        <groupFooter height="20"><memo name="F" width="99" height="19">[COUNT()]</memo></groupFooter>
        </page></report>)"));
    r.addDataset(std::move(rows));
    ASSERT_TRUE(r.prepare()) << r.lastError();
    // The header and 8 rows fill the 189 px of the first page; the footer does not fit.
    ASSERT_EQ(r.preparedPages().size(), 2u);
    EXPECT_EQ(r.preparedPages()[0].objects.size(), 9u);
    std::vector<std::string> second;
    for (const auto& obj : r.preparedPages()[1].objects)
        second.push_back(obj->as<MemoView>()->text());
    EXPECT_EQ(second, (std::vector<std::string>{"G=x", "8"}));
}

TEST(ReportPrepare, GroupStartingANewPagePutsEachGroupOnItsOwnPage)
{
    auto rows = std::make_unique<MemoryRowSource>("db", std::vector<std::string>{"G"});
    for (const char* g : {"a", "a", "b", "c", "c"})
        rows->addRow({Value::ofText(g)});
    Report r;
    ASSERT_TRUE(r.loadFromString(R"(<report><page>
        <reportTitle height="30"><memo name="T" width="99" height="19">Title</memo></reportTitle>
        <groupHeader height="20" condition="db.G" startNewPage="true"><memo name="H" width="99" height="19">[db.G]</memo></groupHeader>
        <masterData height="20" dataset="db"/>
        </page></report>)"));
    r.addDataset(std::move(rows));
    ASSERT_TRUE(r.prepare()) << r.lastError();
    ASSERT_EQ(r.preparedPages().size(), 3u); // the first group stays under the title
    EXPECT_EQ(r.preparedPages()[0].objects.size(), 2u);
    EXPECT_EQ(printedTexts(r, "H"), (std::vector<std::string>{"a", "b", "c"}));
}

TEST(ReportPrepare, BandTallerThanThePageDoesNotLoop)
{
    Report r;
    ASSERT_TRUE(r.loadFromString(R"(<report><page width="50" height="25" margins="1 1 1 1">
        <masterData height="500" rowCount="3"><memo name="M" width="20" height="20">[Line#]</memo></masterData>
        </page></report>)"));
    ASSERT_TRUE(r.prepare()) << r.lastError();
    EXPECT_EQ(r.preparedPages().size(), 3u);
}

TEST(ReportPrepare, ChartSumsValuesByCategoryInFirstSeenOrder)
{
    auto rows = std::make_unique<MemoryRowSource>(
        "db", std::vector<std::string>{"Completed_User_ID", "Completed_UserName", "Assumed_Days",
                                       "Actual_Days", "EarlyDays"});
    for (auto [name, actual] : {std::pair{"Sara", 4}, {"Omar", 7}, {"Sara", 3}, {"Ali", 1}})
        rows->addRow({Value::ofNumber(1), Value::ofText(name), Value::ofNumber(5),
                      Value::ofNumber(actual), Value::ofNumber(5 - actual)});
    Report r;
    ASSERT_TRUE(r.loadFromFile(dataFile("Rep_User_Performance.fr3")));
    r.addDataset(std::move(rows));
    ASSERT_TRUE(r.prepare()) << r.lastError();
    const ChartView* chart = nullptr;
    for (const auto& obj : r.preparedPages().back().objects)
        if (!chart)
            chart = obj->as<ChartView>();
    ASSERT_TRUE(chart);
    EXPECT_EQ(chart->series(), (ChartView::Series{{"Sara", 7}, {"Omar", 7}, {"Ali", 1}}));
    EXPECT_EQ(printedTexts(r, "User").size(), 4u); // the chart did not eat the rows
    EXPECT_EQ(printedTexts(r, "TotalActual"), std::vector<std::string>{"15"});
}

TEST(ReportPrepare, BeforePrintHookFillsPicturesAndQrCodes)
{
    MemoryRowSource row("frxDBDataset1", {"Code", "Name", "Empty"});
    row.addRow({Value::ofText("A1"), Value::ofText("Smith"), Value::ofText("")});
    row.first();
    Report r;
    ASSERT_TRUE(r.loadFromString(R"(<report><page><summary height="100">
        <qrcode name="Q" description="Code|Name" hint="-"/>
        <qrcode name="Q2" description="Code|Empty|Name" hint="/"/>
        <qrcode name="Q3" text="kept"/>
        </summary></page></report>)"));
    std::vector<std::string> seen;
    r.onBeforePrint = [&](ReportComponent& c) {
        seen.push_back(c.name());
        if (auto* q = c.as<QrCodeView>())
            q->fillFromFields(row);
    };
    ASSERT_TRUE(r.prepare()) << r.lastError();
    std::vector<std::string> texts;
    for (const auto& obj : r.preparedPages()[0].objects)
        texts.push_back(obj->as<QrCodeView>()->text());
    // "QR code", the description of a new object, names no field: the text stays.
    EXPECT_EQ(texts, (std::vector<std::string>{"A1-Smith", "A1/Smith", "kept"}));
    EXPECT_EQ(seen, (std::vector<std::string>{"", "Q", "Q2", "Q3"}));
}

TEST(ReportPrepare, QrObjectTakesTheSymbolSize)
{
    Report r;
    ASSERT_TRUE(r.loadFromString(R"(<report><page><summary height="300">
        <qrcode name="Short" width="10" height="10" text="A"/>
        <qrcode name="Long" text="[Long]"/>
        <qrcode name="Empty" width="33" height="44" text=""/>
        <qrcode name="Bound" dataset="db" field="Code"/>
        </summary></page></report>)"));
    r.setVariable("Long", "'" + std::string(200, 'x') + "'");
    MemoryRowSource rows("db", {"Code"});
    rows.addRow({Value::ofText("FROM-THE-ROW")});
    r.addDataset(rows);
    ASSERT_TRUE(r.prepare()) << r.lastError();
    const auto& objs = r.preparedPages()[0].objects;
    EXPECT_DOUBLE_EQ(objs[0]->width(), (21 + 8) * 3); // version 1 symbol, margin 4, pixel 3
    EXPECT_GT(objs[1]->width(), objs[0]->width());
    EXPECT_DOUBLE_EQ(objs[1]->width(), objs[1]->height());
    EXPECT_DOUBLE_EQ(objs[2]->width(), 33);
    EXPECT_DOUBLE_EQ(objs[2]->height(), 44);
    EXPECT_EQ(objs[3]->as<QrCodeView>()->text(), "FROM-THE-ROW");
}

} // namespace
