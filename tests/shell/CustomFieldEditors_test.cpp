// Custom-field editors on both engines: editors built for every field type and filled from the
// class-data text (Gregorian and Hijri dates), read back into it, saved for a department and an
// employee through the store service and shown again; refusals of values a field cannot take;
// the pivot columns of custom fields.
#include "common/CommonFixture.h"

#include "common/CustomFieldEditors.h"
#include "library/IntDates.h"
#include "library/Tx11AdoConnection.h"
#include "platform/web/CheckBox.h"
#include "platform/web/ComboBox.h"
#include "platform/web/DatePicker.h"
#include "platform/web/Edit.h"
#include "platform/web/Label.h"
#include "platform/web/ScrollBox.h"
#include "platform/web/TimePicker.h"
#include "schema/SchemaInstaller.h"
#include "shell/TUniMainModule.h"
#include "support/DbFixture.h"

#include <boost/json.hpp>

#include <map>

using namespace commontest;

namespace {

std::map<int, std::string> pairsOf(const std::string& text)
{
    std::map<int, std::string> m;
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::size_t bar = text.find('|', pos);
        const std::string piece =
            text.substr(pos, bar == std::string::npos ? std::string::npos : bar - pos);
        const auto semi = piece.find(';');
        m[std::stoi(piece.substr(0, semi))] = piece.substr(semi + 1);
        if (bar == std::string::npos)
            break;
        pos = bar + 1;
    }
    return m;
}

int fieldOf(const Control* c)
{
    const TClassFieldTag* f = ClassFieldOf(*c);
    return f ? f->fieldId : 0;
}

bool readOnlyEdit(const Edit* e)
{
    boost::json::object props;
    e->describe(props);
    return props.contains("readOnly") && props.at("readOnly").as_bool();
}

const std::map<int, std::string> kStored = {{1, "Red car"},    {2, "12.5"},  {3, "07/05/2019"},
                                            {4, "05/09/1440"}, {5, "09:30"}, {6, "True"},
                                            {7, "2.Blue"},     {8, "17"}};

} // namespace

class CustomFieldEditorsTest : public testenv::DbTest, public CommonHarness {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        schema::SchemaInstaller::create(conn());
        conn().execute("Insert Into Classes (Class_id, Class_name) Values (3, 'Staff')");
        conn().execute("Insert Into ValueLists (List_id, List_name) Values (1, 'Kinds')");
        conn().execute("Insert Into ValueListsD (List_id, Row_id, Row_data) Values "
                       "(1, 1, 'Red'), (1, 2, 'Blue')");
        conn().execute(
            "Insert Into CustomFields (Field_id, Field_name, Data_type, List_id) Values "
            "(1, 'Colour', 0, null), (2, 'Amount', 1, null), (3, 'Birth', 2, null), "
            "(4, 'Hijri birth', 2, null), (5, 'Start', 3, null), (6, 'Active', 4, null), "
            "(7, 'Kind', 5, 1), (8, 'Serial', 6, null), (9, 'Odd', 9, null)");
        for (int f = 1; f <= 9; ++f)
            conn().execute("Insert Into ClassFields (Field_id, Class_id, Allow_Inhirit) Values "
                           "(?, 3, 0)",
                           {f});
    }

    void startSession(bool inArabic = false)
    {
        arabic = inArabic;
        start();
        d = open();
        run(*d, [this](TestMainForm& f) {
            UniMainModule().Conn.setParams(database().params());
            UniMainModule().Conn.open();
            box = new ScrollBox(&f, "sbData");
            box->setBounds(0, 0, 400, 300);
        });
    }

    std::vector<std::string> takeDialogs()
    {
        std::vector<std::string> texts;
        while (d->hasDialog()) {
            texts.push_back(d->dialog().text);
            d->answer(1);
        }
        return texts;
    }

    template <class T> T* editor(int fieldId)
    {
        for (Control* c : panel()->children())
            if (fieldOf(c) == fieldId)
                return dynamic_cast<T*>(c);
        return nullptr;
    }

    Panel* panel() { return box; }

    void build(const std::string& values, const std::string& classId = "3")
    {
        run(*d, [&](TestMainForm& f) {
            Panel* p = box;
            BuildClassDataEditors(&f, p, values, classId);
        });
    }

    std::string collect()
    {
        std::string v;
        run(*d, [&](TestMainForm&) { CollectClassDataValues(box, v); });
        return v;
    }

    std::string joined(const std::map<int, std::string>& m)
    {
        std::string s;
        for (const auto& [k, v] : m)
            s += (s.empty() ? "" : "|") + std::to_string(k) + ";" + v;
        return s;
    }

    std::unique_ptr<HeadlessDriver> d;
    ScrollBox* box = nullptr;
};

