#pragma once
// A database with the whole schema, a logged-in session driven headless, and helpers shared by
// the correspondence screen tests.
#include "common/Permissions.h"
#include "common/SessionHarness.h"
#include "platform/ini/SourceTree.h"
#include "security/SchemaTest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace corrtest {

inline const std::string NoRight = "You do not have permission to do this task";

// The program folder holds the shipped history and late-list templates.
inline void copyReports(const std::filesystem::path& home)
{
    const auto reports = home / "files" / "Reports";
    std::filesystem::create_directories(reports);
    for (const char* name : {"Treatment_History.fr3", "eTreatment_History.fr3",
                             "Treatment_Late.fr3", "eTreatment_Late.fr3",
                             "Treatment_Search.fr3", "eTreatment_Search.fr3"})
        std::filesystem::copy_file(platform::sourceTreePath() / "files" / "Reports" / name,
                                   reports / name);
}

class CorrScreenTest : public SchemaTest {
protected:
    void SetUp() override
    {
        SchemaTest::SetUp();
        if (HasFatalFailure())
            return;
        h.connect(database().params());
        login();
    }

    // User 2 of department 5 (employee 9), allowed every screen unless rights are given.
    void login(TScreenRights rights = {}, bool canAssign = true, bool arabic = false)
    {
        h.run([&] {
            SessionContext& m = CurrentSession();
            m.LoginUserInfo.User_id = 2;
            m.LoginUserInfo.Parent_ID = 1;
            m.LoginUserInfo.Dept_ID = 5;
            m.LoginUserInfo.Emp_Id = 9;
            m.LoginUserInfo.secFolder.CanAssign = canAssign;
            m.ScreenRights = std::move(rights);
            m.LangRTL = arabic;
            platform::web::Session::current().setArabic(arabic);
        });
    }
    static TScreenRights only(const std::string& key, bool open, bool add, bool edit, bool del)
    {
        TzSecUsersFormPreviliges r;
        r.ScreenKey = key;
        r.CanOperate = open;
        r.CanAdd = add;
        r.CanEdit = edit;
        r.CanDel = del;
        return {r};
    }
    bool shown(const std::string& form) const
    {
        const auto f = h.driver->shownForms();
        return std::find(f.begin(), f.end(), form) != f.end();
    }
    std::vector<std::string> column(const std::string& grid, int col)
    {
        std::vector<std::string> out;
        for (const auto& row : h.driver->gridRows(grid, 0, h.driver->gridTotal(grid)))
            out.push_back(row.at(col));
        return out;
    }
    void selectRowWith(const std::string& grid, const std::string& text)
    {
        const auto rows = h.driver->gridRows(grid, 0, h.driver->gridTotal(grid));
        for (std::size_t r = 0; r < rows.size(); ++r)
            if (std::find(rows[r].begin(), rows[r].end(), text) != rows[r].end())
                return h.driver->selectRow(grid, static_cast<int>(r));
        FAIL() << text << " is not listed in " << grid;
    }
    std::vector<std::string> clickAndConfirm(const std::string& path)
    {
        h.driver->click(path);
        if (h.driver->hasDialog() && h.driver->dialog().kind == "confirm")
            h.driver->answer(platform::web::mrYes);
        return h.takeDialogs();
    }
    std::vector<std::string> clickForBoxes(const std::string& path)
    {
        h.driver->click(path);
        return h.takeDialogs();
    }
    platform::db::Variant value(const std::string& sql, const platform::db::Params& p = {})
    {
        return dbc->scalar(sql, p);
    }

    // The PDFs the session has shown.
    std::vector<std::filesystem::path> pdfs() const
    {
        std::vector<std::filesystem::path> out;
        if (std::filesystem::exists(h.module->CacheFolder()))
            for (const auto& e : std::filesystem::directory_iterator(h.module->CacheFolder()))
                if (e.path().extension() == ".pdf")
                    out.push_back(e.path());
        return out;
    }

    sessiontest::SessionHarness h{"127.0.0.1", copyReports};
};

} // namespace corrtest
