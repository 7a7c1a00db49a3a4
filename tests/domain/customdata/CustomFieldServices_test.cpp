// Custom-field values, keywords, property panels, automatic numbers and value lists on both
// engines: what each save replaces and what it must leave alone.
#include "domain/customdata/CustomFieldServices.h"
#include "domain/documents/DocStoreFixture.h"

#include "common/SessionHarness.h"
#include "platform/db/Currency.h"
#include "session/SessionContext.h"

#include <atomic>
#include <functional>
#include <map>
#include <thread>

using namespace storetest;
using platform::db::Currency;

namespace {

// Parses text of the form "id;value|id;value" into a map keyed by the numeric id, splitting each
// piece only at its first ";". For example "3;Red|8;a" gives {3:"Red", 8:"a"}. A trailing "|" ends
// the loop because pos then equals the size. Empty text gives an empty map. A repeated id keeps
// its last value. A non-numeric id makes std::stoi throw.
std::map<int, std::string> pairsOf(const std::string& text)
{
    std::map<int, std::string> m;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t bar = text.find('|', pos);
        // When no "|" is left, the length is npos, so substr takes the rest of the text.
        const std::string piece = text.substr(pos, bar == std::string::npos ? bar : bar - pos);
        const auto semi = piece.find(';');
        m[std::stoi(piece.substr(0, semi))] = piece.substr(semi + 1);
        if (bar == std::string::npos)
            break;
        pos = bar + 1;
    }
    return m;
}

// Splits on spaces into a set, so the tests compare keywords without depending on their order or
// on repeats. The extra " " appended to the text flushes the last word. Runs of spaces never
// produce an empty word.
std::set<std::string> wordsOf(const std::string& text)
{
    std::set<std::string> s;
    std::string w;
    for (char c : text + " ")
        if (c == ' ') {
            if (!w.empty())
                s.insert(w);
            w.clear();
        } else {
            w += c;
        }
    return s;
}

// The exact English text a refused save must leave in lastError. The Arabic form is checked
// separately at the end of the refusal test.
const std::string Refusal = "You have no premission to do this task";

} // namespace

// Fixture seeding class 3 ("Contracts") and class 4 (an Arabic name), fields 1, 2 and 9 linked to
// class 3, and folder 4, where most documents below are placed. Helpers insert rows directly,
// bypassing the services, so each test starts from known data.
class CustomFields : public StoreTest {
protected:
    void SetUp() override
    {
        StoreTest::SetUp();
        conn().execute("Insert Into Classes (Class_id, Class_name) Values (3, 'Contracts')");
        // The Arabic class name lets the property readers show that non-ASCII names come back
        // intact.
        conn().execute("Insert Into Classes (Class_id, Class_name) Values (4, 'عقود')");
        // Fields: 1 inheritable text, 2 text, 9 automatic number.
        conn().execute("Insert Into CustomFields (Field_id, Field_name, Data_type) Values "
                       "(1, 'Party', 0), (2, 'Subject', 0), (9, 'Serial', 6)");
        // Only field 1 has Allow_Inhirit set. That is why a folder update copies field 1 into its
        // documents but leaves field 2 alone.
        conn().execute("Insert Into ClassFields (Field_id, Class_id, Allow_Inhirit) Values "
                       "(1, 3, 1), (2, 3, 0), (9, 3, 0)");
        addFolder(4);
    }

    // A new store on the shared session context is built for each call. Rights answers, log rows
    // and lastError are therefore read from s, not from the store.
    TCustomFieldStore cf() { return TCustomFieldStore(*s->ctx); }

