/*
 * Fills the shared selection controls from the session connection. The three tree loaders read
 * rows into TreeRow records through ReadTreeRows, each row holding a shared node record. BuildTree
 * then places the rows under their parents with an explicit work stack and attaches the records,
 * which TreeItemId and the NodeOf helpers read back. FillFilterCombo writes "id: name" items that
 * SelectIdComboItem and GetIdComboValue split at ":". SetupDBLookupCombo binds a lookup combo, and
 * LoadImages shows one file of a folder.
 */
#include "common/TreesAndCombos.h"

#include "common/AppLog.h"
#include "common/AppTexts.h"
#include "common/SessionData.h"
#include "common/TextUtils.h"
#include "library/LibUtils.h"
#include "library/TDepTreeNode.h"
#include "library/TFolderTreeNode.h"
#include "library/TUserTreeNode.h"
#include "library/Tx11AdoConnection.h"
#include "platform/db/Dataset.h"
#include "platform/web/ComboBox.h"
#include "platform/web/DBLookupCombo.h"
#include "platform/web/DataSource.h"
#include "platform/web/Form.h"
#include "platform/web/Image.h"
#include "platform/web/Session.h"
#include "platform/web/TreeView.h"
#include "session/SessionContext.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <unordered_map>
#include <vector>

namespace web = platform::web;
namespace db = platform::db;

namespace {

// One query row waiting for its place; attach holds the row's node record until BuildTree has made
// the item that carries it.
struct TreeRow {
    int id = 0, parentId = 0;
    std::string name;
    std::function<void(web::TreeNode*)> attach;
};

// The rows of sql in their order: the id, the parent, the shown name and the node record.
// makeRecord builds the record from the open dataset's current row.
template <class Node>
bool ReadTreeRows(web::Form* form, const std::string& sql,
                  const std::function<void(const db::Dataset&, Node&)>& fill,
                  std::vector<TreeRow>& rows)
{
    if (!SessionConnected())
        return false;
    std::unique_ptr<db::Dataset> q = OpenADOQuery(CurrentSession().Conn, sql, true);
    if (!q)
        return false;
    // The shown name is column 2 on a right-to-left form and column 3 otherwise; without a form
    // the session's language decides.
    const bool rtl = form ? form->rightToLeft() : IsArabicSession();
    for (q->first(); !q->eof(); q->next()) {
        TreeRow r;
        r.id = FieldAsInt(&q->field(0));
        r.parentId = FieldAsInt(&q->field(1));
        FieldAsTrimText(&q->field(rtl ? 2 : 3), r.name);
        // The record is shared with the lambda, so it outlives this loop step and is handed to the
        // item by setObject.
        auto node = std::make_shared<Node>();
        fill(*q, *node);
        r.attach = [node](web::TreeNode* item) { item->setObject(node); };
        rows.push_back(std::move(r));
    }
    return true;
}

// Places every row under its parent whatever the order of the rows: a row waits until its
// parent is placed. Rows still waiting at the end have a missing parent, or a chain of parents
// that loops without reaching a root; each is reported once and left out.
void BuildTree(web::TreeView* tree, std::vector<TreeRow>& rows)
{
    // Clearing inside the update bracket makes a reload replace the old items instead of adding to
    // them.
    tree->beginUpdate();
    tree->clear();
    std::unordered_map<int, web::TreeNode*> placed;
    std::unordered_map<int, std::vector<std::size_t>> waiting; // parent id -> rows
    // An explicit stack replaces recursion, so a deep chain of parents does not deepen the call
    // stack. Children are pushed in reverse so that they pop in row order.
    auto place = [&](std::size_t first, web::TreeNode* parentItem) {
        std::vector<std::pair<std::size_t, web::TreeNode*>> todo{{first, parentItem}};
        while (!todo.empty()) {
            auto [i, parent] = todo.back();
            todo.pop_back();
            TreeRow& r = rows[i];
            // The item text is "id:name", which TreeItemId parses back: id 12 named Sales gives
            // "12:Sales".
            auto* item = tree->add(parent, std::to_string(r.id) + ":" + r.name, r.id);
            r.attach(item);
            // The first item of an id is the one found again (as a search from the top would).
            if (placed.emplace(r.id, item).second) {
                // A duplicate id still gets its own item, but rows waiting for that id have
                // already moved under the first one, and later rows find the first one too.
                if (auto w = waiting.find(r.id); w != waiting.end()) {
                    std::vector<std::size_t> children = std::move(w->second);
                    waiting.erase(w);
                    for (auto it = children.rbegin(); it != children.rend(); ++it)
                        todo.emplace_back(*it, item);
                }
            }
        }
    };
    // Example: the rows (id 5, parent 3), (id 3, parent 0) and (id 8, parent 9) come in that
    // order. Row 5 waits under 3, row 3 becomes a root and takes 5 along, and row 8 stays waiting
    // because no row has id 9.
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const TreeRow& r = rows[i];
        if (r.parentId == 0)
            place(i, nullptr);
        else if (auto p = placed.find(r.parentId); p != placed.end())
            place(i, p->second);
        else
            waiting[r.parentId].push_back(i);
    }
    tree->endUpdate();
    std::vector<std::size_t> left;
    for (auto& [parent, list] : waiting)
        left.insert(left.end(), list.begin(), list.end());
    // Sorting gives the messages in row order rather than hash-map order. Each left row gives its
    // own message, so two rows under the same missing parent show that parent's id twice.
    std::sort(left.begin(), left.end());
    for (std::size_t i : left)
        ShowMainErrorMsg(ChooseText(std::to_string(rows[i].parentId) + ": غير موجود",
                                    std::to_string(rows[i].parentId) + ": Not found"));
}

