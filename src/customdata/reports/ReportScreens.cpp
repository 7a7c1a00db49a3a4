#include "customdata/reports/ReportScreens.h"

#include "common/AppTexts.h"
#include "common/DecorateForm.h"
#include "common/FileNames.h"
#include "common/Permissions.h"
#include "common/ReportLoading.h"
#include "common/ScreenKit.h"
#include "common/TDataFrTools.h"
#include "common/TFolderSearch.h"
#include "customdata/reports/TRepFolderDocDetails.h"
#include "library/LibUtils.h"
#include "library/Tx11AdoConnection.h"
#include "platform/base/Error.h"
#include "platform/db/QueryResult.h"
#include "platform/report/Report.h"
#include "platform/web/Button.h"
#include "platform/web/Edit.h"
#include "platform/web/Form.h"
#include "platform/web/Session.h"
#include "session/SessionContext.h"

namespace web = platform::web;
namespace rep = platform::report;

namespace customdata::reports {

namespace {
const web::Text PrintText{"طباعة", "Print"};
} // namespace

ReportHead AddReportHead(web::Form& f, const web::Text& caption, const web::Text& description,
                         std::function<void()> print)
{
    f.setCaption(caption);
    new kit::CaptionFrame(&f, "capTitle", caption, description);
    auto* bar = new kit::ButtonBar(&f);
    ReportHead head{};
    head.print = bar->addPrimary("btnPRint", PrintText);
    head.print->setGlyph("print");
    head.close = bar->addCancel("btnOk", kit::texts::Close);
    head.close->onClick = [&f] { f.close(); };
    head.print->onClick = std::move(print);

    web::Panel* content = kit::AddContent(&f, "pnlContent");
    head.rows = new kit::FieldRows(content, "rows");
    head.rows->setWidth(kit::kWholeLine);
    return head;
}

void AddPickerRow(kit::FieldRows* rows, const web::Text& caption, const char* edit,
                  const char* button, const web::Text& hint, web::Edit*& e, web::Button*& b)
{
    web::Panel* row = rows->addRow(caption, std::string("lbl") + edit);
    e = new web::Edit(row, edit);
    e->setReadOnly(true);
    e->setAlign(web::Align::Client);
    b = new web::Button(row, button, web::Text("..."));
    b->setHint(hint);
    b->setWidth(40);
    b->setAlign(web::Align::Right);
}

bool FinishReportScreen(web::Form& f)
{
    DecorateForm(&f, bsSizeable, fsNormal, poScreenCenter, {});
    if (CurrentSession().LoginUserInfo.User_id != 0)
        return true;
    f.close();
    return false;
}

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

// Row i of r as report values.
std::vector<rep::Value> valuesOf(const platform::db::QueryResult& r, std::size_t i)
{
    std::vector<rep::Value> row;
    for (std::size_t c = 0; c < r.columns.size(); ++c)
        row.push_back(toValue(r.value(i, static_cast<int>(c))));
    return row;
}

// Calls add for every row of r, or for the rows order names, in that order.
void eachRow(const platform::db::QueryResult& r, const std::vector<int>& order,
             const std::function<void(std::size_t)>& add)
{
    if (order.empty()) {
        for (std::size_t i = 0; i < r.rowCount(); ++i)
            add(i);
    } else {
        for (int i : order)
            add(static_cast<std::size_t>(i));
    }
}

} // namespace

std::unique_ptr<rep::MemoryRowSource> RowsOf(const platform::db::QueryResult& r,
                                             const std::string& name, const std::vector<int>& order)
{
    auto rows = std::make_unique<rep::MemoryRowSource>(name, columnNames(r));
    eachRow(r, order, [&](std::size_t i) { rows->addRow(valuesOf(r, i)); });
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
    eachRow(r, order, [&](std::size_t i) {
        std::vector<rep::Value> row = valuesOf(r, i);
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
    });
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