TEST_P(CustomFieldEditorsTest, BuildsOneEditorPerFieldFilledFromTheTextAndReadsItBack)
{
    startSession();
    std::map<int, std::string> values = kStored;
    values[99] = "not of this class";
    build(joined(values));
    EXPECT_TRUE(takeDialogs().empty());

    run(*d, [&](TestMainForm&) {
        EXPECT_EQ(editor<Edit>(1)->text(), "Red car");
        EXPECT_EQ(editor<Edit>(2)->text(), "12.5");
        EXPECT_EQ(editor<DatePicker>(3)->date(), 20190507);
        // The Hijri date sits on the picker as its Gregorian day.
        EXPECT_EQ(editor<DatePicker>(4)->date(), SwitchIntDateCalendar(14400905));
        EXPECT_EQ(editor<TimePicker>(5)->time(), 930);
        EXPECT_TRUE(editor<CheckBox>(6)->checked());
        EXPECT_EQ(editor<ComboBox>(7)->items(), (std::vector<std::string>{"1.Red", "2.Blue"}));
        EXPECT_EQ(editor<ComboBox>(7)->text(), "2.Blue");
        EXPECT_EQ(editor<Edit>(8)->text(), "17");
        EXPECT_TRUE(readOnlyEdit(editor<Edit>(8)));
        // Each editor knows its field on the server; the browser is sent no trace of it.
        ASSERT_NE(ClassFieldOf(*editor<Edit>(2)), nullptr);
        EXPECT_EQ(ClassFieldOf(*editor<Edit>(2))->dataType, 1);
        EXPECT_EQ(ClassFieldOf(*editor<Edit>(2))->fieldName, "Amount");
        for (Control* c : box->children()) {
            boost::json::object props;
            c->describe(props);
            EXPECT_FALSE(props.contains("hint")) << boost::json::serialize(props);
        }

        // English layout in a 400-pixel panel: labels right, editors left of them.
        int labels = 0;
        std::vector<int> rows;
        for (Control* c : box->children()) {
            if (dynamic_cast<Label*>(c)) {
                ++labels;
                EXPECT_EQ(c->left(), 400 - 141);
                continue;
            }
            EXPECT_EQ(c->left(), 400 - 272);
            EXPECT_EQ(c->width(), 121);
            rows.push_back(dynamic_cast<CheckBox*>(c) ? c->top() - 4 : c->top());
        }
        // Type 9 gets neither label nor editor, but keeps its row empty.
        EXPECT_EQ(labels, 8);
        ASSERT_EQ(rows.size(), 8u);
        std::sort(rows.begin(), rows.end());
        int gaps = 0;
        for (int r = 0, i = 0; r < 9; ++r) {
            if (i < 8 && rows[i] == 30 * r)
                ++i;
            else
                ++gaps;
        }
        EXPECT_EQ(gaps, 1);
    });
    EXPECT_EQ(pairsOf(collect()), kStored);
}

TEST_P(CustomFieldEditorsTest, EmptyTextLeavesEditorsEmptyAndProposesTheFirstNumber)
{
    startSession(true);
    build("");
    run(*d, [&](TestMainForm&) {
        EXPECT_TRUE(box->rightToLeft());
        EXPECT_EQ(editor<Edit>(1)->text(), "");
        EXPECT_TRUE(editor<DatePicker>(3)->isEmpty());
        EXPECT_TRUE(editor<TimePicker>(5)->isEmpty());
        EXPECT_FALSE(editor<CheckBox>(6)->checked());
        EXPECT_FALSE(editor<Edit>(8)->text().empty());
        // No record holds a number yet: the proposal may be changed.
        EXPECT_FALSE(readOnlyEdit(editor<Edit>(8)));
        // Arabic layout: labels at 5, editors at 131.
        for (Control* c : box->children())
            EXPECT_EQ(c->left(), dynamic_cast<Label*>(c) ? 5 : 131);
    });
    const auto collected = pairsOf(collect());
    EXPECT_EQ(collected.size(), 2u);
    EXPECT_EQ(collected.at(6), "False");
    EXPECT_TRUE(collected.contains(8));
}

