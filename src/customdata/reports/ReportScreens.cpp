#include "customdata/reports/ReportScreens.h"

#include "common/AppTexts.h"
#include "common/FileNames.h"
#include "common/Permissions.h"
#include "common/ReportLoading.h"
#include "common/TDataFrTools.h"
#include "common/TFolderSearch.h"
#include "customdata/reports/TRepFolderDocDetails.h"
#include "library/LibUtils.h"
#include "library/Tx11AdoConnection.h"
#include "platform/base/Error.h"
#include "platform/db/QueryResult.h"
#include "platform/report/Report.h"
#include "platform/web/Form.h"
#include "platform/web/Session.h"
#include "session/SessionContext.h"

namespace web = platform::web;
namespace rep = platform::report;

namespace customdata::reports {

void ShowReportScreen(const std::string& formName, const std::string& screenKey,
                      const std::function<web::Form*()>& create)
{
    web::Session& s = web::Session::current();
    if (web::Form* open = s.findForm(formName); open && !open->closed()) {
        open->bringToFront();
        return;
    }
    if (!GetScreenPermission(screenKey, "Open"))
        throw platform::UserError("ليس لديك الصلاحية لعمل هذه الوظيفة",
                                  "You do not have permission to do this task");
    web::Form* f = create();
    if (f && !f->closed())
        f->show();
}

int ReportPrinterIndex()
{
    try {
        return std::stoi(ReadIniValue("GenSetting", "DPrinterIndex", -1));
    } catch (const std::exception&) {
        return -1; // a setting that is no number: the default printer
    }
}

bool PrintReport(const std::string& baseName, const std::function<void(rep::Report&)>& fill)
{
    rep::Report report;
    if (!LoadReport(report, ChooseText("", "e") + baseName, ReportPrinterIndex()))
        return false;
    fill(report);
    DataFrTools().MyFrxShow(report);
    return true;
}

namespace {

rep::Value toValue(const platform::db::Variant& v)
{
    if (v.isNull())
        return rep::Value::null();
    if (v.isNumeric())
        return rep::Value::ofNumber(v.toDouble());
    return rep::Value::ofText(v.toString());
}

std::vector<std::string> columnNames(const platform::db::QueryResult& r)
{
    std::vector<std::string> names;
    for (const auto& c : r.columns)
        names.push_back(c.name);
    return names;
}

} // namespace

std::unique_ptr<rep::MemoryRowSource> RowsOf(const platform::db::QueryResult& r,
                                             const std::string& name, const std::vector<int>& order)
{
    auto rows = std::make_unique<rep::MemoryRowSource>(name, columnNames(r));
    const auto add = [&](std::size_t i) {
        std::vector<rep::Value> row;
        for (std::size_t c = 0; c < r.columns.size(); ++c)
            row.push_back(toValue(r.value(i, static_cast<int>(c))));
        rows->addRow(std::move(row));
    };
    if (order.empty()) {
        for (std::size_t i = 0; i < r.rowCount(); ++i)
            add(i);
    } else {
        for (int i : order)
            add(static_cast<std::size_t>(i));
    }
    return rows;
}

DocTexts DocumentTexts(double docSize, int locked, int statusId, const std::string& userName,
                       const std::string& lockUserName, bool arabic)
{
    DocTexts t;
    t.size = FileSizeText(docSize);
    if (locked == 1) {
        t.status = arabic ? "مغلق" : "Locked";
        t.currentUser = lockUserName;
    } else {
        if (statusId == 0)
            t.status = arabic ? "في الأرشيف" : "Archived";
        else if (statusId == 1)
            t.status = arabic ? "خارج الأرشيف" : "Checked-out";
        t.currentUser = userName;
    }
    return t;
}

std::unique_ptr<rep::MemoryRowSource> DocumentRowsOf(const platform::db::QueryResult& r,
                                                     const std::string& name, bool arabic,
                                                     const std::vector<int>& order)
{
    std::vector<std::string> fields = columnNames(r);
    for (const char* extra : {"DocSize", "DocStatus", "CurrentUser"})
        fields.push_back(extra);
    auto rows = std::make_unique<rep::MemoryRowSource>(name, fields);
    const int size = r.columnIndex("Doc_size"), locked = r.columnIndex("Locked"),
              status = r.columnIndex("Status_id"), user = r.columnIndex("User_name"),
              lockUser = r.columnIndex("lockUserName"), docId = r.columnIndex("Doc_id");
    const auto num = [&](std::size_t i, int c) {
        if (c < 0)
            return 0.0;
        const auto v = r.value(i, c);
        return v.isNumeric() ? v.toDouble() : 0.0;
    };
    const auto text = [&](std::size_t i, int c) {
        if (c < 0)
            return std::string();
        const auto v = r.value(i, c);
        return v.isNull() ? std::string() : Trim(v.toString());
    };
    const auto add = [&](std::size_t i) {
        std::vector<rep::Value> row;
        for (std::size_t c = 0; c < r.columns.size(); ++c)
            row.push_back(toValue(r.value(i, static_cast<int>(c))));
        if (docId >= 0 && r.value(i, docId).isNull()) {
            // A folder without documents: its document columns stay empty.
            row.insert(row.end(), 3, rep::Value::ofText(""));
        } else {
            const DocTexts t = DocumentTexts(num(i, size), static_cast<int>(num(i, locked)),
                                             static_cast<int>(num(i, status)), text(i, user),
                                             text(i, lockUser), arabic);
            row.push_back(rep::Value::ofText(t.size));
            row.push_back(rep::Value::ofText(t.status));
            row.push_back(rep::Value::ofText(t.currentUser));
        }
        rows->addRow(std::move(row));
    };
    if (order.empty()) {
        for (std::size_t i = 0; i < r.rowCount(); ++i)
            add(i);
    } else {
        for (int i : order)
            add(static_cast<std::size_t>(i));
    }
    return rows;
}

void PickFolder(std::function<void(int folderId, const std::string& folderName)> chosen)
{
    static thread_local int unusedId = 0;
    static thread_local std::string unusedName;
    ShowFolderSearch(
        [chosen = std::move(chosen)](TFolderSearch& f, int result) {
            if (result != web::mrOk || f.SelectedFolderId == 0)
                return;
            chosen(f.SelectedFolderId, f.SelectedFolderName);
        },
        unusedId, unusedName);
}

std::vector<int> FolderAndSubFolders(int root, bool subFolders)
{
    std::vector<FolderLink> links;
    if (subFolders) {
        const platform::db::QueryResult all =
            CurrentSession().Conn.query("Select Folder_id, Parent_id From Folders");
        for (std::size_t i = 0; i < all.rowCount(); ++i)
            links.push_back({all.value(i, 0).toInt(), all.value(i, 1).toInt()});
    }
    return FolderTreeOrder(links, root, subFolders);
}

} // namespace customdata::reports
