#pragma once
// A database with the whole schema, a logged-in session driven headless, and helpers shared by
// the correspondence screen tests.
#include "platform/ini/SourceTree.h"
#include "support/ScreenSessionTest.h"

#include <gtest/gtest.h>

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

class CorrScreenTest : public ScreenSessionTest {
protected:
    CorrScreenTest() : ScreenSessionTest(copyReports) {}
    void SetUp() override
    {
        SchemaTest::SetUp();
        if (HasFatalFailure())
            return;
        h.connect(database().params());
        login();
    }

    // User 2 is of department 5 (employee 9).
    void loggingIn(SessionContext& m) override
    {
        m.LoginUserInfo.Dept_ID = 5;
        m.LoginUserInfo.Emp_Id = 9;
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
};

} // namespace corrtest
