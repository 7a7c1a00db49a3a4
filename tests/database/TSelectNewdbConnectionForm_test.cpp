// The source-database picker driven headless: an SQLite file inside the data folder (typed or
// uploaded) is accepted, paths that leave the folder (absolute, "..", a symbolic link) and
// files that are no database are refused; a PostgreSQL source is chosen by host, port and
// login, with a wrong server, an unknown database and a typed name that would be spliced
// into a connection string refused. Nothing is created or saved.
#include "common/SessionHarness.h"
#include "library/Tx11AdoConnection.h"
#include "database/ShellDbSupport.h"
#include "database/TSelectNewdbConnectionForm.h"

#include <boost/json.hpp>
#include <gtest/gtest.h>

#include <fstream>

namespace db = platform::db;
namespace fs = std::filesystem;

namespace {

const std::string P = "SelectNewdbConnectionForm.";

class SourcePickerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        h.run([] {
            CurrentSession().LoginUserInfo.User_id = 2;
            CurrentSession().LoginUserInfo.Parent_ID = 1;
        });
        data = fs::path(h.module->DataFolder);
        fs::create_directories(data);
    }
    void open()
    {
        result = 0;
        h.run([this] {
            ShowSelectNewdbConnection([this](TSelectNewdbConnectionForm& f, int r) {
                result = r;
                params = f.SourceParams;
                description = f.SourceConnectionString;
            });
        });
    }
    bool shown() const
    {
        const auto f = h.driver->shownForms();
        return std::find(f.begin(), f.end(), "SelectNewdbConnectionForm") != f.end();
    }
    // A small SQLite database with one table.
    void makeDatabase(const fs::path& file)
    {
        fs::create_directories(file.parent_path());
        Tx11AdoConnection c(db::ConnectionParams::sqlite(file));
        c.Open();
        c.execute("Create Table Cards (Id integer primary key, Name varchar(20))");
    }
    std::string finish()
    {
        h.driver->click(P + "btnFinish");
        const auto boxes = h.takeDialogs();
        return boxes.empty() ? std::string() : boxes.front();
    }
    void toEmbeddedPage()
    {
        open();
        ASSERT_TRUE(shown());
        h.driver->select(P + "rgEngine", TSelectNewdbConnectionForm::engEmbedded);
        h.driver->click(P + "btnNext");
        ASSERT_TRUE(h.driver->visible(P + "tsAccess"));
        ASSERT_TRUE(h.driver->visible(P + "btnFinish"));
    }

    sessiontest::SessionHarness h;
    fs::path data;
    int result = 0;
    db::ConnectionParams params;
    std::string description;
};

TEST_F(SourcePickerTest, SqliteFileInsideTheDataFolderIsChosen)
{
    makeDatabase(data / "Sources" / "old.db");
    toEmbeddedPage();
    EXPECT_EQ(finish(), "Please Fill The Database Path.") << "nothing chosen yet";
    h.driver->setChecked(P + "rbExistedDB_A", true);
    h.driver->type(P + "ExistedAccessDBName", "Sources/old.db");
    EXPECT_EQ(finish(), "");
    EXPECT_EQ(result, 1);
    EXPECT_FALSE(shown());
    EXPECT_EQ(params.engine, db::Engine::SQLite);
    EXPECT_EQ(fs::canonical(params.file), fs::canonical(data / "Sources" / "old.db"));
    EXPECT_EQ(description, "SQLite: Sources/old.db");
    Tx11AdoConnection c(params);
    c.Open();
    EXPECT_EQ(c.scalar("Select Count(*) From Cards").toInt(), 0);
}

TEST_F(SourcePickerTest, FilesOutsideTheDataFolderOrNoDatabaseAreRefused)
{
    const fs::path outside = h.home.path() / "outside.db";
    makeDatabase(outside);
    fs::create_directories(data / "Links");
    fs::create_symlink(outside, data / "Links" / "out.db");
    fs::create_directory_symlink(h.home.path(), data / "Links" / "up");
    {
        std::ofstream(data / "notes.db") << "not a database at all, just some text here";
    }

    struct Case {
        std::string typed, box;
    };
    const std::string outsideBox = "The file must lie inside the data folder.";
    const std::vector<Case> cases = {
        {"../outside.db", outsideBox},
        {"Sources/../../outside.db", outsideBox},
        {outside.string(), outsideBox},
        {"Links/out.db", outsideBox},
        {"Links/up/outside.db", outsideBox},
        {"missing.db", "The Specified File doesn't Exist."},
        {"notes.db", "Error While Attaching Database."},
    };
    toEmbeddedPage();
    h.driver->setChecked(P + "rbExistedDB_A", true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        h.driver->type(P + "ExistedAccessDBName", c.typed);
        EXPECT_EQ(finish(), c.box);
        EXPECT_TRUE(shown());
        EXPECT_EQ(result, 0);
    }
}

