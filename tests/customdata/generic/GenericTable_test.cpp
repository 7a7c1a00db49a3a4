// The data-entry form's table layer: where each field's editor goes, and on both engines the
// reads and writes of an object table's rows: required and unique fields, a new row's
// defaults, search criteria typed by column (hostile values stay values), and the bulk update
// that changes all rows or none.
#include "GenericTableFixture.h"

#include "customdata/generic/GenericTable.h"

#include <ctime>

using namespace customdatatest;
using generic::Criterion;
using generic::GenField;


using namespace generictest;

TEST(GenericLayout, ThreeColumnsPicturesAndRightToLeft)
{
    const std::vector<GenField> f = {{"A", TO::ctText},  {"B", TO::ctNumber},
                                     {"Pic", TO::ctImage, false, false, true},
                                     {"D", TO::ctAutoInc}, {"E", TO::ctDate}, {"F", TO::ctText},
                                     {"G", TO::ctText}};
    struct Want {
        int column, row, top, label, editor;
    };
    // Left to right: dealt first, second, third; the picture holds six rows of its column; a
    // field without an editor (D) still takes its place.
    const std::vector<Want> ltr = {{0, 0, 5, 5, 130},    {1, 0, 5, 370, 500},
                                   {2, 0, 5, 695, 820},  {0, 1, 30, 5, 130},
                                   {1, 1, 30, 370, 500}, {2, 6, 180, 695, 820},
                                   {0, 2, 60, 5, 130}};
    auto p = generic::Layout(f, {}, false, 1000);
    ASSERT_EQ(p.size(), ltr.size());
    for (std::size_t i = 0; i < p.size(); ++i) {
        SCOPED_TRACE(f[i].name);
        EXPECT_EQ(p[i].column, ltr[i].column);
        EXPECT_EQ(p[i].row, ltr[i].row);
        EXPECT_EQ(p[i].top, ltr[i].top);
        EXPECT_EQ(p[i].labelLeft, ltr[i].label);
        EXPECT_EQ(p[i].editorLeft, ltr[i].editor);
    }
    // Right to left: measured from the box's width.
    p = generic::Layout(f, {}, true, 1000);
    EXPECT_EQ(p[0].labelLeft, 860);
    EXPECT_EQ(p[0].editorLeft, 730);
    EXPECT_EQ(p[1].labelLeft, 515);
    EXPECT_EQ(p[1].editorLeft, 380);
    EXPECT_EQ(p[2].labelLeft, 255);
    EXPECT_EQ(p[2].editorLeft, 130);

    // Shown columns: only the named fields, dealt among themselves; a list naming nothing
    // that exists shows nothing.
    p = generic::Layout(f, generic::ShownColumns("G|B"), false, 1000);
    ASSERT_EQ(p.size(), 2u);
    EXPECT_EQ(f[static_cast<std::size_t>(p[0].field)].name, "B");
    EXPECT_EQ(p[1].column, 1);
    EXPECT_TRUE(generic::Layout(f, generic::ShownColumns("Nothing"), false, 1000).empty());
    for (const char* all : {"*", "-1", "", "  "})
        EXPECT_TRUE(generic::ShownColumns(all).empty()) << all;
    EXPECT_EQ(generic::ShownColumns("a,b| c"), (std::vector<std::string>{"a", "b", "c"}));
}

TEST(GenericLayout, TextDirectionByFieldName)
{
    struct Case {
        const char* name;
        bool arabicSession, rtl;
    } cases[] = {{"A_Name", false, true}, {"a_name", false, true}, {"E_Name", true, false},
                 {"e_x", true, false},    {"Name", true, true},    {"Name", false, false},
                 {"AB", false, false},    {"A", true, true}};
    for (const Case& c : cases)
        EXPECT_EQ(generic::FieldRightToLeft(c.name, c.arabicSession), c.rtl)
            << c.name << " " << c.arabicSession;
}