    void addFolder(int id, int classId = 0)
    {
        conn().execute("Insert Into Folders (Folder_id, Parent_id, Caption, Map, Class_ID, "
                       "Folder_Code) Values (?, 1, ?, '', ?, '0')",
                       {id, "F" + std::to_string(id), classId});
    }
    // A treatment of 0 means the document belongs to no correspondence record. The id goes through
    // Currency::fromInt, like the record, department and employee ids in the other helpers.
    void addDoc(int id, int folder, std::int64_t treatment = 0, int classId = 0, int parent = 0)
    {
        conn().execute("Insert Into Doc_Store (Doc_id, Treatment_id, Doc_name, Folder_id, "
                       "Class_id, Parent_Class_ID) Values (?,?,?,?,?,?)",
                       {id, Currency::fromInt(treatment), "doc" + std::to_string(id), folder,
                        classId, parent});
    }
    void addTreatment(std::int64_t id, int folder, int classId = 0)
    {
        conn().execute("Insert Into Doc_TreatmentStore (Treatment_id, Folder_id, Class_id) "
                       "Values (?,?,?)",
                       {Currency::fromInt(id), folder, classId});
    }
    // A value row's owner is the whole tuple (doc, folder, treatment, dept, emp). The all-zero
    // tuple is an owner of its own, separate from every other combination.
    void addValue(int doc, int folder, std::int64_t treat, std::int64_t dept, std::int64_t emp,
                  int field, const std::string& data)
    {
        conn().execute("Insert Into QuarrimelInfo (Doc_id, Folder_ID, Treatment_id, Dept_ID, "
                       "Emp_ID, Field_id, Field_data) Values (?,?,?,?,?,?,?)",
                       {doc, folder, Currency::fromInt(treat), Currency::fromInt(dept),
                        Currency::fromInt(emp), field, data});
    }
    // Keyword rows made here always have Folder_ID 0.
    void addKeyword(const std::string& k, int doc, std::int64_t treat = 0)
    {
        conn().execute("Insert Into Keywords (Keyword, Doc_id, Folder_ID, Treatment_id) "
                       "Values (?,?,0,?)",
                       {k, doc, Currency::fromInt(treat)});
    }
    // Every row of the tables these services write, in a fixed order.
    std::string snapshot()
    {
        // Each cell is followed by a comma, each row by a newline and each table by "--". Every
        // query has an Order By, so two snapshots of the same data compare equal on either engine.
        std::string out;
        auto dump = [&](const std::string& sql) {
            auto r = conn().query(sql);
            for (std::size_t i = 0; i < r.rowCount(); ++i) {
                for (std::size_t j = 0; j < r.columns.size(); ++j)
                    out += r.value(i, static_cast<int>(j)).toString() + ",";
                out += "\n";
            }
            out += "--\n";
        };
        dump("Select Doc_id, Folder_ID, Treatment_id, Dept_ID, Emp_ID, Field_id, Field_data "
             "From QuarrimelInfo Order By Doc_id, Folder_ID, Treatment_id, Dept_ID, Emp_ID, "
             "Field_id");
        dump("Select Keyword, Doc_id, Treatment_id From Keywords Order By Doc_id, Treatment_id, "
             "Keyword");
        dump("Select Doc_id, Folder_id, Remarks, Class_id, Parent_Class_ID, User_id From Doc_Store "
             "Order By Doc_id");
        dump("Select Folder_id, Class_ID, User_id From Folders Order By Folder_id");
        dump(
            "Select Treatment_id, Remarks, Class_id From Doc_TreatmentStore Order By Treatment_id");
        return out;
    }
    // Uses EXPECT_TRUE because gtest's ASSERT macros cannot return from a function that returns a
    // value.
    std::map<int, std::string> docValues(int doc)
    {
        std::string text;
        EXPECT_TRUE(cf().GetClassData(text, doc, 0, 0, 0, 0)) << s->lastError;
        return pairsOf(text);
    }
    std::string value(int doc, int field)
    {
        auto v =
            one("Select Field_data From QuarrimelInfo Where Doc_id=? And Field_id=?", {doc, field});
        return v.isNullOrEmpty() ? "<none>" : v.toString();
    }
};
// Registers the parameterised suite that the TEST_P cases below belong to.
QM_DB_TEST_SUITE(CustomFields);

// --- Class data ---------------------------------------------------------------------------------

TEST_P(CustomFields, SaveClassDataReplacesOnlyTheDocumentsValues)
{
    // Two documents in folder 4. Only document 12 is saved. Its old field-5 row and its folder-0
    // field-1 row must both disappear, while document 13's row and the folder's own row (doc 0)
    // must survive.
    addDoc(12, 4);
    addDoc(13, 4);
    addValue(12, 4, 0, 0, 0, 5, "old");
    addValue(12, 0, 0, 0, 0, 1, "inherited earlier");
    addValue(13, 4, 0, 0, 0, 3, "other doc");
    addValue(0, 4, 0, 0, 0, 3, "the folder");

    // The caller names another folder: the document's own folder decides rights and rows.
    ASSERT_TRUE(cf().SaveClassData(99, 12, 0, "3;Red|8;a;b|", 7)) << s->lastError;

    auto r = conn().query("Select Folder_ID, Treatment_id, Field_id, Field_data From QuarrimelInfo "
                          "Where Doc_id=12 Order By Field_id");
    // Exactly two rows means the old fields 5 and 1 were removed, even though field 1 was stored
    // under folder 0.
    ASSERT_EQ(r.rowCount(), 2u);
    EXPECT_EQ(r.value(0, 0).toInt(), 4);
    EXPECT_EQ(r.value(0, 1).toInt64(), 0);
    EXPECT_EQ(r.value(0, 3).toString(), "Red");
    EXPECT_EQ(r.value(1, 2).toInt(), 8);
    EXPECT_EQ(r.value(1, 3).toString(), "a"); // cut at its first ";"
    EXPECT_EQ(value(13, 3), "other doc");
    EXPECT_EQ(one("Select Field_data From QuarrimelInfo Where Doc_id=0 And Folder_ID=4").toString(),
              "the folder");

    // Rights are checked once, as (user 7, folder 4, document 12). The folder is the document's
    // own, not the 99 the caller named.
    ASSERT_EQ(s->rights.asked.size(), 1u);
    EXPECT_EQ(s->rights.asked[0], std::make_tuple(7, 4, 12));
    ASSERT_EQ(s->log.size(), 1u);
    EXPECT_EQ(s->log[0].remark, "Update Doc Class data of Doc ID :12");
    EXPECT_EQ(s->log[0].doc, 64);
}

