// The document dialogs driven headless on both engines, the way the document browser opens
// them: adding one document and many, the duplicate and name refusals, check-out and copy-out
// round trips through the session's cache, check-in, the preview's headers per type, a damaged
// stored file refused at check-out, and the history with its printed list.
#include "archive/DocDialogs.h"
#include "archive/TAddManyDocs.h"
#include "archive/TDocAdminForm.h"
#include "archive/TDocAddOne.h"
#include "archive/TDocCopy.h"
#include "archive/TDocHistory.h"
#include "archive/TDocumentCheckIn.h"
#include "common/Permissions.h"
#include "common/SessionHarness.h"
#include "common/TFormUrlView.h"
#include "platform/web/UrlFrame.h"
#include "domain/documents/DocStoreServices.h"
#include "domain/documents/FolderServices.h"
#include "library/Tx11AdoConnection.h"
#include "platform/db/QueryResult.h"
#include "platform/ini/SourceTree.h"
#include "platform/report/ReportTestSupport.h"
#include "platform/web/Grid.h"
#include "schema/SchemaInstaller.h"
#include "support/DbFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>

namespace fs = std::filesystem;
using platform::web::UploadPart;

namespace {

void copyTemplates(const fs::path& home)
{
    const fs::path reports = home / "files" / "Reports";
    fs::create_directories(reports);
    for (const char* t : {"DocHist.fr3", "eDocHist.fr3"})
        fs::copy_file(platform::sourceTreePath() / "files" / "Reports" / t, reports / t);
}

class DocDialogs : public testenv::DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        if (HasFatalFailure())
            return;
        schema::SchemaInstaller::createWithInitialData(conn(), {"Admins", "admin", "hash", "/tmp/"});
        conn().execute("Insert Into Folders (Folder_id, Parent_id, Caption, Doc_count, Map, "
                       "Locked, Owner_USer_ID, User_id, Folder_Code) "
                       "Values (1, 0, 'Archive', 0, '', 0, 2, 2, '0 . 1')");
        h.connect(database().params());
        login();
        h.run([&] {
            TModuleStoreContext mc(CurrentSession());
            folder = mc.folders().NewFolder(1, "Letters", "", 2);
        });
        ASSERT_GT(folder, 0);
    }
    void login(TScreenRights rights = {}, bool arabic = false)
    {
        h.run([&] {
            SessionContext& m = CurrentSession();
            m.LoginUserInfo.User_id = 2;
            m.ScreenRights = rights;
            m.LangRTL = arabic;
            platform::web::Session::current().setArabic(arabic);
        });
    }
    bool shown(const std::string& form) const
    {
        const auto f = h.driver->shownForms();
        return std::find(f.begin(), f.end(), form) != f.end();
    }
    // Adds one document through the dialog; the dialog's answer (1 Ok, 2 Cancel, 0 open).
    int addOne(const std::string& sentName, const std::string& content)
    {
        result = 0;
        h.run([&] { ShowDocAddOneInFolder([this](int r) { result = r; }, folder); });
        h.driver->upload("DocAddOne.UniFileUpload1", {UploadPart{sentName, content}});
        if (h.driver->hasDialog())
            return 0;
        h.driver->click("DocAddOne.btnOk");
        return result;
    }
    int docOf(const std::string& name)
    {
        auto v = conn().scalar("Select Doc_id From Doc_Store Where Doc_name=?", {name});
        return v.isNullOrEmpty() ? 0 : v.toInt();
    }
    int status(int doc)
    {
        return conn().scalar("Select Status_id From Doc_Store Where Doc_id=?", {doc}).toInt();
    }
    fs::path uploads() const { return h.home.path() / "files" / "Temp"; }
    // Regular files directly in the upload folder (the session's cache lives below it).
    int uploadFiles() const
    {
        int n = 0;
        if (fs::exists(uploads()))
            for (const auto& e : fs::directory_iterator(uploads()))
                n += e.is_regular_file();
        return n;
    }
    // Temporary files left in the archive's storage.
    int storageTemps() const
    {
        int n = 0;
        const fs::path root = h.home.path() / "files" / "Archive";
        if (fs::exists(root))
            for (const auto& e : fs::recursive_directory_iterator(root))
                n += e.is_regular_file() && e.path().has_extension();
        return n;
    }
    // The body of the last cache file the viewer was pointed at.
    platform::web::Reply fetchShown(const std::string& url) { return h.driver->fetch(url); }
    std::string header(const platform::web::Reply& r, const std::string& name)
    {
        for (auto& [k, v] : r.headers)
            if (k == name)
                return v;
        return {};
    }
    // The address the newest viewer window shows ('' when none is open).
    std::string viewerUrl()
    {
        std::string url;
        h.run([&] {
            for (auto* f : platform::web::Session::current().forms())
                if (auto* v = dynamic_cast<TFormUrlView*>(f); v && !v->closed())
                    url = v->URLFrame->url();
        });
        return url;
    }

    sessiontest::SessionHarness h{"127.0.0.1", copyTemplates};
    int folder = 0;
    int result = -1;
};
QM_DB_TEST_SUITE(DocDialogs);