TEST_P(CustomFieldEditorsTest, CaseOfTrueAndMidnightAndClassesThatAreNoNumber)
{
    startSession();
    build("6;true|5;00:00|3;31/02/2019");
    run(*d, [&](TestMainForm&) {
        EXPECT_FALSE(editor<CheckBox>(6)->checked());
        EXPECT_TRUE(editor<DatePicker>(3)->isEmpty()); // no such day
    });
    const auto collected = pairsOf(collect());
    EXPECT_FALSE(collected.contains(5));
    EXPECT_FALSE(collected.contains(3));
    EXPECT_EQ(collected.at(6), "False");

    // A time written with AM/PM reads as the same time of day.
    run(*d, [&](TestMainForm& f) {
        Panel* p = box;
        ShowNewClassData(&f, p, 0);
        BuildClassDataEditors(&f, p, "5;5:15 PM", "3");
        EXPECT_EQ(editor<TimePicker>(5)->time(), 1715);
    });
    EXPECT_EQ(pairsOf(collect()).at(5), "17:15");

    // Only a number reaches the query text.
    run(*d, [&](TestMainForm& f) {
        Panel* p = box;
        ShowNewClassData(&f, p, 0);
        BuildClassDataEditors(&f, p, "", "3 or 1=1");
        EXPECT_TRUE(box->children().empty());
    });
    const auto boxes = takeDialogs();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find("Invalid class number"), std::string::npos);
}

TEST_P(CustomFieldEditorsTest, SavesForDepartmentAndEmployeeAndShowsThemAgain)
{
    startSession();
    run(*d, [&](TestMainForm& f) {
        Panel* p = box;
        ShowNewClassData(&f, p, 3);
        editor<Edit>(1)->setText("Blue van");
        editor<Edit>(2)->setText("-4.25");
        editor<DatePicker>(3)->setDate(20240229);
        editor<TimePicker>(5)->setTime(1745);
        editor<CheckBox>(6)->setChecked(true);
        editor<ComboBox>(7)->setText("1.Red");
        editor<Edit>(8)->setText("40");
        EXPECT_TRUE(SaveOrgClassData(box, 3, 0, 7, 2));
    });
    EXPECT_TRUE(takeDialogs().empty());
    const std::map<int, std::string> expected = {{1, "Blue van"}, {2, "-4.25"}, {3, "29/02/2024"},
                                                 {5, "17:45"},    {6, "True"},  {7, "1.Red"},
                                                 {8, "40"}};
    std::string stored;
    run(*d, [&](TestMainForm&) { UniMainModule().GetClassData(stored, 0, 0, 0, 2, 7); });
    EXPECT_EQ(pairsOf(stored), expected);

    run(*d, [&](TestMainForm& f) {
        Panel* p = box;
        ShowOrgClassData(&f, p, 3, 7, 2);
        EXPECT_EQ(editor<Edit>(1)->text(), "Blue van");
        // A stored automatic number is kept as it is.
        EXPECT_TRUE(readOnlyEdit(editor<Edit>(8)));
    });
    EXPECT_EQ(pairsOf(collect()), expected);

    // Another employee of the department has nothing stored.
    run(*d, [&](TestMainForm& f) {
        Panel* p = box;
        ShowOrgClassData(&f, p, 3, 8, 2);
        EXPECT_EQ(editor<Edit>(1)->text(), "");
        ShowOrgClassData(&f, p, 0, 7, 2);
        EXPECT_TRUE(box->children().empty());
    });
}