TEST_P(CustomFields, AllZeroOwnerTouchesOnlyItsOwnRows)
{
    addTreatment(5, 4);
    // Six rows for field 1, each with a different owner: department 2, employee 7, both together,
    // record 5, folder 4 and the all-zero owner.
    addValue(0, 0, 0, 2, 0, 1, "dept 2");
    addValue(0, 0, 0, 0, 7, 1, "emp 7");
    addValue(0, 0, 0, 2, 7, 1, "dept 2 emp 7");
    addValue(0, 0, 5, 0, 0, 1, "record 5");
    addValue(0, 4, 0, 0, 0, 1, "folder 4");
    addValue(0, 0, 0, 0, 0, 1, "nobody");

    ASSERT_TRUE(cf().SaveClassData(0, 0, 0, "1;zero", 1)) << s->lastError;
    // With department 0 and employee 0 this writes to the all-zero owner again. It replaces
    // "1;zero" and "nobody", leaving only field 2.
    ASSERT_TRUE(cf().SaveDeptEmpClassData("2;zero too", 1, 0, 0)) << s->lastError;
    // Replaces only the department-2 row. The department-2-with-employee-7 row is a different
    // owner and keeps "dept 2 emp 7".
    ASSERT_TRUE(cf().SaveDeptEmpClassData("1;dept two", 1, 2, 0)) << s->lastError;

    std::string text;
    ASSERT_TRUE(cf().GetClassData(text, 0, 0, 0, 0, 0));
    EXPECT_EQ(pairsOf(text), (std::map<int, std::string>{{2, "zero too"}}));
    ASSERT_TRUE(cf().GetClassData(text, 0, 0, 0, 2, 0));
    EXPECT_EQ(text, "1;dept two");
    ASSERT_TRUE(cf().GetClassData(text, 0, 0, 0, 0, 7));
    EXPECT_EQ(text, "1;emp 7");
    ASSERT_TRUE(cf().GetClassData(text, 0, 0, 0, 2, 7));
    EXPECT_EQ(text, "1;dept 2 emp 7");
    ASSERT_TRUE(cf().GetClassData(text, 0, 0, 5, 0, 0));
    EXPECT_EQ(text, "1;record 5");
    ASSERT_TRUE(cf().GetClassData(text, 0, 4, 0, 0, 0));
    EXPECT_EQ(text, "1;folder 4");

    // The all-zero department save writes no log row; the department one names it.
    ASSERT_EQ(s->log.size(), 2u);
    EXPECT_EQ(s->log[1].remark, "Update Department Class data :2");
    s->log.clear();
    ASSERT_TRUE(cf().SaveDeptEmpClassData("1;e", 1, 0, 7));
    // The employee remark is compared character for character, spacing included.
    EXPECT_EQ(s->log.at(0).remark, "Update Employee Class data  :7");
}