TEST_P(DocDialogs, AddOneStoresTheUsersFileOnceAndRefusesItsCopy)
{
    result = 0;
    h.run([&] { ShowDocAddOneInFolder([this](int r) { result = r; }, folder); });
    h.driver->upload("DocAddOne.UniFileUpload1", {UploadPart{"C:\\scans\\Report.PDF", "%PDF-1 a"}});
    EXPECT_TRUE(h.takeDialogs().empty());
    // The user's own name is proposed; the browser's copy is already gone.
    EXPECT_EQ(h.driver->text("DocAddOne.xDocName"), "Report.PDF");
    EXPECT_EQ(uploadFiles(), 0);
    // A typed name keeps the upload's extension once.
    h.driver->type("DocAddOne.xDocName", "Report.pdf.final.PDF");
    h.driver->click("DocAddOne.btnOk");
    EXPECT_EQ(result, 1);
    const int doc = docOf("Report.final.PDF");
    ASSERT_GT(doc, 0);
    EXPECT_EQ(conn().scalar("Select Doc_count From Folders Where Folder_id=?", {folder}).toInt(), 1);
    EXPECT_EQ(storageTemps(), 0);

    // The same content again: refused at upload with the folder's path; nothing stored or left.
    h.run([&] { ShowDocAddOneInFolder([this](int r) { result = r; }, folder); });
    h.driver->upload("DocAddOne.UniFileUpload1", {UploadPart{"copy.pdf", "%PDF-1 a"}});
    const auto boxes = h.takeDialogs();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "The file already stored in the archive database under the following "
                        "folder:\nArchive\\Letters");
    EXPECT_TRUE(shown("DocAddOne"));
    h.driver->click("DocAddOne.btnOk");
    EXPECT_EQ(h.takeDialogs(), std::vector<std::string>{"No uploaded files"});
    h.driver->click("DocAddOne.btnCancel");
    EXPECT_EQ(result, 2);
    EXPECT_EQ(conn().scalar("Select Count(*) From Doc_Store").toInt(), 1);
    EXPECT_EQ(storageTemps(), 0);
    EXPECT_EQ(uploadFiles(), 0);

    // An upload replaced before Ok, then cancelled, leaves nothing in the storage.
    h.run([&] { ShowDocAddOneInFolder([this](int r) { result = r; }, folder); });
    h.driver->upload("DocAddOne.UniFileUpload1", {UploadPart{"one.txt", "first"}});
    h.driver->upload("DocAddOne.UniFileUpload1", {UploadPart{"two.txt", "second"}});
    EXPECT_EQ(h.driver->text("DocAddOne.xDocName"), "two.txt");
    h.driver->click("DocAddOne.btnCancel");
    EXPECT_EQ(storageTemps(), 0);
}

