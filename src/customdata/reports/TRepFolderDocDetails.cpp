#include "customdata/reports/TRepFolderDocDetails.h"

#include "common/MainPageScreens.h"
#include "common/ReportFormat.h"
#include "common/ScreenKit.h"
#include "customdata/reports/ReportScreens.h"
#include "library/Tx11AdoConnection.h"
#include "platform/db/QueryResult.h"
#include "platform/report/MemoryRowSource.h"
#include "platform/report/Report.h"
#include "platform/web/Button.h"
#include "platform/web/CheckBox.h"
#include "platform/web/Edit.h"
#include "platform/web/Session.h"
#include "session/SessionContext.h"

#include <algorithm>
#include <map>
#include <set>

namespace web = platform::web;
namespace db = platform::db;
using web::Text;

namespace {

namespace txt {
const Text Caption{"معلومات عن مجلد", "Folder Details"};
const Text Description{"وثائق المجلد المختار، ومجلداته الفرعية عند الطلب، مجمعة حسب المجلد.",
                       "The documents of the chosen folder, and of its sub folders when asked, "
                       "grouped by folder."};
const Text Folder{"المجلد :", "Folder :"};
const Text PickFolder{"اختيار المجلد", "Choose the folder"};
const Text SubFolders{"اظهار المجلدات الفرعية", "Show sub Folders"};
} // namespace txt

const bool registered = [] {
    RegisterMainPageScreen("ShowRepFolderDocuments", ShowRepFolderDocuments,
                           TRepFolderDocDetails::kScreenKey);
    return true;
}();

} // namespace

std::vector<int> FolderTreeOrder(const std::vector<FolderLink>& folders, int root, bool subFolders)
{
    std::vector<int> out{root};
    if (!subFolders)
        return out;
    std::map<int, std::vector<int>> children;
    for (const FolderLink& f : folders)
        if (f.id != f.parent)
            children[f.parent].push_back(f.id);
    for (auto& [parent, ids] : children)
        std::sort(ids.begin(), ids.end());
    std::set<int> seen{root};
    // Depth first, pre-order, without recursion: a deep tree cannot exhaust the stack.
    std::vector<std::pair<int, std::size_t>> stack{{root, 0}};
    while (!stack.empty()) {
        auto& [id, next] = stack.back();
        const auto it = children.find(id);
        if (it == children.end() || next >= it->second.size()) {
            stack.pop_back();
            continue;
        }
        const int child = it->second[next++];
        if (!seen.insert(child).second)
            continue;
        out.push_back(child);
        stack.emplace_back(child, 0);
    }
    return out;
}

std::vector<int> RowsInTreeOrder(const std::vector<int>& order, const std::vector<int>& rowFolder,
                                 const std::vector<std::int64_t>& rowDoc)
{
    std::map<int, std::vector<int>> byFolder;
    for (std::size_t i = 0; i < rowFolder.size(); ++i)
        byFolder[rowFolder[i]].push_back(static_cast<int>(i));
    std::vector<int> out;
    std::set<std::int64_t> docs;
    for (int folder : order) {
        const auto it = byFolder.find(folder);
        if (it == byFolder.end())
            continue;
        for (int row : it->second) {
            const std::int64_t doc = row < static_cast<int>(rowDoc.size()) ? rowDoc[row] : 0;
            if (doc > 0 && !docs.insert(doc).second)
                continue;
            out.push_back(row);
        }
        byFolder.erase(it); // a folder listed twice in order gives its rows once
    }
    return out;
}

TRepFolderDocDetails::TRepFolderDocDetails(web::Session& s) : Form(s, kFormName)
{
    setBounds(0, 0, 560, 300);
    setAutoSize(true);
    const auto head = customdata::reports::AddReportHead(*this, txt::Caption, txt::Description,
                                                         [this] { Print(); });
    btnPRint = head.print;
    btnOk = head.close;
    customdata::reports::AddPickerRow(head.rows, txt::Folder, "xFolderName", "BtnGetFolder",
                                      txt::PickFolder, xFolderName, BtnGetFolder);
    BtnGetFolder->onClick = [this] { PickFolder(); };
    cbShowSubFolders = head.rows->addCheck("cbShowSubFolders", txt::SubFolders);
    customdata::reports::FinishReportScreen(*this);
}

void TRepFolderDocDetails::PickFolder()
{
    customdata::reports::PickFolder([this](int id, const std::string& name) {
        FolderId = id;
        xFolderName->setText(name);
    });
}

std::unique_ptr<platform::report::MemoryRowSource> TRepFolderDocDetails::BuildRows()
{
    SessionContext& m = CurrentSession();
    const bool sub = cbShowSubFolders->checked();
    const std::vector<int> order = customdata::reports::FolderAndSubFolders(FolderId, sub);

    std::string sql;
    m.GetProvSQL("FolderDetails", sql);
    std::string in;
    db::Params params{db::Variant(m.LoginUserInfo.User_id), db::Variant(m.LoginUserInfo.Parent_ID)};
    for (int id : order) {
        in += in.empty() ? "?" : ", ?";
        params.emplace_back(id);
    }
    sql += " where (SecFolderDoc.User_Id in (?, ?)) and (Folders.Folder_id in (" + in +
           ")) order by Folders.Parent_id, Folders.Folder_Code, Doc_Store.Doc_id";
    const db::QueryResult r = m.Conn.query(sql, params);

    const int folderCol = r.columnIndex("Folder_id"), docCol = r.columnIndex("Doc_id");
    std::vector<int> rowFolder;
    std::vector<std::int64_t> rowDoc;
    for (std::size_t i = 0; i < r.rowCount(); ++i) {
        rowFolder.push_back(r.value(i, folderCol).toInt());
        const db::Variant d = r.value(i, docCol);
        rowDoc.push_back(d.isNumeric() ? d.toInt64() : 0);
    }
    auto rows = customdata::reports::DocumentRowsOf(r, "frxDBDataset1", session().arabic(),
                                                    RowsInTreeOrder(order, rowFolder, rowDoc));
    return rows;
}

void TRepFolderDocDetails::Print()
{
    std::unique_ptr<platform::report::MemoryRowSource> rows = BuildRows();
    customdata::reports::PrintReport("FolderDetails", [&](platform::report::Report& r) {
        r.setVariable("FolderName", ReportTextValue(xFolderName->text()));
        r.setVariable("SubFolders", cbShowSubFolders->checked() ? "1" : "0");
        rows->first();
        r.addDataset(*rows);
    });
}

void ShowRepFolderDocuments()
{
    customdata::reports::ShowReportScreen(
        TRepFolderDocDetails::kFormName, TRepFolderDocDetails::kScreenKey,
        [] { return web::Session::current().create<TRepFolderDocDetails>(); });
}
