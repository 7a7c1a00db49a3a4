#pragma once
// The report screens on both engines: the custom-data session (user 2 of group 1), the
// shipped templates in the data folder, helpers to read the PDFs a print leaves in the
// session's cache, and a small archive (folders, documents, assignments) to report on.
#include "../CustomDataFixture.h"
#include "platform/ini/SourceTree.h"
#include "platform/report/ReportTestSupport.h"

#include <filesystem>
#include <string>
#include <vector>

namespace reportstest {

namespace fs = std::filesystem;

// pdftotext's marks of right-to-left and embedded stretches (U+202A to U+202E) taken out.
inline std::string readText(const fs::path& pdf)
{
    std::string s = reporttest::pdfText(pdf);
    for (const char* mark : {"\u202A", "\u202B", "\u202C", "\u202D", "\u202E"})
        for (std::size_t at; (at = s.find(mark)) != std::string::npos;)
            s.erase(at, std::string(mark).size());
    return s;
}

class ReportsTest : public customdatatest::CustomDataTest {
protected:
    void SetUp() override
    {
        CustomDataTest::SetUp();
        if (HasFatalFailure())
            return;
        dbc->execute("Update secUsers Set Parent_id = 1 Where User_id = 2");
        dbc->execute("Insert Into secUsers (User_id, Parent_id, User_name, Features) Values "
                     "(1, 0, 'Staff', 63)");
        h.run([] { CurrentSession().LoginUserInfo.Parent_ID = 1; });
        const fs::path reports = fs::path(h.module->DataFolder) / "Reports";
        fs::create_directories(reports);
        for (const auto& e :
             fs::directory_iterator(platform::sourceTreePath() / "files" / "Reports"))
            fs::copy_file(e.path(), reports / e.path().filename(),
                          fs::copy_options::overwrite_existing);
    }
    void setLanguage(bool arabic)
    {
        h.run([&] {
            CurrentSession().LangRTL = arabic;
            platform::web::Session::current().setArabic(arabic);
        });
    }
    // The PDFs printed so far, oldest first by name.
    std::vector<fs::path> pdfs() const
    {
        std::vector<fs::path> out;
        if (fs::exists(h.module->CacheFolder()))
            for (const auto& e : fs::directory_iterator(h.module->CacheFolder()))
                if (e.path().extension() == ".pdf")
                    out.push_back(e.path());
        std::sort(out.begin(), out.end(), [](const fs::path& a, const fs::path& b) {
            return fs::last_write_time(a) < fs::last_write_time(b);
        });
        return out;
    }
    void clearPdfs()
    {
        for (const auto& p : pdfs())
            fs::remove(p);
    }

    // A folder; with a rights row for rightsUser (0: none).
    void folder(int id, int parent, const std::string& caption, int rightsUser = 2)
    {
        dbc->execute("Insert Into Folders (Folder_id, Parent_id, Caption, Map, Locked, User_id, "
                     "Owner_USer_ID, Folder_Code) Values (?, ?, ?, '', 0, 2, 2, ?)",
                     {id, parent, caption, std::to_string(parent) + ". " + std::to_string(id)});
        if (rightsUser)
            dbc->execute("Insert Into SecFolderDoc (User_id, Folder_ID, Doc_ID) Values (?, ?, 0)",
                         {rightsUser, id});
    }
    // A document whose current version (size bytes) was stored by user 1 ("Staff").
    void doc(int id, int folderId, const std::string& name, int size = 2048, int status = 0,
             int locked = 0, int holder = 0, int assignment = 0)
    {
        dbc->execute("Insert Into Doc_Store (Doc_id, Folder_id, Doc_name, Status_id, Locked, "
                     "User_id, Owner_USer_ID, Doc_ver, Current_Assignment_Id) "
                     "Values (?, ?, ?, ?, ?, ?, 1, 1, ?)",
                     {id, folderId, name, status, locked, holder, assignment});
        dbc->execute("Insert Into Doc_Ver (Folder_ID, Doc_id, Doc_ver, Doc_size, User_id) "
                     "Values (?, ?, 1, ?, 1)",
                     {folderId, id, size});
    }
    // An assignment made by user 1, with its member rows.
    void assignment(int id, int docId, const std::string& ids, int assignDate, int deadline,
                    int completed = 0, int completedBy = 0, int assumed = 0, int actual = 0)
    {
        dbc->execute("Insert Into Doc_Assignent (Assignment_Id, Assign_Date, Assign_Time, User_id, "
                     "Doc_ID, Assigned_to_IDS, Assigned_to_UserNames, DeadeLine_Date, Completed, "
                     "Completed_User_ID, Assumed_Days, Actual_Days) "
                     "Values (?, ?, 900, 1, ?, ?, ?, ?, ?, ?, ?, ?)",
                     {id, assignDate, docId, ids, "names of " + ids, deadline, completed,
                      completedBy, assumed, actual});
        std::size_t start = 0;
        while (start <= ids.size()) {
            std::size_t end = ids.find(',', start);
            if (end == std::string::npos)
                end = ids.size();
            const std::string one = ids.substr(start, end - start);
            if (!one.empty())
                dbc->execute("Insert Into Doc_Assignent_Users (Assignment_Id, User_id) Values (?, ?)",
                             {id, std::stoi(one)});
            start = end + 1;
        }
    }
};

} // namespace reportstest