TEST_P(DocDialogs, AddOneRefusals)
{
    // Hostile names: only the last component counts; control characters, long names and odd
    // extensions are refused before anything is written.
    struct Case {
        std::string sent;
        std::string stored;  // '' when refused
        std::string message; // the start of the refusal
    };
    const Case cases[] = {
        {"../../../etc/cron.d/job.txt", "job.txt", ""},
        {"..\\..\\boot.ini", "boot.ini", ""},
        {"line\nbreak.txt", "", "The file name holds control characters"},
        {"run.sh\x01.txt", "", "The file name holds control characters"},
        {std::string(300, 'a') + ".txt", "", "The file name is longer than 256"},
        {"archive.tar-gz", "", "The file's extension must be 1 to 16"},
        {"README", "", "The file's extension must be 1 to 16"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sent);
        const int r = addOne(c.sent, "content " + std::to_string(++n));
        const auto boxes = h.takeDialogs();
        if (c.stored.empty()) {
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_EQ(boxes[0].rfind(c.message, 0), 0u) << boxes[0];
            h.driver->click("DocAddOne.btnCancel");
        } else {
            EXPECT_TRUE(boxes.empty());
            EXPECT_EQ(r, 1);
            EXPECT_GT(docOf(c.stored), 0);
        }
    }
    EXPECT_EQ(conn().scalar("Select Count(*) From Doc_Store").toInt(), 2);
    EXPECT_EQ(uploadFiles(), 0);
    EXPECT_EQ(storageTemps(), 0);

    // A locked folder: refused at Ok with the browser's text; the dialog answers Cancel.
    conn().execute("Update Folders Set Locked=1 Where Folder_id=?", {folder});
    EXPECT_EQ(addOne("late.txt", "late"), 2);
    EXPECT_EQ(h.takeDialogs(), std::vector<std::string>{"This folder is locked by another user."});
    EXPECT_EQ(docOf("late.txt"), 0);
    EXPECT_EQ(storageTemps(), 0);

    // Without the screen right the correspondence editor's entry opens nothing.
    TzSecUsersFormPreviliges none;
    none.ScreenKey = "Doc_Add_One";
    login({none});
    h.run([&] { ShowDocAddOne({}, folder, "", 5); });
    EXPECT_EQ(h.takeDialogs(),
              std::vector<std::string>{"You do not have permission to do this task"});
    EXPECT_FALSE(shown("DocAddOne"));
}

TEST_P(DocDialogs, AddManyKeepsEachFilesResult)
{
    ASSERT_EQ(addOne("stored.txt", "already here"), 1);
    result = 0;
    h.run([&] { archive::Dialogs().ShowAddManyDocs([this](int r) { result = r; }, folder, 0); });
    h.driver->upload("AddManyDocs.UniFileUpload1",
                     {UploadPart{"a.txt", "alpha"}, UploadPart{"again.txt", "already here"},
                      UploadPart{"bad\tname.txt", "beta"}, UploadPart{"b.txt", "bravo"},
                      UploadPart{"c.txt", "charlie"}});
    EXPECT_TRUE(h.takeDialogs().empty());
    EXPECT_EQ(uploadFiles(), 0);
    ASSERT_EQ(h.driver->gridTotal("AddManyDocs.List"), 5);
    // Untick c.txt (row 4): it is not stored.
    h.run([&] {
        auto* f = dynamic_cast<TAddManyDocs*>(
            platform::web::Session::current().findForm(TAddManyDocs::kFormName));
        auto rows = f->List->selectedRows();
        EXPECT_EQ(rows, (std::set<int>{0, 3, 4}));
        rows.erase(4);
        f->List->setSelectedRows(rows);
    });
    h.driver->click("AddManyDocs.btnOk");
    EXPECT_TRUE(h.takeDialogs().empty());
    std::vector<std::string> results;
    h.run([&] {
        auto* f = dynamic_cast<TAddManyDocs*>(
            platform::web::Session::current().findForm(TAddManyDocs::kFormName));
        for (const auto& e : f->entries())
            results.push_back(e.result);
    });
    ASSERT_EQ(results.size(), 5u);
    EXPECT_EQ(results[0], "Stored");
    EXPECT_EQ(results[1].rfind("The file already stored", 0), 0u) << results[1];
    EXPECT_NE(results[1].find("Archive\\Letters"), std::string::npos);
    EXPECT_EQ(results[2].rfind("The file name holds control characters", 0), 0u);
    EXPECT_EQ(results[3], "Stored");
    EXPECT_EQ(results[4], "Not chosen");
    EXPECT_GT(docOf("a.txt"), 0);
    EXPECT_GT(docOf("b.txt"), 0);
    EXPECT_EQ(docOf("c.txt"), 0);
    EXPECT_EQ(conn().scalar("Select Doc_count From Folders Where Folder_id=?", {folder}).toInt(), 3);
    // The dialog stays to show the results; its Ok then closes it, and the browser refreshes.
    EXPECT_EQ(result, 0);
    h.driver->click("AddManyDocs.btnOk");
    EXPECT_EQ(result, 1);
    EXPECT_EQ(storageTemps(), 0);

    // Nothing chosen: the system's text and nothing stored.
    h.run([&] { archive::Dialogs().ShowAddManyDocs({}, folder, 0); });
    h.driver->upload("AddManyDocs.UniFileUpload1", {UploadPart{"d.txt", "delta"}});
    h.run([&] {
        dynamic_cast<TAddManyDocs*>(platform::web::Session::current().findForm("AddManyDocs"))
            ->List->clearSelection();
    });
    h.driver->click("AddManyDocs.btnOk");
    EXPECT_EQ(h.takeDialogs(), std::vector<std::string>{"The file already stored in the archive "
                                                        "database under the following folder:"});
    h.driver->click("AddManyDocs.btnCancel");
    EXPECT_EQ(docOf("d.txt"), 0);
    EXPECT_EQ(storageTemps(), 0);
}

