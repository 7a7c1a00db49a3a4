#pragma once
// A database with the whole schema, a session on it driven headless and logged in as user 2 of
// group 1, and the grid and dialog steps the screen tests share.
#include "common/Permissions.h"
#include "common/SessionHarness.h"
#include "security/SchemaTest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

class ScreenSessionTest : public SchemaTest {
protected:
    // prepareHome fills the program folder before the session starts (shipped templates, say).
    explicit ScreenSessionTest(std::function<void(const std::filesystem::path&)> prepareHome = {})
        : h("127.0.0.1", std::move(prepareHome))
    {
    }

    // User 2, allowed every screen unless rights are given; canAssign is the folder right.
    void login(TScreenRights rights = {}, bool canAssign = true, bool arabic = false)
    {
        h.run([&] {
            SessionContext& m = CurrentSession();
            m.LoginUserInfo.User_id = 2;
            m.LoginUserInfo.Parent_ID = 1;
            loggingIn(m);
            m.LoginUserInfo.secFolder.CanAssign = canAssign;
            m.ScreenRights = std::move(rights);
            m.LangRTL = arabic;
            platform::web::Session::current().setArabic(arabic);
        });
    }
    // What a fixture's user has besides (a department, say), set at each login.
    virtual void loggingIn(SessionContext&) {}

    bool shown(const std::string& form) const
    {
        const auto f = h.driver->shownForms();
        return std::find(f.begin(), f.end(), form) != f.end();
    }
    // Selects the row of a grid whose cells hold text.
    void selectRowWith(const std::string& grid, const std::string& text)
    {
        const auto rows = h.driver->gridRows(grid, 0, h.driver->gridTotal(grid));
        for (std::size_t r = 0; r < rows.size(); ++r)
            if (std::find(rows[r].begin(), rows[r].end(), text) != rows[r].end())
                return h.driver->selectRow(grid, static_cast<int>(r));
        FAIL() << text << " is not listed in " << grid;
    }
    std::vector<std::string> column(const std::string& grid, int col)
    {
        std::vector<std::string> out;
        for (const auto& row : h.driver->gridRows(grid, 0, h.driver->gridTotal(grid)))
            out.push_back(row.at(col));
        return out;
    }
    // Clicks, answers the confirmation with Yes, and answers the boxes that follow.
    std::vector<std::string> clickAndConfirm(const std::string& path)
    {
        h.driver->click(path);
        if (h.driver->hasDialog() && h.driver->dialog().kind == "confirm")
            h.driver->answer(platform::web::mrYes);
        return h.takeDialogs();
    }
    // Clicks and answers the boxes that follow.
    std::vector<std::string> clickForBoxes(const std::string& path)
    {
        h.driver->click(path);
        return h.takeDialogs();
    }
    platform::db::Variant value(const std::string& sql, const platform::db::Params& p = {})
    {
        return dbc->scalar(sql, p);
    }

    sessiontest::SessionHarness h;
};