TEST_P(CustomFields, FailedOrRefusedSavesChangeNothing)
{
    addDoc(12, 4);
    addTreatment(5, 4);
    addValue(12, 4, 0, 0, 0, 1, "keep");
    addKeyword("old", 12);
    // Taken after seeding, so each failing call below is checked to leave every written table
    // exactly as it was.
    const std::string before = snapshot();

    struct Case {
        const char* name;
        std::function<bool()> call;
        std::string message; // the start of LastErrorText
    };
    // A 101-character value must be refused.
    const std::string longValue(101, 'v');
    // Each case must return false and leave lastError starting with its message. In the mixed
    // cases the earlier valid pair ("1;a") must not be written either, because the snapshot may
    // not change.
    const std::vector<Case> cases = {
        {"id not a number", [&] { return cf().SaveClassData(4, 12, 0, "1;a|x;b", 1); },
         "Invalid field id"},
        {"pair without value", [&] { return cf().SaveClassData(4, 12, 0, "1;a|2", 1); },
         "Invalid field id"},
        {"value too long", [&] { return cf().SaveClassData(4, 12, 0, "1;" + longValue, 1); },
         "A custom-field value is longer"},
        {"missing document", [&] { return cf().SaveClassData(4, 77, 0, "1;a", 1); },
         "The required document (77)"},
        {"missing folder", [&] { return cf().SaveClassData(66, 0, 0, "1;a", 1); },
         "The folder (66)"},
        {"missing record", [&] { return cf().UpdateTreatmentProperties("r", "", 8, "", 3, 1); },
         "The correspondence record (8)"},
        {"keyword too long",
         [&] { return cf().SaveDocKeywords(4, 12, 0, "old " + std::string(25, 'k'), 1); },
         "A keyword is longer"},
        {"keyword too long in properties",
         [&] {
             // The keyword error must win even though the remarks and class data here are valid.
             return cf().UpdateDocProperties(12, 4, 0, "new remarks", std::string(30, 'k'),
                                             "1;changed", 3, 1);
         },
         "A keyword is longer"},
        {"remarks too long",
         [&] { return cf().UpdateDocProperties(12, 4, 0, std::string(251, 'r'), "", "", 3, 1); },
         "The remarks are longer"},
        {"bad class data in a folder update",
         [&] { return cf().UpdateDocProperties(0, 4, 0, "", "", "1;a|z;b", 3, 1); },
         "Invalid field id"},
    };
    for (const auto& c : cases) {
        s->lastError.clear();
        EXPECT_FALSE(c.call()) << c.name;
        // rfind(message, 0) == 0 checks that lastError begins with the expected text.
        EXPECT_EQ(s->lastError.rfind(c.message, 0), 0u) << c.name << ": " << s->lastError;
        EXPECT_EQ(snapshot(), before) << c.name;
    }
    // Failed saves write no log rows.
    EXPECT_TRUE(s->log.empty());

    // Without the edit right nothing is written and the refusal is the answer.
    s->rights.granted.secDoc.CanEdit = false;
    // With CanEdit cleared, every kind of save is refused before writing, including the folder and
    // record variants.
    const std::vector<std::pair<const char*, std::function<bool()>>> refused = {
        {"class data", [&] { return cf().SaveClassData(4, 12, 0, "1;x", 1); }},
        {"keywords", [&] { return cf().SaveDocKeywords(4, 12, 0, "new", 1); }},
        {"doc properties",
         [&] { return cf().UpdateDocProperties(12, 4, 0, "r", "k", "1;x", 3, 1); }},
        {"folder properties",
         [&] { return cf().UpdateDocProperties(0, 4, 0, "", "", "1;x", 3, 1); }},
        {"record properties",
         [&] { return cf().UpdateTreatmentProperties("r", "k", 5, "1;x", 3, 1); }},
        {"record class data", [&] { return cf().SaveClassData(0, 0, 5, "1;x", 1); }},
    };
    // Each refusal must set lastError to the English text exactly and must leave the snapshot
    // unchanged.
    for (const auto& [name, call] : refused) {
        s->lastError.clear();
        EXPECT_FALSE(call()) << name;
        EXPECT_EQ(s->lastError, Refusal) << name;
        EXPECT_EQ(snapshot(), before) << name;
    }
    EXPECT_TRUE(s->log.empty());
    // The correspondence record's rights are asked on its own folder.
    EXPECT_EQ(s->rights.asked.back(), std::make_tuple(1, 4, 0));

    // Setting the Arabic flag on the context switches the refusal text to Arabic.
    s->ctx->Arabic = true;
    EXPECT_FALSE(cf().SaveClassData(4, 12, 0, "1;x", 1));
    EXPECT_EQ(s->lastError, "ليس لديك الصلاحية لتنفيذ هذا الامر");
}

// --- Keywords -----------------------------------------------------------------------------------

TEST_P(CustomFields, DocKeywordsKeepFoundDropMissingAddNormalised)
{
    // Document 12 starts with A, C and "port". Document 13's C must not be touched when document
    // 12 is saved.
    addDoc(12, 4);
    addDoc(13, 4);
    addKeyword("A", 12);
    addKeyword("C", 12);
    addKeyword("port", 12);
    addKeyword("C", 13);

    // The double space yields no empty keyword.
    ASSERT_TRUE(cf().SaveDocKeywords(4, 12, 0, "A  B! report B", 2)) << s->lastError;
    std::string text;
    ASSERT_TRUE(cf().GetDocKeywords(12, text, 2));
    // "port" survives inside "report"; "B!" arrives normalised and once.
    EXPECT_EQ(wordsOf(text), (std::set<std::string>{"A", "B", "port", "report"}));
    ASSERT_TRUE(cf().GetDocKeywords(13, text, 2));
    EXPECT_EQ(text, "C");
    EXPECT_EQ(s->log.back().remark, "Update Doc Key words  Of Doc Id:12");

    // A document without keywords stores the pieces as typed (repeats once).
    ASSERT_TRUE(cf().SaveDocKeywords(4, 13, 0, "", 2));
    ASSERT_TRUE(cf().GetDocKeywords(13, text, 2));
    EXPECT_EQ(text, "");
    // Document 13 now has no keywords, so "B!" is stored unnormalised. Its repeat is stored once,
    // and the Arabic word is kept.
    ASSERT_TRUE(cf().SaveDocKeywords(4, 13, 0, "B! عقد B!", 2));
    ASSERT_TRUE(cf().GetDocKeywords(13, text, 2));
    EXPECT_EQ(wordsOf(text), (std::set<std::string>{"B!", "عقد"}));
}