TEST_P(DocDialogs, CheckOutCheckInAndCopyOutRoundTrips)
{
    std::string v0(300000, '\0');
    for (std::size_t i = 0; i < v0.size(); ++i)
        v0[i] = static_cast<char>((i * 131) % 251);
    ASSERT_EQ(addOne("plan.bin", v0), 1);
    const int doc = docOf("plan.bin");

    // Check-out: the viewer shows the cached copy, served only to this session.
    h.run([&] { archive::Dialogs().ShowDocCopy({}, folder, doc, "plan.bin", ""); });
    EXPECT_TRUE(shown("DocCopy"));
    h.driver->click("DocCopy.btnOk");
    EXPECT_TRUE(h.takeDialogs().empty());
    EXPECT_EQ(status(doc), 1);
    const std::string url = viewerUrl();
    ASSERT_FALSE(url.empty());
    auto r = h.driver->fetch(url);
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.body, v0);
    EXPECT_EQ(header(r, "Content-Disposition").rfind("attachment", 0), 0u); // not a shown type

    // Check-in of an unchanged file is refused at upload; a changed one becomes version 1.
    h.run([&] { archive::Dialogs().ShowDocCheckIn([this](int x) { result = x; }, doc, folder, 0, ""); });
    h.driver->upload("DocumentCheckIn.UniFileUpload1", {UploadPart{"plan.bin", v0}});
    ASSERT_EQ(h.takeDialogs().size(), 1u);
    std::string v1 = v0;
    v1[1000] = 'X';
    h.driver->upload("DocumentCheckIn.UniFileUpload1", {UploadPart{"plan.bin", v1}});
    EXPECT_TRUE(h.takeDialogs().empty());
    h.driver->type("DocumentCheckIn.xRemarks", "signed copy");
    h.driver->click("DocumentCheckIn.btnOk");
    EXPECT_EQ(result, 1);
    EXPECT_EQ(status(doc), 0);
    EXPECT_EQ(conn().scalar("Select Doc_ver From Doc_Store Where Doc_id=?", {doc}).toInt(), 1);
    EXPECT_EQ(conn().scalar("Select Remarks From Doc_Ver Where Doc_id=? And Doc_ver=1", {doc})
                  .toString(),
              "signed copy");

    // Copy-out of several: each document its own cached copy.
    ASSERT_EQ(addOne("other.bin", "other"), 1);
    const int other = docOf("other.bin");
    h.run([&] {
        archive::Dialogs().ShowDocCopyList({}, folder, "", std::to_string(doc) + ":plan.bin|" +
                                                           std::to_string(other) + ":other.bin",
                                           "", "plan.bin | other.bin");
    });
    h.driver->click("DocCopy.btnOk");
    EXPECT_TRUE(h.takeDialogs().empty());
    EXPECT_EQ(h.driver->fetch(viewerUrl()).body, "other");
    EXPECT_EQ(h.driver->fetch(url).body, v0); // the first copy keeps its own name
    EXPECT_EQ(status(doc), 1);
    EXPECT_EQ(status(other), 1);
}

