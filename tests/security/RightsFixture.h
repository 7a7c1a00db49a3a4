#pragma once
// A database of the real schema on each engine, opened as the session's connection class,
// with helpers to put accounts and rights rows in place and to photograph the rights tables.
#include "library/Tx11AdoConnection.h"
#include "platform/db/QueryResult.h"
#include "schema/SchemaInstaller.h"
#include "support/DbFixture.h"

#include <memory>
#include <optional>
#include <string>

namespace rightstest {

struct Masks {
    int folder = 0;
    int doc = 0;
    int treat = 0;
};

class RightsTest : public testenv::DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        if (HasFatalFailure())
            return;
        db = std::make_unique<Tx11AdoConnection>(database().params());
        db->Open();
        schema::SchemaInstaller::create(*db);
    }
    void TearDown() override
    {
        db.reset();
        DbTest::TearDown();
    }

    // A secUsers row; parent 0 makes a group.
    void addAccount(int id, int parent, const std::string& name, int features, Masks main,
                    const std::string& pass = {})
    {
        db->execute("Insert Into secUsers (User_id, Parent_id, User_name, User_pass, Features, "
                    "Folder_perm, Doc_perm, Treat_perm) Values (?, ?, ?, ?, ?, ?, ?, ?)",
                    {id, parent, name, pass, features, main.folder, main.doc, main.treat});
    }
    void addRow(int user, int folder, int doc, long long treatment, Masks m)
    {
        db->execute("Insert Into SecFolderDoc (User_id, Folder_ID, Doc_ID, Treatment_ID, "
                    "Folder_perm, Doc_perm, Treat_Perm) Values (?, ?, ?, ?, ?, ?, ?)",
                    {user, folder, doc, treatment, m.folder, m.doc, m.treat});
    }
    // The masks of one rights row, or nothing.
    std::optional<Masks> row(int user, int folder, int doc)
    {
        auto r = db->query("Select Folder_perm, Doc_perm, Treat_Perm From SecFolderDoc Where "
                           "User_id = ? And Folder_ID = ? And Doc_ID = ?",
                           {user, folder, doc});
        if (r.rowCount() == 0)
            return std::nullopt;
        return Masks{r.value(0, 0).toInt(), r.value(0, 1).toInt(), r.value(0, 2).toInt()};
    }
    int count(const std::string& table, const std::string& where = "1 = 1")
    {
        return static_cast<int>(
            db->scalar("Select Count(*) From " + table + " Where " + where).toInt64());
    }
    Masks mainMasks(int user, int* features = nullptr)
    {
        auto r = db->query("Select Features, Folder_perm, Doc_perm, Treat_perm From secUsers "
                           "Where User_id = ?",
                           {user});
        if (features)
            *features = r.value(0, 0).toInt();
        return Masks{r.value(0, 1).toInt(), r.value(0, 2).toInt(), r.value(0, 3).toInt()};
    }

    // Every row of the tables the rights code reads or writes, in key order, as text.
    std::string snapshot()
    {
        std::string s;
        for (const char* sql : {"Select * From secUsers Order By User_id",
                                "Select * From SecFolderDoc Order By User_id, Folder_ID, Doc_ID",
                                "Select * From secLog Order By Log_date, Log_time, User_id",
                                "Select * From secUsersList Order By User_id, Sec_ID"}) {
            const platform::db::QueryResult r = db->query(sql);
            for (std::size_t i = 0; i < r.rowCount(); ++i) {
                for (std::size_t c = 0; c < r.columns.size(); ++c)
                    s += r.value(i, static_cast<int>(c)).toString() + ",";
                s += "\n";
            }
            s += "--\n";
        }
        return s;
    }

    std::unique_ptr<Tx11AdoConnection> db;
};

} // namespace rightstest