TEST_F(SourcePickerTest, UploadedFileLandsInTheDataFolder)
{
    const fs::path src = h.home.path() / "upload.db";
    makeDatabase(src);
    std::ifstream in(src, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    toEmbeddedPage();
    h.driver->setChecked(P + "rbExistedDB_A", true);
    h.driver->upload(P + "btnSelectAccessDB_A", {{"My Source.db", bytes}});
    const std::string typed = h.driver->text(P + "ExistedAccessDBName");
    EXPECT_EQ(typed.rfind("Temp/Org____", 0), 0u) << typed;
    EXPECT_TRUE(fs::is_regular_file(data / typed));
    EXPECT_EQ(finish(), "");
    EXPECT_EQ(result, 1);
    EXPECT_EQ(fs::canonical(params.file), fs::canonical(data / typed));
}

TEST_F(SourcePickerTest, PostgresSourceChosenByFields)
{
    if (testenv::pgConninfo().empty())
        GTEST_SKIP() << "QM_TEST_PG is not set";
    const TServerLogin l = shelltest::serverLogin();
    // A source database of this test's own.
    const std::string name = testenv::uniqueName("qm_src");
    {
        Tx11AdoConnection admin(l.Params(kServerMaintenanceDb));
        admin.Open();
        admin.execute("Create Database " + name);
    }
    struct Drop {
        TServerLogin l;
        std::string name;
        ~Drop()
        {
            try {
                Tx11AdoConnection admin(l.Params(kServerMaintenanceDb));
                admin.Open();
                admin.execute("Drop Database If Exists " + name);
            } catch (...) {
            }
        }
    } drop{l, name};

    open();
    h.driver->click(P + "btnNext");
    ASSERT_TRUE(h.driver->visible(P + "tsServer"));
    // Refusals on the server page keep the wizard there.
    h.driver->click(P + "btnNext");
    EXPECT_EQ(h.takeDialogs(), std::vector<std::string>{"Please Select PostgreSQL Server."});
    h.driver->type(P + "CbSqlServersList", l.host);
    h.driver->type(P + "ePort", l.port);
    h.driver->select(P + "rgLogin", 1);
    h.driver->type(P + "eUserName", l.user);
    h.driver->type(P + "ePassword", l.password + "-wrong");
    h.driver->click(P + "btnNext");
    const auto wrong = h.takeDialogs();
    if (!l.password.empty()) {
        EXPECT_EQ(wrong, std::vector<std::string>{"Invalid user name or password"});
        EXPECT_TRUE(h.driver->visible(P + "tsServer"));
        h.driver->type(P + "ePassword", l.password);
        h.driver->click(P + "btnNext");
        EXPECT_TRUE(h.takeDialogs().empty());
    }
    ASSERT_TRUE(h.driver->visible(P + "tsDatabase"));

    EXPECT_EQ(finish(), "Please Specify the Database.");
    h.driver->setChecked(P + "rbExistedDB", true);
    const auto listed = h.driver->items(P + "ExistingSQLDbName");
    EXPECT_NE(std::find(listed.begin(), listed.end(), name), listed.end());
    // A typed name that is not listed, also one made to extend a connection string.
    for (const std::string& typed : {name + "x", name + " password=x host=elsewhere"}) {
        // An editable combo: the browser sends the typed text with no item chosen.
        h.driver->pendingChanges()[h.driver->idOf(P + "ExistingSQLDbName")] =
            boost::json::object{{"value", -1}, {"text", typed}};
        h.driver->setChecked(P + "rbExistedDB", true);
        EXPECT_EQ(finish(), "The Specified Database doesn't Exist.");
    }
    h.driver->selectText(P + "ExistingSQLDbName", name);
    EXPECT_EQ(finish(), "");
    EXPECT_EQ(result, 1);
    EXPECT_EQ(params.engine, db::Engine::PostgreSQL);
    EXPECT_EQ(params.get("dbname"), name);
    EXPECT_EQ(params.get("host"), l.host);
    EXPECT_EQ(description.find(l.password.empty() ? "\x01" : l.password), std::string::npos)
        << "the description never carries the password";
    Tx11AdoConnection c(params);
    c.Open();
    EXPECT_EQ(c.scalar("Select 1").toInt(), 1);
}

TEST_F(SourcePickerTest, WrongServerStaysOnTheServerPageAndCancelGivesTwo)
{
    open();
    h.driver->click(P + "btnNext");
    h.driver->type(P + "CbSqlServersList", "127.0.0.1");
    h.driver->type(P + "ePort", "1");
    h.driver->click(P + "btnNext");
    EXPECT_EQ(h.takeDialogs(), std::vector<std::string>{"No connection authority to the server."});
    EXPECT_TRUE(h.driver->visible(P + "tsServer"));
    h.driver->click(P + "btnPrev");
    EXPECT_TRUE(h.driver->visible(P + "tsEngine"));
    EXPECT_FALSE(h.driver->enabled(P + "btnPrev"));
    h.driver->click(P + "btnCancel");
    EXPECT_EQ(result, 2);
    EXPECT_FALSE(shown());
}

TEST_F(SourcePickerTest, ArabicMessagesAndNobodyLoggedIn)
{
    h.run([] { platform::web::Session::current().setArabic(true); });
    toEmbeddedPage();
    h.driver->setChecked(P + "rbExistedDB_A", true);
    h.driver->type(P + "ExistedAccessDBName", "../x.db");
    EXPECT_EQ(finish(), "يجب أن يكون الملف داخل مجلد البيانات.");
    h.driver->type(P + "ExistedAccessDBName", "");
    EXPECT_EQ(finish(), "من فضلك قم بإدخال مسار قاعدة البيانات.");
    h.driver->click(P + "btnCancel");

    h.run([] { CurrentSession().LoginUserInfo.User_id = 0; });
    open();
    EXPECT_FALSE(shown());
}

} // namespace