TEST_P(DocDialogs, PreviewShowsOnlySafeTypesInThePage)
{
    struct Case {
        std::string name, type;
        bool inlineShown, sandboxed;
    };
    const Case cases[] = {
        {"scan.png", "image/png", true, true},
        {"notes.txt", "text/plain; charset=utf-8", true, true},
        {"letter.pdf", "application/pdf", true, false},
        {"page.html", "application/octet-stream", false, false},
        {"logo.svg", "application/octet-stream", false, false},
        {"sheet.xlsx", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet", false,
         false},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string body = "<script>alert(" + std::to_string(++n) + ")</script>";
        ASSERT_EQ(addOne(c.name, body), 1);
        const int doc = docOf(c.name);
        h.run([&] { archive::Dialogs().ShowDocPreview(folder, doc, c.name); });
        EXPECT_TRUE(h.takeDialogs().empty());
        EXPECT_FALSE(shown("DocCopy")); // the preview runs without its dialog
        EXPECT_EQ(status(doc), 0);
        auto r = h.driver->fetch(viewerUrl());
        EXPECT_EQ(r.body, body);
        EXPECT_EQ(r.contentType, c.type);
        EXPECT_EQ(header(r, "Content-Disposition").rfind("inline", 0) == 0, c.inlineShown);
        EXPECT_EQ(header(r, "X-Content-Type-Options"), "nosniff");
        EXPECT_EQ(header(r, "Content-Security-Policy").rfind("sandbox;", 0) == 0, c.sandboxed);
    }
    // Another session does not get the file.
    const std::string url = viewerUrl();
    sessiontest::SessionHarness other;
    EXPECT_EQ(other.driver->fetch(url).status, 404);
}

TEST_P(DocDialogs, DamagedStoredFileIsRefusedAtCheckOut)
{
    std::string content;
    for (int i = 0; content.size() < 80000; ++i)
        content += std::to_string(i * 31 % 977) + ",";
    ASSERT_EQ(addOne("ledger.csv", content), 1);
    const int doc = docOf("ledger.csv");
    const std::string map =
        conn().scalar("Select Doc_map From Doc_Ver Where Doc_id=?", {doc}).toString();
    const std::string fmap =
        conn().scalar("Select Map From Folders Where Folder_id=?", {folder}).toString();
    const fs::path stored = h.home.path() / "files" / "Archive" / fmap / map;
    ASSERT_TRUE(fs::exists(stored));
    {
        std::fstream f(stored, std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(static_cast<std::streamoff>(fs::file_size(stored) / 2));
        f.put('\x5a');
        f.put('\xa5');
    }
    h.run([&] { archive::Dialogs().ShowDocCopy({}, folder, doc, "ledger.csv", ""); });
    h.driver->click("DocCopy.btnOk");
    const auto boxes = h.takeDialogs();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "The stored file of the document is damaged and cannot be opened.");
    EXPECT_EQ(status(doc), 0);
    EXPECT_TRUE(viewerUrl().empty());
}