TEST_P(CustomFields, TreatmentKeywordsReachItsDocumentsAndReadOnlyItsOwn)
{
    // Record 5 has documents 20 and 21 and a stale keyword row of its own (doc 0). The stale row
    // must be gone after the save.
    addTreatment(5, 4);
    addDoc(20, 4, 5);
    addDoc(21, 4, 5);
    addKeyword("stale", 0, 5);

    ASSERT_TRUE(cf().SaveTreatmentKeywords("K1 K2", 3, 5)) << s->lastError;
    std::string text;
    ASSERT_TRUE(cf().GetTreatmentKeywords(text, 3, 5));
    EXPECT_EQ(wordsOf(text), (std::set<std::string>{"K1", "K2"}));
    // Five characters is exactly "K1 K2". Reading the record must not add the copies held by its
    // documents' rows.
    EXPECT_EQ(text.size(), 5u); // no copies of its documents' rows
    for (int doc : {20, 21}) {
        ASSERT_TRUE(cf().GetDocKeywords(doc, text, 3));
        EXPECT_EQ(wordsOf(text), (std::set<std::string>{"K1", "K2"})) << doc;
    }
    // Document rows carry the record's id, so document 20 has two rows with Treatment_id 5.
    EXPECT_EQ(count("Keywords", "Doc_id=20 And Treatment_id=5"), 2);
    EXPECT_EQ(s->log.front().remark, "Update Treatment Key words  Of Treatment Id :5");
    // One save on a record with two documents produced three log rows. The first names the record.
    EXPECT_EQ(s->log.size(), 3u);
}

// --- Properties ---------------------------------------------------------------------------------

TEST_P(CustomFields, DocumentPropertiesSaveAndReadBack)
{
    // Document 12 is created in folder 4 with parent class 3. The folder-4 value is read back
    // later as folderData.
    addFolder(6);
    addDoc(12, 4, 0, 0, 3);
    addValue(0, 4, 0, 0, 0, 1, "folder value");
    // Quotes, a double dash and Arabic must round-trip into Remarks unchanged.
    const std::string remarks = "O'Brien's \"note\" -- ملاحظة";
    // Folder 6 is passed, class 4 and user 8 are set.
    ASSERT_TRUE(cf().UpdateDocProperties(12, 6, 0, remarks, "alpha beta", "2;Subject's", 4, 8))
        << s->lastError;

    auto r = conn().query("Select Folder_id, Remarks, Class_id, User_id From Doc_Store "
                          "Where Doc_id=12");
    // The document stays in folder 4 although 6 was passed.
    EXPECT_EQ(r.value(0, 0).toInt(), 4); // stays in its folder
    EXPECT_EQ(r.value(0, 1).toString(), remarks);
    EXPECT_EQ(r.value(0, 2).toInt(), 4);
    EXPECT_EQ(r.value(0, 3).toInt(), 8);
    // The last of the three log rows is the properties remark.
    ASSERT_EQ(s->log.size(), 3u);
    EXPECT_EQ(s->log[2].remark, "Update properities Of Doc Id:12");

    // Outputs are preset to sentinels, so each expectation proves the call wrote that output.
    int folderOut = -1, classId = -1, parentId = -1;
    std::string rem = "x", name = "x", parentName = "x", kw = "x", data = "x", folderData = "x";
    // Folder 99 is ignored for an existing document. The folder, class, parent class (from
    // Parent_Class_ID) and both value sets come from the document and its folder.
    ASSERT_TRUE(cf().GetDocProperties(99, 12, 8, folderOut, rem, classId, name, parentId,
                                      parentName, kw, data, folderData));
    EXPECT_EQ(folderOut, 4);
    EXPECT_EQ(rem, remarks);
    EXPECT_EQ(classId, 4);
    EXPECT_EQ(name, "عقود");
    EXPECT_EQ(parentId, 3);
    EXPECT_EQ(parentName, "Contracts");
    EXPECT_EQ(wordsOf(kw), (std::set<std::string>{"alpha", "beta"}));
    EXPECT_EQ(data, "2;Subject's");
    EXPECT_EQ(folderData, "1;folder value");

    // A document without a row: the folder argument comes back, everything else empty.
    ASSERT_TRUE(cf().GetDocProperties(6, 55, 8, folderOut, rem, classId, name, parentId, parentName,
                                      kw, data, folderData));
    EXPECT_EQ(folderOut, 6);
    EXPECT_EQ(rem + name + parentName + kw + data + folderData, "");
    EXPECT_EQ(classId + parentId, 0);

    // The folder itself: its class in the parent outputs, its own values.
    conn().execute("Update Folders Set Class_ID=3 Where Folder_id=4");
    // For the folder itself, classId stays 0 and the folder's class fills the parent outputs. data
    // holds the folder's own values.
    ASSERT_TRUE(cf().GetDocProperties(4, 0, 8, folderOut, rem, classId, name, parentId, parentName,
                                      kw, data, folderData));
    EXPECT_EQ(folderOut, 4);
    EXPECT_EQ(classId, 0);
    EXPECT_EQ(parentId, 3);
    EXPECT_EQ(parentName, "Contracts");
    EXPECT_EQ(data, "1;folder value");
}