void TrimmedText(const db::Dataset& q, int column, std::string& s)
{
    FieldAsTrimText(&q.field(column), s);
}

} // namespace

void LoadUsersTree(web::Form* form, web::TreeView* tree)
{
    if (!tree)
        return;
    std::vector<TreeRow> rows;
    if (!ReadTreeRows<TUserTreeNode>(
            form,
            "Select User_ID, Parent_id, User_name,User_name as User_namee From [secUsers] "
            "Order By Parent_id, User_ID;",
            [](const db::Dataset& q, TUserTreeNode& n) {
                n.User_ID = FieldAsInt(&q.field(0));
                n.Parent_ID = FieldAsInt(&q.field(1));
                TrimmedText(q, 2, n.UserName_a);
                TrimmedText(q, 3, n.UserNAme_e);
            },
            rows))
        return;
    BuildTree(tree, rows);
}

void LoadDepartmentTree(web::Form* form, web::TreeView* tree)
{
    if (!tree)
        return;
    std::vector<TreeRow> rows;
    if (!ReadTreeRows<TDepTreeNode>(
            form,
            "Select Dept_id, Parent_id, Name_a,Name_e From department Order By Parent_id, "
            "Dept_id;",
            [](const db::Dataset& q, TDepTreeNode& n) {
                n.Firm_ID = FieldAsInt(&q.field(0));
                n.Parent_ID = FieldAsInt(&q.field(1));
                TrimmedText(q, 2, n.FirmName_a);
                TrimmedText(q, 3, n.FirmName_e);
            },
            rows))
        return;
    BuildTree(tree, rows);
}

void LoadFolderTree(web::Form* form, web::TreeView* tree)
{
    if (!tree)
        return;
    std::vector<TreeRow> rows;
    if (!ReadTreeRows<TFolderTreeNode>(
            form,
            "Select Folder_id,Parent_id,Caption as Name_a ,Caption as Name_e  From Folders  "
            "ORDER BY parent_ID, [Folder_id] ",
            [](const db::Dataset& q, TFolderTreeNode& n) {
                n.Folder_id = FieldAsInt(&q.field(0));
                n.Parent_ID = FieldAsInt(&q.field(1));
                TrimmedText(q, 2, n.Caption);
            },
            rows))
        return;
    BuildTree(tree, rows);
}

TUserTreeNode* UserTreeNodeOf(const web::TreeNode* node)
{
    return node ? node->object<TUserTreeNode>() : nullptr;
}

TDepTreeNode* DepTreeNodeOf(const web::TreeNode* node)
{
    return node ? node->object<TDepTreeNode>() : nullptr;
}

TFolderTreeNode* FolderTreeNodeOf(const web::TreeNode* node)
{
    return node ? node->object<TFolderTreeNode>() : nullptr;
}

int TreeItemId(const web::TreeNode* node)
{
    if (!node)
        return 0;
    std::string token;
    // TokenBefore skips one leading ":" and StrToIntOrZero turns a text that is not a number into
    // 0, so "12:Sales" gives 12.
    TokenBefore(node->text(), ":", token);
    return StrToIntOrZero(token);
}