TEST_P(DocDialogs, HistoryListsVersionsAndPrintsThem)
{
    for (const bool arabic : {false, true}) {
        SCOPED_TRACE(arabic);
        login({}, arabic);
        const std::string name = arabic ? "عقد.txt" : "contract.txt";
        ASSERT_EQ(addOne(name, std::string("v0 ") + (arabic ? "a" : "e")), 1);
        const int doc = docOf(name);
        conn().execute("Update Doc_Store Set Status_id=1 Where Doc_id=?", {doc});
        h.run([&] { archive::Dialogs().ShowDocCheckIn({}, doc, folder, 0, ""); });
        h.driver->upload("DocumentCheckIn.UniFileUpload1",
                         {UploadPart{name, std::string("v1 ") + (arabic ? "a" : "e")}});
        h.driver->type("DocumentCheckIn.xRemarks", "second draft");
        h.driver->click("DocumentCheckIn.btnOk");
        ASSERT_TRUE(h.takeDialogs().empty());

        h.run([&] { archive::Dialogs().ShowDocHistory(doc); });
        ASSERT_TRUE(shown("DocHistory"));
        EXPECT_EQ(h.driver->gridTotal("DocHistory.G2"), 2);
        EXPECT_EQ(h.driver->gridTotal("DocHistory.G"), 0);
        EXPECT_EQ(h.driver->caption("DocHistory.xDocName"), name);
        EXPECT_EQ(h.driver->caption("DocHistory.xCaption"), "Letters");
        EXPECT_EQ(h.driver->caption("DocHistory.xCurrentVer"), "1");
        EXPECT_EQ(h.driver->caption("DocHistory.xStatus"), arabic ? "فى الارشيف" : "In Archive");
        // A second document's history only brings the open window to the front.
        h.run([&] { archive::Dialogs().ShowDocHistory(doc + 1000); });
        EXPECT_EQ(h.driver->gridTotal("DocHistory.G2"), 2);

        const fs::path cache = h.module->CacheFolder();
        std::set<fs::path> before;
        if (fs::exists(cache))
            for (const auto& e : fs::directory_iterator(cache))
                before.insert(e.path());
        h.driver->click("DocHistory.btnPrint");
        EXPECT_TRUE(h.takeDialogs().empty());
        fs::path pdf;
        for (const auto& e : fs::directory_iterator(cache))
            if (e.path().extension() == ".pdf" && !before.count(e.path()))
                pdf = e.path();
        ASSERT_FALSE(pdf.empty());
        const std::string text = reporttest::pdfText(pdf);
        for (const std::string& s :
             arabic ? std::vector<std::string>{"تاريخ الوثيقة", "العملية", "second draft",
                                               "Letters"}
                    : std::vector<std::string>{"Document History", "File Name:", "contract.txt",
                                               "Operation", "second draft", "Letters"})
            EXPECT_NE(text.find(s), std::string::npos) << s << "\n" << text;
        // Dates print in the user's format, never as the stored number.
        const int today =
            conn().scalar("Select Date_in From Doc_Ver Where Doc_id=? And Doc_ver=0", {doc}).toInt();
        EXPECT_EQ(text.find(std::to_string(today)), std::string::npos) << text;
        EXPECT_NE(text.find(std::to_string(today / 10000)), std::string::npos) << text;
        if (arabic) {
            // Mirrored: the columns read from the right.
            std::istringstream lines(text);
            std::string line;
            bool found = false;
            while (std::getline(lines, line))
                if (line.find("العملية") != std::string::npos &&
                    line.find("تاريخ الإدخال") != std::string::npos) {
                    // The first column (date in) at the right end, the last (folder) at the left.
                    EXPECT_GT(line.find("تاريخ الإدخال"), line.find("العملية")) << line;
                    EXPECT_LT(line.find("مجلد الإصدار"), line.find("العملية")) << line;
                    found = true;
                }
            EXPECT_TRUE(found) << text;
        }
        h.driver->click("DocHistory.btnOk");
        EXPECT_FALSE(shown("DocHistory"));
    }
}