class GenericTableTest : public CustomDataTest {
protected:
    std::unique_ptr<generic::GenericTable> open(const std::string& table)
    {
        h.run([] {});
        auto fields = generic::LoadFields(*dbc, table, "");
        return std::make_unique<generic::GenericTable>(*dbc, table, fields);
    }
    std::vector<std::string> codes(generic::GenericTable& t, const std::vector<Criterion>& c)
    {
        std::string where;
        platform::db::Params p;
        t.Where(c, where, p);
        std::string sql = "SELECT " + t.quoted("Code") + " FROM " + t.quotedTable();
        if (!where.empty())
            sql += " WHERE " + where;
        sql += " ORDER BY 1";
        auto r = dbc->query(sql, p);
        std::vector<std::string> out;
        for (std::size_t i = 0; i < r.rowCount(); ++i)
            out.push_back(r.value(i, 0).toString());
        return out;
    }
    void fill(generic::GenericTable& t)
    {
        const char* rows[][4] = {{"pen", "5", "2026-01-10", "08:30"},
                                 {"ink", "12", "2026-03-01", "17:00"},
                                 {"x' OR '1'='1", "120", "2025-12-31", "00:00"}};
        for (auto& r : rows) {
            generic::Values v;
            v["Code"] = t.Typed(*t.field("Code"), r[0]);
            v["Qty"] = t.Typed(*t.field("Qty"), r[1]);
            v["Born"] = t.Typed(*t.field("Born"), r[2]);
            v["At"] = t.Typed(*t.field("At"), r[3]);
            t.Save(v, {});
        }
    }
};

TEST_P(GenericTableTest, NewRowsRequiredAndRepeatedValues)
{
    CreateTable(h, "Cards", Cards());
    auto t = open("Cards");
    EXPECT_TRUE(TO::CompareText(t->keyName(), "AutoNo")) << t->keyName();
    ASSERT_NE(t->field("Code"), nullptr);
    EXPECT_TRUE(t->field("Code")->required);
    EXPECT_TRUE(t->field("Code")->unique);

    // Defaults before anything is typed: user, today, midnight, the next number.
    generic::Values d = t->NewRowDefaults(2);
    EXPECT_EQ(d["User_Id"].toInt(), 2);
    EXPECT_EQ(d["AutoNo"].toInt(), 1);
    char today[16];
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    std::strftime(today, sizeof today, "%Y-%m-%d", &tm);
    EXPECT_EQ(d["Born"].toString(), today);
    EXPECT_EQ(d["At"].toString(), "00:00:00");

    // A required field holding only blanks is refused, naming the field.
    d["Code"] = platform::db::Variant("   ");
    try {
        t->Save(d, {});
        ADD_FAILURE() << "saved without Code";
    } catch (const platform::UserError& e) {
        EXPECT_EQ(e.english(), "Field must have value  :Code");
    }
    EXPECT_EQ(count("Cards"), 0);

    d["Code"] = platform::db::Variant("A1");
    d["Qty"] = t->Typed(*t->field("Qty"), "7");
    const auto key = t->Save(d, {});
    EXPECT_EQ(key.toInt(), 1);
    generic::Values row = t->Read(key);
    EXPECT_EQ(row["Qty"].toInt(), 7);
    EXPECT_EQ(row["Born"].toString().substr(0, 10), today); // a typed date, not a number
    EXPECT_EQ(t->NewRowDefaults(2)["AutoNo"].toInt(), 2);

    // The same code again: refused, nothing added; the row itself may keep its code.
    generic::Values again = t->NewRowDefaults(2);
    again["Code"] = platform::db::Variant("A1");
    try {
        t->Save(again, {});
        ADD_FAILURE() << "saved a repeated code";
    } catch (const platform::UserError& e) {
        EXPECT_EQ(e.english(), "Main Key value is repeated");
    }
    EXPECT_EQ(count("Cards"), 1);
    row["Qty"] = platform::db::Variant(9);
    t->Save(row, key);
    EXPECT_EQ(t->Read(key)["Qty"].toInt(), 9);
    t->Delete(key);
    EXPECT_EQ(count("Cards"), 0);
}

