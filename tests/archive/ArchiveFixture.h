#pragma once
// A logged-in session on a database with the schema, an archive of folders and documents
// written as rows (the browser lists rows; the files behind them are not read), and helpers
// that drive the document browser headless.
#include "archive/TDocAdminForm.h"
#include "common/SessionHarness.h"
#include "library/LibUtils.h"
#include "library/Tx11AdoConnection.h"
#include "platform/db/QueryResult.h"
#include "platform/web/Session.h"
#include "security/SchemaTest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <boost/json.hpp>
#include <string>
#include <vector>

namespace archivetest {

inline const std::string B = "DocAdminForm.";

struct Rights {
    bool folderAdd = true, folderDel = true, folderMove = true, folderLock = true,
         folderAssign = true;
    bool docAdd = true, docDel = true, docCheck = true, docUndo = true, docMove = true,
         docEdit = true, docLock = true;
    bool openList = true; // "Open" on the browser's screen key
};

class ArchiveTest : public SchemaTest {
protected:
    void SetUp() override
    {
        SchemaTest::SetUp();
        if (HasFatalFailure())
            return;
        // Group 4 and its clerk 3, who may do everything in the store's eyes; user 5 is another.
        dbc->execute("Insert Into secUsers (User_id, Parent_id, User_name, Features, Folder_perm, "
                     "Doc_perm) Values (4, 0, 'Clerks', 0, 4095, 4095), "
                     "(3, 4, 'Clerk', 63, 4095, 4095), (5, 4, 'Other', 63, 4095, 4095)");
        h.connect(database().params());
        login();
    }

    void login(Rights r = Rights(), bool arabic = false)
    {
        h.run([&] {
            SessionContext& m = CurrentSession();
            m.LoginUserInfo.User_id = 3;
            m.LoginUserInfo.User_name = "Clerk";
            m.LoginUserInfo.Parent_ID = 4;
            auto& f = m.LoginUserInfo.secFolder;
            f.CanAdd = r.folderAdd, f.CanDel = r.folderDel, f.CanMove = r.folderMove,
            f.CanLock = r.folderLock, f.CanAssign = r.folderAssign;
            auto& d = m.LoginUserInfo.secDoc;
            d.CanAdd = r.docAdd, d.CanDel = r.docDel, d.CanCheck = r.docCheck,
            d.CanUndo = r.docUndo, d.CanMove = r.docMove, d.CanEdit = r.docEdit,
            d.CanLock = r.docLock, d.CanCopyOut = true;
            m.ScreenRights.clear();
            TzSecUsersFormPreviliges p;
            p.ScreenKey = TDocAdminForm::kScreenKey;
            p.CanOperate = r.openList;
            p.CanAdd = p.CanEdit = p.CanDel = true;
            m.ScreenRights.push_back(p);
            m.LangRTL = arabic;
            platform::web::Session::current().setArabic(arabic);
        });
    }

    // A folder row (its storage folder is not made: only the root and folders the browser
    // makes are deleted) with a rights row, so its documents are listed.
    void folder(int id, int parent, const std::string& caption, int locked = 0, int holder = 0)
    {
        dbc->execute("Insert Into Folders (Folder_id, Parent_id, Caption, Map, Locked, User_id, "
                     "Owner_USer_ID) Values (?, ?, ?, '', ?, ?, ?)",
                     {id, parent, caption, locked, holder, holder});
        dbc->execute("Insert Into SecFolderDoc (User_id, Folder_ID, Doc_ID) Values (4, ?, 0)",
                     {id});
    }
    // A document with one version stored by user 3.
    void doc(int id, int folderId, const std::string& name, int size = 2048, int status = 0,
             int locked = 0, int holder = 3, int assignment = 0)
    {
        dbc->execute("Insert Into Doc_Store (Doc_id, Folder_id, Doc_name, Status_id, Locked, "
                     "User_id, Owner_USer_ID, Doc_ver, Current_Assignment_Id) "
                     "Values (?, ?, ?, ?, ?, ?, 3, 1, ?)",
                     {id, folderId, name, status, locked, holder, assignment});
        dbc->execute("Insert Into Doc_Ver (Folder_ID, Doc_id, Doc_ver, Doc_size, User_id) "
                     "Values (?, ?, 1, ?, 3)",
                     {folderId, id, size});
    }

    void open()
    {
        h.run([] { ShowDocAdminForm(); });
    }
    // Runs f on the open browser inside a session event.
    template <class F> void onForm(F f)
    {
        h.run([&] {
            auto* b = dynamic_cast<TDocAdminForm*>(
                platform::web::Session::current().findForm(TDocAdminForm::kFormName));
            ASSERT_NE(b, nullptr);
            f(*b);
        });
    }
    bool shown(const std::string& form) const
    {
        const auto f = h.driver->shownForms();
        return std::find(f.begin(), f.end(), form) != f.end();
    }
    // The first cell of each row of a grid, in the grid's order.
    std::vector<std::string> firstCells(const std::string& grid)
    {
        std::vector<std::string> out;
        for (const auto& row : h.driver->gridRows(grid, 0, h.driver->gridTotal(grid)))
            out.push_back(row.front());
        return out;
    }
    // The names of the listed documents, in the list's order.
    std::vector<std::string> names() { return firstCells(B + "List"); }
    // A folder's item as the tree shows it: "id:caption".
    std::string node(const std::string& caption)
    {
        return std::to_string(
                   dbc->scalar("Select Folder_id From Folders Where Caption=?", {caption}).toInt()) +
               ":" + caption;
    }
    void selectFolder(const std::string& caption)
    {
        h.driver->selectNode(B + "Folders", node(caption));
    }
    // Clicks the row as the page does (it becomes the current and only selected row).
    void selectRow(int row)
    {
        h.driver->selectRows(B + "List", row, {row});
    }
    // A menu item's state: "" hidden, "on" shown and enabled, "off" shown and disabled.
    std::string item(const std::string& menu, const std::string& name)
    {
        return menuItemState(B + menu, name);
    }
    // The same for the menu control (its full name).
    std::string menuItemState(const std::string& control, const std::string& name)
    {
        for (const auto& v : h.driver->props(control).at("items").as_array()) {
            const auto& o = v.as_object();
            if (o.at("name").as_string() != name)
                continue;
            const auto flag = [&](const char* k) {
                auto* x = o.if_contains(k);
                return !x || !x->is_bool() || x->as_bool();
            };
            return !flag("visible") ? "" : flag("enabled") ? "on" : "off";
        }
        return "missing";
    }
    // The boxes shown since the last call, answered with their first button.
    std::vector<std::string> boxes() { return h.takeDialogs(); }
    int count(const std::string& table, const std::string& where, platform::db::Params p = {})
    {
        return dbc->scalar("Select Count(*) From " + table + " Where " + where, p).toInt();
    }

    sessiontest::SessionHarness h;
};

} // namespace archivetest