// The browser's loops over several selected documents, on stored files: a delete stops at the
// first refused document (the ones after it stay, files and all); a move goes on past a
// refused one and reports it.
TEST_P(DocDialogs, BrowserDeleteStopsAtARefusalAndMoveGoesOn)
{
    int bills = 0, drafts = 0;
    h.run([&] {
        TModuleStoreContext mc(CurrentSession());
        bills = mc.folders().NewFolder(1, "Bills", "", 2);
        drafts = mc.folders().NewFolder(1, "Drafts", "", 2);
        auto& u = CurrentSession().LoginUserInfo;
        u.secFolder.CanAdd = u.secFolder.CanDel = u.secFolder.CanMove = true;
        u.secDoc.CanDel = u.secDoc.CanMove = u.secDoc.CanEdit = true;
    });
    ASSERT_GT(bills, 0);
    const auto storedFile = [&](int doc) {
        // Where the document's folder keeps it.
        const auto r = conn().query(
            "Select Folders.Map, Doc_Ver.Doc_map From Doc_Store Inner Join Doc_Ver On "
            "Doc_Ver.Doc_id = Doc_Store.Doc_id Inner Join Folders On Folders.Folder_id = "
            "Doc_Store.Folder_id Where Doc_Store.Doc_id=?",
            {doc});
        return r.rowCount() == 0 ? fs::path()
                                 : h.home.path() / "files" / "Archive" / r.value(0, 0).toString() /
                                       r.value(0, 1).toString();
    };
    const auto folderOf = [&](int doc) {
        const auto v = conn().scalar("Select Folder_id From Doc_Store Where Doc_id=?", {doc});
        return v.isNullOrEmpty() ? 0 : v.toInt();
    };
    const std::string B = "DocAdminForm.";
    const auto chooseAll = [&](const std::string& caption) {
        h.driver->selectNode(B + "Folders", std::to_string(folder) + ":" + caption);
        ASSERT_EQ(h.driver->gridTotal(B + "List"), 3);
        h.driver->selectRows(B + "List", 0, {0, 1, 2});
    };

    // Delete: the second has lost its version rows, so the store refuses it.
    for (const char* n : {"a.txt", "b.txt", "c.txt"})
        ASSERT_EQ(addOne(n, std::string("body of ") + n), 1);
    int a = docOf("a.txt"), b = docOf("b.txt"), c = docOf("c.txt");
    const fs::path fileA = storedFile(a), fileC = storedFile(c);
    ASSERT_TRUE(fs::exists(fileA) && fs::exists(fileC));
    conn().execute("Delete From Doc_Ver Where Doc_id=?", {b});
    h.run([] { ShowDocAdminForm(); });
    chooseAll("Letters");
    h.driver->click(B + "btnDeleteDoc");
    ASSERT_TRUE(h.driver->hasDialog());
    h.driver->answer(platform::web::mrYes);
    auto boxes = h.takeDialogs();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find("(" + std::to_string(b) + ") not found"), std::string::npos);
    EXPECT_EQ(folderOf(a), 0);
    EXPECT_FALSE(fs::exists(fileA));
    EXPECT_EQ(folderOf(b), folder);
    EXPECT_EQ(folderOf(c), folder);
    EXPECT_TRUE(fs::exists(fileC));
    EXPECT_EQ(h.driver->gridTotal(B + "List"), 2);

    // Move: the middle one's stored file is gone; the other two reach the target with files.
    folder = drafts;
    for (const char* n : {"d.txt", "e.txt", "f.txt"})
        ASSERT_EQ(addOne(n, std::string("body of ") + n), 1);
    const int d = docOf("d.txt"), e = docOf("e.txt"), f = docOf("f.txt");
    fs::remove(storedFile(e));
    h.driver->click(B + "btnRefresh");
    chooseAll("Drafts");
    h.driver->click(B + "btnDocMove");
    ASSERT_TRUE(h.driver->hasDialog());
    h.driver->answer(platform::web::mrYes);
    ASSERT_TRUE(shown("SelectFolderForm"));
    h.driver->selectNode("SelectFolderForm.Folders", std::to_string(bills) + ":Bills");
    h.driver->click("SelectFolderForm.btnOk");
    boxes = h.takeDialogs();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find("missing"), std::string::npos) << boxes[0];
    EXPECT_EQ(folderOf(d), bills);
    EXPECT_EQ(folderOf(e), drafts);
    EXPECT_EQ(folderOf(f), bills);
    for (int moved : {d, f}) {
        const fs::path file = storedFile(moved);
        EXPECT_TRUE(fs::exists(file)) << file;
    }
    EXPECT_EQ(h.driver->gridTotal(B + "List"), 1);
}

} // namespace