TEST_P(CustomFields, FolderPropertiesPushClassAndInheritableValuesAsBoundText)
{
    addDoc(12, 4);
    // Document 13 belongs to record 7. Its field-1 row was stored under folder 0 with that record
    // id.
    addDoc(13, 4, 7);
    addFolder(6);
    // Document 30 in folder 6 must be untouched by a folder-4 update.
    addDoc(30, 6);
    addValue(12, 4, 0, 0, 0, 1, "old party");
    addValue(12, 4, 0, 0, 0, 2, "own subject");
    addValue(13, 0, 7, 0, 0, 1, "older row");
    addValue(30, 6, 0, 0, 0, 1, "other folder");
    // A value that would break, or change, a statement it was pasted into.
    const std::string party = "O'Brien \"وشركاه\"') Or (1=1 --";

    // Sets folder 4's class to 3 and its values. Inheritable field 1 is pushed into the folder's
    // documents.
    ASSERT_TRUE(cf().UpdateDocProperties(0, 4, 0, "", "", "1;" + party + "|2;folder subject", 3, 5))
        << s->lastError;

    EXPECT_EQ(one("Select Class_ID From Folders Where Folder_id=4").toInt(), 3);
    // Both folder-4 documents took class 3 as their class and parent class. The Doc_Store count of
    // 3 shows no document was added.
    EXPECT_EQ(count("Doc_Store", "Folder_id=4 And Class_id=3 And Parent_Class_ID=3"), 2);
    EXPECT_EQ(count("Doc_Store"), 3);
    // Each document has exactly one field-1 row, holding the pasted text unchanged, so the old
    // value was replaced rather than added to.
    for (int doc : {12, 13}) {
        auto m = docValues(doc);
        EXPECT_EQ(m[1], party) << doc;
        EXPECT_EQ(count("QuarrimelInfo", "Doc_id=? And Field_id=1", {doc}), 1) << doc;
    }
    // Document 13's new row keeps its record id 7 and now carries folder 4.
    EXPECT_EQ(one("Select Treatment_id From QuarrimelInfo Where Doc_id=13").toInt64(), 7);
    EXPECT_EQ(one("Select Folder_ID From QuarrimelInfo Where Doc_id=13").toInt(), 4);
    // Field 2 is not inheritable, so document 12 keeps its own value.
    EXPECT_EQ(value(12, 2), "own subject"); // not inheritable
    EXPECT_EQ(value(30, 1), "other folder");
    std::string text;
    ASSERT_TRUE(cf().GetClassData(text, 0, 4, 0, 0, 0));
    EXPECT_EQ(pairsOf(text), (std::map<int, std::string>{{1, party}, {2, "folder subject"}}));
    // The folder update logs the class-data remark first and the properties remark second.
    ASSERT_EQ(s->log.size(), 2u);
    EXPECT_EQ(s->log[0].remark, "Update Doc Class data of Folder ID :4");
    EXPECT_EQ(s->log[1].remark, "Update properities Of Folder Id:4");
}

TEST_P(CustomFields, TreatmentPropertiesCoverTheRecordAndItsDocuments)
{
    // Record 5 in folder 4 with documents 20 and 21. Document 22 belongs to no record and must not
    // change.
    addTreatment(5, 4, 0);
    addDoc(20, 4, 5);
    addDoc(21, 4, 5);
    addDoc(22, 4, 0);
    addValue(0, 4, 0, 0, 0, 2, "folder's");
    // The arguments set the remarks, the keywords, record 5, the class data, class 3 and user 9.
    ASSERT_TRUE(cf().UpdateTreatmentProperties("رد 'عاجل'", "urgent", 5, "1;P|2;S", 3, 9))
        << s->lastError;

    // Remarks, class and user reach both of the record's documents. The Arabic text with quotes is
    // bound as a parameter.
    EXPECT_EQ(count("Doc_Store", "Treatment_id=5 And Remarks=? And Class_id=3 And User_id=9",
                    {"رد 'عاجل'"}),
              2);
    EXPECT_EQ(count("Doc_Store", "Doc_id=22 And Class_id=0"), 1);
    EXPECT_EQ(one("Select Remarks From Doc_TreatmentStore").toString(), "رد 'عاجل'");
    // Each document holds exactly the saved pairs.
    for (int doc : {20, 21})
        EXPECT_EQ(docValues(doc), (std::map<int, std::string>{{1, "P"}, {2, "S"}})) << doc;
    EXPECT_EQ(s->log.back().remark, "Update properities Of Treatment:5");

    int folderOut = 0, classId = 0, parentId = 0;
    std::string rem, name, parentName, kw, data, folderData;
    // The record's folder, remarks, class, class name, keywords and values come back. folderData
    // is folder 4's own row.
    ASSERT_TRUE(cf().GetTreatmentProperties(9, folderOut, 5, rem, classId, name, parentId,
                                            parentName, kw, data, folderData));
    EXPECT_EQ(folderOut, 4);
    EXPECT_EQ(rem, "رد 'عاجل'");
    EXPECT_EQ(classId, 3);
    EXPECT_EQ(name, "Contracts");
    EXPECT_EQ(kw, "urgent");
    EXPECT_EQ(pairsOf(data), (std::map<int, std::string>{{1, "P"}, {2, "S"}}));
    EXPECT_EQ(folderData, "2;folder's");

    // A class without a Classes row: the name is empty, the record is still read.
    conn().execute("Update Doc_TreatmentStore Set Class_id=42");
    ASSERT_TRUE(cf().GetTreatmentProperties(9, folderOut, 5, rem, classId, name, parentId,
                                            parentName, kw, data, folderData));
    EXPECT_EQ(classId, 42);
    EXPECT_EQ(name, "");
}