TEST_P(CustomFieldEditorsTest, RefusesValuesTheFieldCannotTakeAndStoresNothing)
{
    struct Case {
        int field;
        std::string value;
        bool arabic;
        std::string says;
    };
    const Case cases[] = {
        {2, "12a", false, "\"Amount\" takes a number only"},
        {2, "1.2.3", false, "\"Amount\" takes a number only"},
        {8, "-3", false, "\"Serial\" takes a whole number only"},
        {2, "abc", true, "يقبل الأرقام فقط"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        startSession(c.arabic);
        run(*d, [&](TestMainForm& f) {
            Panel* p = box;
            ShowNewClassData(&f, p, 3);
            auto* e = editor<Edit>(c.field);
            auto* cb = editor<ComboBox>(c.field);
            e ? e->setText(c.value) : cb->setText(c.value);
            EXPECT_FALSE(SaveOrgClassData(box, 3, 0, 7, 2));
            // The panel keeps what the user typed.
            EXPECT_EQ(e ? e->text() : cb->text(), c.value);
        });
        const auto boxes = takeDialogs();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_NE(boxes[0].find(c.says), std::string::npos) << boxes[0];
        std::string stored = "?";
        run(*d, [&](TestMainForm&) { UniMainModule().GetClassData(stored, 0, 0, 0, 2, 7); });
        EXPECT_EQ(stored, "");
    }
}

TEST_P(CustomFieldEditorsTest, ValuesHoldingTheSeparatorsAreStoredAndReadBackAsTyped)
{
    startSession();
    const std::string colour = "red|green;blue\\", kind = ";|";
    run(*d, [&](TestMainForm& f) {
        ShowNewClassData(&f, box, 3);
        editor<Edit>(1)->setText(colour);
        editor<ComboBox>(7)->setText(kind);
        EXPECT_TRUE(SaveOrgClassData(box, 3, 0, 7, 2));
    });
    EXPECT_TRUE(takeDialogs().empty());
    EXPECT_EQ(conn().scalar("Select Field_data From QuarrimelInfo Where Field_id=1 And Emp_ID=7")
                  .toString(),
              colour);
    run(*d, [&](TestMainForm& f) {
        ShowOrgClassData(&f, box, 3, 7, 2);
        EXPECT_EQ(editor<Edit>(1)->text(), colour);
        EXPECT_EQ(editor<ComboBox>(7)->text(), kind);
    });
}

TEST_P(CustomFieldEditorsTest, HijriDatesAtBothEndsOfTheirRange)
{
    startSession();
    // 1 Muharram 1300 is a Gregorian day of 1882: it shows and is written back as it came.
    build("4;01/01/1300");
    run(*d, [&](TestMainForm&) { EXPECT_EQ(editor<DatePicker>(4)->date(), 18821111); });
    EXPECT_EQ(pairsOf(collect())[4], "01/01/1300");

    // A day after the Hijri year 1499 cannot be written as a Hijri date: refused, not stored.
    run(*d, [&](TestMainForm&) {
        editor<DatePicker>(4)->setDate(20800101);
        EXPECT_FALSE(SaveOrgClassData(box, 3, 0, 7, 2));
    });
    const auto boxes = takeDialogs();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find("\"Hijri birth\" has no Hijri date"), std::string::npos) << boxes[0];
    std::string stored = "?";
    run(*d, [&](TestMainForm&) { UniMainModule().GetClassData(stored, 0, 0, 0, 2, 7); });
    EXPECT_EQ(stored, "");
}

TEST_P(CustomFieldEditorsTest, PivotColumnsOfCustomFields)
{
    startSession();
    std::string columns;
    bool ok = false;
    run(*d, [&](TestMainForm&) { ok = BuildCustomFieldsPivotSQL("1|2|7", "", columns); });
    EXPECT_TRUE(ok);
    EXPECT_EQ(columns, "[Colour]|[Amount]|[Kind]");
    EXPECT_TRUE(takeDialogs().empty());

    run(*d, [&](TestMainForm&) { ok = BuildCustomFieldsPivotSQL("1|2) or (1=1", "", columns); });
    EXPECT_FALSE(ok);
    const auto boxes = takeDialogs();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find("Invalid custom field id"), std::string::npos);
}

QM_DB_TEST_SUITE(CustomFieldEditorsTest);

TEST(ClassFieldValue, FindsTheValueOfAFieldInTheText)
{
    struct Case {
        int field;
        std::string text, value;
    };
    const Case cases[] = {
        {3, "3;Red|7;12/05/2019", "Red"},
        {7, "3;Red|7;12/05/2019", "12/05/2019"},
        {4, "3;Red|7;12/05/2019", ""},
        {3, "", ""},
        {3, "3;|3;Blue", ""},   // the first pair counts
        {3, "|3;Blue", "Blue"}, // a leading bar is dropped
        {3, "3;a;b", "a"},      // the value ends at the next ";"
        {12, "1;x|12;y", "y"},  // ids compare as numbers, not as texts
        {2, "12;y", ""},
        {3, "3;a\\;b\\|c|7;d", "a;b|c"}, // escaped separators belong to the value
        {3, "3;C:\\dir\\\\x", "C:\\dir\\x"},   // a lone backslash stands for itself
    };
    for (const Case& c : cases) {
        std::string v = "stale";
        GetClassFieldValue(c.field, c.text, v);
        EXPECT_EQ(v, c.value) << c.field << " in " << c.text;
    }
}

class ListItemsTest : public CommonTest {};

TEST_F(ListItemsTest, AddsTrimmedNonBlankItems)
{
    auto d = open();
    run(*d, [](TestMainForm& f) {
        auto* combo = new ComboBox(&f, "cbList");
        combo->addItem("first");
        AddListItemsToCombo(combo, " 1.Red | |2.Blue||  ");
        EXPECT_EQ(combo->items(), (std::vector<std::string>{"first", "1.Red", "2.Blue"}));
    });
}
