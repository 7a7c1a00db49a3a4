#pragma once
// The shared fillers of the standard selection controls: the users-and-groups, department and
// folder trees (items "id:name", each carrying its row as a node record), id combos (items
// "id: name") with their select and read helpers, data-bound lookup combos, and a picture box
// loaded from a file. All database access goes through the session connection.
#include <memory>
#include <string>

namespace platform::db {
class Dataset;
}
namespace platform::web {
class ComboBox;
class DataSource;
class DBLookupCombo;
class Form;
class Image;
class TreeNode;
class TreeView;
} // namespace platform::web
class TDepTreeNode;
class TFolderTreeNode;
class TUserTreeNode;

// Rebuild tree from secUsers, department or Folders: rows with parent 0 are roots, every other
// row goes under its parent (whatever the order of the rows). A row whose parent is missing,
// or whose chain of parents loops, shows "<parent>: Not found" once and is left out. Names are
// the Arabic column on a right-to-left form. A query that cannot be opened leaves tree as it was.
void LoadUsersTree(platform::web::Form* form, platform::web::TreeView* tree);
void LoadDepartmentTree(platform::web::Form* form, platform::web::TreeView* tree);
void LoadFolderTree(platform::web::Form* form, platform::web::TreeView* tree);

// The record a tree item of those trees carries; nullptr for another item (or none).
TUserTreeNode* UserTreeNodeOf(const platform::web::TreeNode* node);
TDepTreeNode* DepTreeNodeOf(const platform::web::TreeNode* node);
TFolderTreeNode* FolderTreeNodeOf(const platform::web::TreeNode* node);
// The id of an item "id:name" (0 when the text does not start with a number).
int TreeItemId(const platform::web::TreeNode* node);

// Clears image, then shows folder + fileName unless fileName is empty or "0". A name that
// leaves folder, or a file that cannot be read, is written to the log and the image stays clear.
void LoadImages(const void* sender, platform::web::Image* image, const std::string& fileName,
                const std::string& folder);

// Clears combo and fills it from sql: items "<id>: <name>", the name from nameFieldA in an
// Arabic session and nameFieldE otherwise; with addAll the item allId + ":0" comes first.
void FillFilterCombo(platform::web::ComboBox* combo, const std::string& sql,
                     const std::string& idField, const std::string& nameFieldA,
                     const std::string& nameFieldE, bool unused, bool addAll,
                     const std::string& allId);
void FillIdCombo(platform::web::ComboBox* combo, const std::string& sql, const std::string& idField,
                 const std::string& nameFieldA, const std::string& nameFieldE);
// Selects the first item whose id is exactly id and returns its index; 0 (selection unchanged)
// when none has it.
int SelectIdComboItem(platform::web::ComboBox* combo, const std::string& id);
// id := the selected item's id, "0" when nothing is selected.
void GetIdComboValue(const platform::web::ComboBox* combo, std::string& id);

// Binds combo to dataField of its data source, listing listFieldA on a right-to-left form
// (listFieldE otherwise) from listSource, which shows lookupDataSet. With reopen,
// lookupDataSet is (re)opened on sql first (null when that fails).
void SetupDBLookupCombo(platform::web::Form* form, platform::web::DBLookupCombo* combo,
                        std::unique_ptr<platform::db::Dataset>& lookupDataSet,
                        platform::web::DataSource* listSource, const std::string& sql,
                        const std::string& dataField, const std::string& keyField,
                        const std::string& listFieldA, const std::string& listFieldE, bool reopen);