TEST_P(CustomFields, AssignmentClassOfDocumentAndFolder)
{
    addDoc(12, 4);
    // Document 12 points to assignment 70, which has class 3, and folder 4 points to assignment
    // 71, which has class 4.
    conn().execute("Insert Into Doc_Assignent (Assignment_Id, Class_ID) Values (70, 3), (71, 4)");
    conn().execute("Update Doc_Store Set Current_Assignment_Id=70 Where Doc_id=12");
    conn().execute("Update Folders Set Current_Assignment_Id=71 Where Folder_id=4");
    addValue(12, 4, 0, 0, 0, 2, "doc");
    addValue(0, 4, 0, 0, 0, 2, "folder");

    int folderOut, docCls, folderCls, folderAsg, docAsg;
    std::string text = "x", docName, folderName, data, folderData;
    // Folder 99 is ignored when a document is named. text is cleared, the document's assignment
    // and class are reported, folderCls is 0, and the document's and folder's values come back
    // separately.
    ASSERT_TRUE(cf().GetAssignmentClass(99, 12, 1, folderOut, text, docCls, docName, folderCls,
                                        folderName, data, folderData, folderAsg, docAsg));
    EXPECT_EQ(text, "");
    EXPECT_EQ(folderOut, 4);
    EXPECT_EQ(docAsg, 70);
    EXPECT_EQ(docCls, 3);
    EXPECT_EQ(docName, "Contracts");
    EXPECT_EQ(folderCls, 0);
    EXPECT_EQ(data, "2;doc");
    EXPECT_EQ(folderData, "2;folder");

    // With doc 0 the folder's assignment and class are reported, docCls is 0, and data holds the
    // folder's own values.
    ASSERT_TRUE(cf().GetAssignmentClass(4, 0, 1, folderOut, text, docCls, docName, folderCls,
                                        folderName, data, folderData, folderAsg, docAsg));
    EXPECT_EQ(folderOut, 4);
    EXPECT_EQ(folderAsg, 71);
    EXPECT_EQ(folderCls, 4);
    EXPECT_EQ(folderName, "عقود");
    EXPECT_EQ(docCls, 0);
    EXPECT_EQ(data, "2;folder");
}

// --- Automatic numbers --------------------------------------------------------------------------

TEST_P(CustomFields, NextAutomaticNumberIsTheNumericMaximumPlusOne)
{
    // Three class-3 documents and one class-5 document. Only class 3 counts for field 9.
    addDoc(1, 4, 0, 3);
    addDoc(2, 4, 0, 3);
    addDoc(3, 4, 0, 3);
    addDoc(4, 4, 0, 5); // another class
    bool first = true;
    std::string v = "kept";
    // No values exist: first is set to true and v becomes "1", replacing "kept".
    cf().GetNextClassFieldValue(3, 9, first, v);
    EXPECT_TRUE(first);
    EXPECT_EQ(v, "1");

    // As text "9" sorts after "10", so the expected "11" shows the maximum is numeric. "not a
    // number" is ignored, and 500 belongs to class 5 so it is ignored too.
    addValue(1, 4, 0, 0, 0, 9, "9");
    addValue(2, 4, 0, 0, 0, 9, "10");
    addValue(3, 4, 0, 0, 0, 9, "not a number");
    addValue(4, 4, 0, 0, 0, 9, "500");
    cf().GetNextClassFieldValue(3, 9, first, v);
    EXPECT_FALSE(first);
    EXPECT_EQ(v, "11");
}