void LoadImages(const void*, web::Image* image, const std::string& fileName,
                const std::string& folder)
{
    if (!image)
        return;
    try {
        // Clearing first means every early return and every failure below leaves no picture shown.
        image->setUrl("");
        if (fileName.empty() || fileName == "0")
            return;
        const std::filesystem::path name(fileName);
        // An absolute or rooted name, or one with any ".." component, is refused before any file
        // is touched: "../a.png" and "sub/../a.png" both fail.
        bool escapes = name.has_root_path() || name.has_root_name();
        for (const auto& part : name)
            if (part == "..")
                escapes = true;
        if (escapes)
            throw std::runtime_error("the file name leaves its folder: " + fileName);
        // folder and fileName are joined as plain text, so folder has to end with its separator:
        // "pics/" + "a.png" is "pics/a.png", but "pics" + "a.png" is "picsa.png".
        const std::filesystem::path file(folder + fileName);
        if (!std::filesystem::is_regular_file(file))
            throw std::runtime_error("file not found: " + file.string());
        image->setUrl(image->session().cacheFileFrom(file, file.filename().string()));
    } catch (const std::exception& e) {
        AppendLogLine(std::string("LoadImages:") + e.what());
    }
}

void FillFilterCombo(web::ComboBox* combo, const std::string& sql, const std::string& idField,
                     const std::string& nameFieldA, const std::string& nameFieldE, bool,
                     bool addAll, const std::string& allId)
{
    if (!combo)
        return;
    std::unique_ptr<db::Dataset> q;
    // Without a connection, or when the query does not open, the combo is left with only the "All"
    // item, or with no items at all.
    if (SessionConnected())
        q = OpenADOQuery(CurrentSession().Conn, sql, true);
    std::vector<std::string> items;
    // TokenBefore reads allId back as this item's id: allId "-1" gives the item "-1:0" and the id
    // "-1".
    if (addAll)
        items.push_back(allId + ":0");
    if (q) {
        db::Field* id = q->findField(idField);
        db::Field* name = q->findField(IsArabicSession() ? nameFieldA : nameFieldE);
        for (q->first(); !q->eof(); q->next()) {
            std::string idText, nameText;
            FieldAsTextOrZero(id, idText);
            if (name && !name->isNull())
                nameText = name->asString();
            items.push_back(idText + ": " + nameText);
        }
        q->close();
    }
    combo->setItems(std::move(items));
    // Nothing is selected after filling, so GetIdComboValue yields "0" until an item is picked.
    combo->setItemIndex(-1);
}

void FillIdCombo(web::ComboBox* combo, const std::string& sql, const std::string& idField,
                 const std::string& nameFieldA, const std::string& nameFieldE)
{
    FillFilterCombo(combo, sql, idField, nameFieldA, nameFieldE, false, false, "");
}

int SelectIdComboItem(web::ComboBox* combo, const std::string& id)
{
    if (!combo)
        return 0;
    const auto& items = combo->items();
    for (std::size_t i = 0; i < items.size(); ++i) {
        std::string token;
        TokenBefore(items[i], ":", token);
        // The id is compared as text: the item "12: Sales" has the id "12", and "012" does not
        // match it.
        if (token == id) {
            combo->setItemIndex(static_cast<int>(i));
            return static_cast<int>(i);
        }
    }
    return 0;
}

void GetIdComboValue(const web::ComboBox* combo, std::string& id)
{
    id = "0";
    if (!combo)
        return;
    const int i = combo->itemIndex();
    // The range check covers itemIndex -1 (no selection) and an index past the end of the items.
    if (i >= 0 && i < static_cast<int>(combo->items().size()))
        TokenBefore(combo->items()[static_cast<std::size_t>(i)], ":", id);
}

void SetupDBLookupCombo(web::Form* form, web::DBLookupCombo* combo,
                        std::unique_ptr<db::Dataset>& lookupDataSet, web::DataSource* listSource,
                        const std::string& sql, const std::string& dataField,
                        const std::string& keyField, const std::string& listFieldA,
                        const std::string& listFieldE, bool reopen)
{
    if (!combo)
        return;
    // A failed reopen leaves lookupDataSet null, so listSource below shows no dataset. Without
    // reopen, the existing dataset is used as it is.
    if (reopen && !OpenLookupQuery(form, lookupDataSet, sql, false))
        lookupDataSet.reset();
    const bool rtl = form ? form->rightToLeft() : IsArabicSession();
    combo->setDataField(dataField);
    combo->setListField(rtl ? listFieldA : listFieldE);
    combo->setKeyField(keyField);
    combo->setListSource(listSource);
    if (listSource)
        listSource->setDataSet(lookupDataSet.get());
    // Binding again reloads the list from the dataset now shown.
    combo->setListSource(listSource);
}