TEST_P(GenericTableTest, SearchBindsTypedValues)
{
    CreateTable(h, "Cards", Cards());
    auto t = open("Cards");
    fill(*t);
    using V = std::vector<std::string>;
    struct Case {
        Criterion c;
        V found;
    } cases[] = {
        {{"Code", "Like", "n"}, {"ink", "pen"}},
        {{"Code", "Like", "p*n"}, {"pen"}},
        {{"Code", "=", "x' OR '1'='1"}, {"x' OR '1'='1"}}, // a value, never SQL
        {{"Code", "Like", "' OR 1=1 --"}, {}},
        {{"Qty", "=", "12"}, {"ink"}}, // a number compared as a number (PostgreSQL too)
        {{"Qty", ">", "9"}, {"ink", "x' OR '1'='1"}},
        {{"Qty", "<>", "5"}, {"ink", "x' OR '1'='1"}},
        {{"Born", ">=", "2026-01-01"}, {"ink", "pen"}},
        {{"Born", "<", "01/03/2026"}, {"pen", "x' OR '1'='1"}},
        {{"At", ">", "12:00"}, {"ink"}},
    };
    for (const Case& k : cases)
        EXPECT_EQ(codes(*t, {k.c}), k.found) << k.c.field << " " << k.c.op << " " << k.c.value;
    // Criteria are joined with and.
    EXPECT_EQ(codes(*t, {{"Code", "Like", "n"}, {"Qty", "<", "10"}}), V{"pen"});

    // Refusals: a wrong operator for the type, a value not of the type, an unknown field, an
    // unknown operator.
    struct Bad {
        Criterion c;
        std::string message;
    } bad[] = {
        {{"Qty", "Like", "12"}, "Please serlect correct operator."},
        {{"Born", "Like", "2026"}, "Please serlect correct operator."},
        {{"Code", "= 1 OR 1=1 --", "x"}, "Please serlect correct operator."},
        {{"Qty", "=", "12; DROP TABLE Cards"}, "'12; DROP TABLE Cards' is not a number for the field Qty"},
        {{"Born", "=", "2026-02-30"}, "'2026-02-30' is not a date (yyyy-mm-dd) for the field Born"},
        {{"At", "=", "25:00"}, "'25:00' is not a time (hh:mm) for the field At"},
        {{"Done", ">", "True"}, "Please serlect correct operator."},
        {{"Code\" = '' OR \"1", "=", "x"}, "The field Code\" = '' OR \"1 is not in the table"},
    };
    for (const Bad& b : bad) {
        try {
            codes(*t, {b.c});
            ADD_FAILURE() << "accepted " << b.c.field << " " << b.c.op << " " << b.c.value;
        } catch (const platform::UserError& e) {
            EXPECT_EQ(e.english(), b.message);
        }
    }
    EXPECT_EQ(count("Cards"), 3);
}

TEST_P(GenericTableTest, BulkUpdateIsAllOrNothing)
{
    CreateTable(h, "Cards", Cards());
    auto t = open("Cards");
    fill(*t);
    const std::vector<platform::db::Variant> keys = {1, 2, 3};
    // The same code in three rows of a unique field: the second row fails, and the first one
    // is not left changed.
    try {
        t->BulkUpdate("Code", "same", keys);
        ADD_FAILURE() << "a repeated unique value was written";
    } catch (const platform::UserError& e) {
        EXPECT_EQ(e.english(), "No row was changed: row 2 (2): Main Key value is repeated");
    }
    EXPECT_EQ(t->Read(1)["Code"].toString(), "pen");
    EXPECT_EQ(count("Cards", t->quoted("Code") + " = 'same'"), 0);

    // A value not of the field's type changes nothing either; a good one changes every row.
    EXPECT_THROW(t->BulkUpdate("Qty", "many", keys), platform::UserError);
    t->BulkUpdate("Qty", "4", {1, 3});
    EXPECT_EQ(t->Read(1)["Qty"].toInt(), 4);
    EXPECT_EQ(t->Read(2)["Qty"].toInt(), 12);
    EXPECT_EQ(t->Read(3)["Qty"].toInt(), 4);
    // A required field is not emptied.
    EXPECT_THROW(t->BulkUpdate("Code", " ", keys), platform::UserError);
}

TEST_P(GenericTableTest, TableWithoutNumberUsesTheRowId)
{
    CreateTable(h, "Notes", {{"Code", TO::ctText}, {"Qty", TO::ctNumber}});
    auto t = open("Notes");
    generic::Values v;
    v["Code"] = platform::db::Variant("a");
    t->Save(v, {});
    v["Code"] = platform::db::Variant("b");
    t->Save(v, {});
    auto r = dbc->query("SELECT " + t->gridColumns() + " FROM " + t->gridFrom() +
                        " ORDER BY " + t->keyName());
    ASSERT_EQ(r.rowCount(), 2u);
    const platform::db::Variant second = r.value(1, 0);
    t->BulkUpdate("Qty", "3", {second});
    EXPECT_EQ(count("Notes", t->quoted("Qty") + " = 3"), 1);
    // A key that no longer names a row (deleted, or moved by an update on PostgreSQL) is
    // refused, never reported as done.
    const auto now = dbc->query("SELECT " + t->keyName() + " FROM " + t->gridFrom() + " WHERE " +
                                t->quoted("Qty") + " = 3");
    ASSERT_EQ(now.rowCount(), 1u);
    t->Delete(now.value(0, 0));
    EXPECT_EQ(count("Notes"), 1);
    EXPECT_THROW(t->Delete(now.value(0, 0)), platform::UserError);
    EXPECT_THROW(t->BulkUpdate("Qty", "4", {now.value(0, 0)}), platform::UserError);
}

QM_DB_TEST_SUITE(GenericTableTest);