TEST_P(CustomFields, SavedAutomaticNumbersNeverRepeatAcrossSessions)
{
    addDoc(1, 4, 0, 3);
    addDoc(2, 4, 0, 3);
    addDoc(3, 4, 0, 3);
    addValue(1, 4, 0, 0, 0, 9, "9");
    addValue(1, 4, 0, 0, 0, 2, "x");
    // The folder's row (doc 0) with 10 must not raise the maximum.
    conn().execute("Insert Into QuarrimelInfo (Doc_id, Folder_ID, Field_id, Field_data) "
                   "Values (0, 4, 9, '10')"); // a folder's value does not count

    // A second session on the same database, so the two saves below run on separate contexts.
    StoreSession other(database().params(), root);
    std::string proposed[2];
    bool ok[2] = {false, false};
    std::atomic<int> proposedCount{0};
    // Each thread first gets a number, then spins until both have one. Both therefore read maximum
    // 9 before either saves, and both propose 10.
    auto run = [&](StoreSession& session, int i, int doc) {
        TCustomFieldStore store(*session.ctx);
        bool first = false;
        store.GetNextClassFieldValue(3, 9, first, proposed[i]);
        ++proposedCount;
        while (proposedCount < 2)
            std::this_thread::yield();
        // Each index of proposed and ok is written by one thread only and read after join.
        ok[i] = store.SaveClassData(4, doc, 0, "9;" + proposed[i] + "|2;y", 1);
    };
    std::thread a(run, std::ref(*s), 0, 2);
    std::thread b(run, std::ref(other), 1, 3);
    a.join();
    b.join();
    ASSERT_TRUE(ok[0]) << s->lastError;
    ASSERT_TRUE(ok[1]) << other.lastError;
    EXPECT_EQ(proposed[0], "10");
    EXPECT_EQ(proposed[1], "10");
    // Both saves succeed yet the stored numbers are 10 and 11. The second writer's duplicate was
    // moved past the first.
    EXPECT_EQ((std::set<std::string>{value(2, 9), value(3, 9)}),
              (std::set<std::string>{"10", "11"}));

    // Saving a document's own number again keeps it.
    const std::string own = value(2, 9);
    // Saving a document's own number again must keep it, so its own row never counts as a clash.
    ASSERT_TRUE(cf().SaveClassData(4, 2, 0, "9;" + own, 1));
    EXPECT_EQ(value(2, 9), own);
}

TEST_P(CustomFields, RecordAndItsDocumentsShareOneAutomaticNumber)
{
    addDoc(30, 4, 0, 3);
    // Document 30 already holds 11 in class 3.
    addValue(30, 4, 0, 0, 0, 9, "11");
    addTreatment(5, 4, 3);
    addDoc(20, 4, 5, 3);
    addDoc(21, 4, 5, 3);
    // Asking for 11, which document 30 holds, gives 12 to both documents of record 5 and to the
    // record's own values.
    ASSERT_TRUE(cf().UpdateTreatmentProperties("", "", 5, "9;11", 3, 1)) << s->lastError;
    EXPECT_EQ(value(20, 9), "12");
    EXPECT_EQ(value(21, 9), "12");
    std::string text;
    ASSERT_TRUE(cf().GetClassData(text, 0, 0, 5, 0, 0));
    EXPECT_EQ(text, "9;12");
    // Saved again, the record's documents do not count against each other.
    ASSERT_TRUE(cf().UpdateTreatmentProperties("", "", 5, "9;12", 3, 1)) << s->lastError;
    EXPECT_EQ(value(20, 9), "12");
    EXPECT_EQ(value(21, 9), "12");
}

// --- Value lists --------------------------------------------------------------------------------

TEST_P(CustomFields, ValueListItemsFromItsRowsOrItsTable)
{
    conn().execute("Insert Into ValueLists (List_id, List_name) Values (1, 'Colours')");
    // The rows are inserted out of order and one belongs to list 2. The result must hold only list
    // 1, ordered by Row_id as "id.text" joined by "|".
    conn().execute("Insert Into ValueListsD (List_id, Row_id, Row_data) Values "
                   "(1, 2, 'أزرق'), (1, 1, 'Red'), (2, 1, 'other list')");
    std::string items = "x";
    ASSERT_TRUE(cf().GetValueListItems(1, items)) << s->lastError;
    EXPECT_EQ(items, "1.Red|2.أزرق");
    // An unknown list succeeds with an empty result.
    ASSERT_TRUE(cf().GetValueListItems(9, items));
    EXPECT_EQ(items, "");

    conn().execute("Create Table Cities (City_id Integer, City_name Varchar(50))");
    conn().execute("Insert Into Cities Values (7, 'Riyadh')");
    // A list that names a table reads its key and name columns, giving "7.Riyadh".
    conn().execute("Insert Into ValueLists (List_id, List_name, Table_Name, Tb_Key, Tb_FieldName) "
                   "Values (3, 'Cities', 'Cities', 'City_id', 'City_name')");
    ASSERT_TRUE(cf().GetValueListItems(3, items)) << s->lastError;
    EXPECT_EQ(items, "7.Riyadh");

    // A table name carrying a second statement must be rejected with "Invalid name", and Cities
    // must still hold its row.
    conn().execute("Insert Into ValueLists (List_id, List_name, Table_Name, Tb_Key, Tb_FieldName) "
                   "Values (4, 'Bad', 'Cities; Delete From Cities', 'City_id', 'City_name')");
    EXPECT_FALSE(cf().GetValueListItems(4, items));
    EXPECT_NE(s->lastError.find("Invalid name"), std::string::npos) << s->lastError;
    EXPECT_EQ(count("Cities"), 1);
}

// --- Through the session module -----------------------------------------------------------------
