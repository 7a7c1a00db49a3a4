/*
 * ReportDataset exposes a db::Dataset to a report under a given name, with its field names,
 * case-insensitive field lookup and values converted to report Values. It walks the records with
 * its own cursor, so the dataset's record number stays put and afterScroll never fires. The
 * fixture fills three records with nulls in the string, currency and boolean columns and leaves
 * the cursor on record 2. walk() reads all four columns of each row as text.
 */
#include "library/ReportDataset.h"

#include <gtest/gtest.h>

namespace {

namespace db = platform::db;
using platform::report::Value;

class ReportDatasetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ds.addFieldDef({"Doc_id", db::FieldType::Integer});
        ds.addFieldDef({"Title", db::FieldType::String, 40});
        ds.addFieldDef({"Amount", db::FieldType::Currency});
        ds.addFieldDef({"Done", db::FieldType::Boolean});
        ds.createDataSet();
        // Per the walk expectation, fromScaled(12500) prints as "1.25", so a scale of 10000.
        ds.appendRecord({1, "First", db::Currency::fromScaled(12500), true});
        ds.appendRecord({2, db::Variant::null(), db::Variant::null(), false});
        ds.appendRecord({3, "Third", db::Currency::fromInt(7), db::Variant::null()});
        ds.setRecNo(2);
        // The handler is installed after setRecNo, so scrolls counts only moves made while the
        // report reads.
        ds.afterScroll = [this](db::Dataset&) { ++scrolls; };
    }
    std::vector<std::vector<std::string>> walk(ReportDataset& r)
    {
        std::vector<std::vector<std::string>> out;
        for (r.first(); !r.eof(); r.next()) {
            std::vector<std::string> row;
            for (int i = 0; i < 4; ++i)
                row.push_back(r.value(i).toText());
            out.push_back(row);
        }
        return out;
    }

    db::Dataset ds;
    int scrolls = 0;
};

TEST_F(ReportDatasetTest, WalksEveryRecordWithoutMovingTheDataset)
{
    ReportDataset r("frxDBDataset1", ds);
    EXPECT_EQ(r.name(), "frxDBDataset1");
    EXPECT_EQ(r.fieldNames(), (std::vector<std::string>{"Doc_id", "Title", "Amount", "Done"}));
    EXPECT_EQ(r.fieldIndex("TITLE"), 1);
    EXPECT_EQ(r.fieldIndex("Nothing"), -1);
    EXPECT_EQ(walk(r), (std::vector<std::vector<std::string>>{{"1", "First", "1.25", "True"},
                                                              {"2", "", "", "False"},
                                                              {"3", "Third", "7", ""}}));
    EXPECT_EQ(ds.recNo(), 2);
    EXPECT_EQ(scrolls, 0);
    // Once the walk has ended, every value reads as null.
    EXPECT_TRUE(r.value(0).isNull()); // at eof

    r.first();
    EXPECT_TRUE(r.value(0).isNumber());
    EXPECT_EQ(r.value(2).number, 1.25);
    r.next();
    EXPECT_TRUE(r.value(1).isNull());

    // A walk follows whatever order the dataset currently has, so descending sort puts Doc_id 3
    // first.
    ds.setSort("Doc_id DESC"); // the dataset's current order
    EXPECT_EQ(walk(r)[0][0], "3");
}

TEST_F(ReportDatasetTest, CurrentRecordOnly)
{
    ReportDataset r("db", ds);
    // Only the dataset's current record (record 2) is walked. An emptied dataset gives no rows,
    // and a closed one is at eof at once with no field names.
    r.setCurrentRecordOnly(true);
    EXPECT_EQ(walk(r), (std::vector<std::vector<std::string>>{{"2", "", "", "False"}}));
    ds.emptyDataSet();
    EXPECT_TRUE(walk(r).empty());
    ds.close();
    r.setCurrentRecordOnly(false);
    r.first();
    EXPECT_TRUE(r.eof());
    EXPECT_TRUE(r.fieldNames().empty());
}

TEST(ReportValue, FromVariants)
{
    EXPECT_TRUE(ReportDataset::toReportValue(db::Variant()).isNull());
    EXPECT_EQ(ReportDataset::toReportValue(db::Variant(2.5)).number, 2.5);
    EXPECT_EQ(ReportDataset::toReportValue(db::Variant("نص")).text, "نص");
    const Value blob = ReportDataset::toReportValue(db::Variant(db::Blob{0, 255}));
    EXPECT_EQ(blob.kind, Value::Kind::Blob);
    // Blob bytes are kept as raw text, including the zero byte, so the length is 2.
    EXPECT_EQ(blob.text, std::string("\0\xff", 2));
}

} // namespace
