#include "customdata/TSetupValueList.h"

#include "common/AppTexts.h"
#include "common/Permissions.h"
#include "customdata/TGetObjectList.h"
#include "domain/customdata/RelationServices.h"
#include "domain/documents/DocStoreServices.h"
#include "library/Tx11AdoConnection.h"
#include "platform/db/Catalog.h"
#include "platform/db/Transaction.h"
#include "platform/web/Button.h"
#include "platform/web/Dialogs.h"
#include "platform/web/Edit.h"
#include "platform/web/FrameRegistry.h"
#include "platform/web/GroupBox.h"
#include "platform/web/Label.h"
#include "platform/web/TabSheet.h"
#include "session/SessionContext.h"

namespace web = platform::web;
namespace db = platform::db;
using namespace customdata;
using web::Text;

namespace {

namespace txt {
const Text Title{"القوائم قائمة مخصصة ", "Value Lists"};
const Text Description{
    "قوائم الاختيار للحقول المختارة وأعمدة القوائم في الجداول. تأخذ القائمة بنودها مما يكتب هنا "
    "أو من جدول موضوعات.",
    "Lists of choices for custom fields and list columns of object tables. A list takes its "
    "items from the rows typed here or from an object table."};
const Text Lists{"القوائم", "Lists"};
const Text Items{"بنود القائمة المختارة", "Items of the chosen list"};
const Text ListName{"اسم القائمة", "List name"};
const Text ObjectName{"اسم الموضوع", "Object Name"};
const Text ListKey{"مفتاح القائمة", "List Key"};
const Text ListText{"نص القائمة", "List text"};
const Text Value{"القيمة", "Value"};
const Text Add{"إضافة", "Add"};
const Text ObjectList{"قائمة من جدول...", "Object list..."};
const Text Refresh{"تحديث", "Refresh"};
const Text NoObject{"بنود مكتوبة", "Typed items"};
const Text FromTable{"من الجدول: ", "From the table: "};
const Text AskDelete{"سيتم إلغاء البند التالي:", "Attempt to delete the following class:"};
const Text ListNameRequired{"مطلوب اسم القائمة", "List name required"};
const Text FieldNameRequired{"اسم الحقل مطلوب", "Field name required"};
const Text BadItem{"لا يمكن أن يحتوي البند على الحرف \"|\" لأنه يفصل بين البنود.",
                   "An item cannot hold \"|\": it separates the items of a list."};
const Text ObjectItems{"بنود هذه القائمة تؤخذ من جدول الموضوعات، ولا تكتب هنا.",
                       "The items of this list come from its object table; they are not typed "
                       "here."};
const Text ChooseList{"من فضلك اختر قائمة أولاً.", "Please choose a list first."};
const Text InUse{"لا يمكن حذف هذا البيان لانه مستخدم بالفعل",
                 "This record can't be deleted because it is already used "};
const Text NotAColumn{"العمود المختار ليس من أعمدة الجدول.",
                      "The chosen column is not a column of the table."};
} // namespace txt

const bool registered = [] {
    web::registerFrameClass<TSetupValueList>(TSetupValueList::kClassName);
    return true;
}();
} // namespace

TSetupValueList::TSetupValueList(web::Control* parent, std::string name)
    : Frame(parent, std::move(name))
{
    FormCap = new kit::CaptionFrame(this, "FormCap", txt::Title, txt::Description);
    web::Panel* content = AddScrollContent(this, "pnlContent");

    web::GroupBox* lists = kit::AddGroup(content, "grpLists", txt::Lists);
    GValueList = std::make_unique<RowsGrid>(
        lists, "GValueList",
        std::vector<std::string>{"List_id", "List_name", "Table_Name", "Tb_Key", "Tb_FieldName"},
        std::vector<web::GridColumn>{
            Column("List_id", Text("#"), 60), Column("List_name", txt::ListName, 200),
            Column("Table_Name", txt::ObjectName, 160), Column("Tb_Key", txt::ListKey, 130),
            Column("Tb_FieldName", txt::ListText, 130)});
    GValueList->size(190);
    auto* listFields = new kit::FieldRows(lists, "fldLists");
    xList_name = listFields->addEdit("xList_name", txt::ListName, web::EditMode::Text, 64);
    web::Panel* objRow = listFields->addRow(txt::ObjectName, "lblxObjectList");
    xObjectList = new web::Label(objRow, "xObjectList");
    xObjectList->setAlign(web::Align::Client);
    web::Panel* listButtons = AddButtonLine(lists, "pnlListButtons");
    btn_Add_db = AddLineButton(listButtons, "btn_Add_db", txt::Add);
    btn_save_db = AddLineButton(listButtons, "btn_save_db", kit::texts::Save);
    btn_cancel_db = AddLineButton(listButtons, "btn_cancel_db", kit::texts::Cancel);
    btn_Del_db = AddLineButton(listButtons, "btn_Del_db", kit::texts::Delete);
    btnObjectList = AddLineButton(listButtons, "btnObjectList", txt::ObjectList);
    btnRefresh = AddLineButton(listButtons, "btnRefresh", txt::Refresh);

    web::GroupBox* items = kit::AddGroup(content, "grpItems", txt::Items);
    GValueListD = std::make_unique<RowsGrid>(
        items, "GValueListD", std::vector<std::string>{"Row_id", "Row_data"},
        std::vector<web::GridColumn>{Column("Row_id", Text("#"), 60),
                                     Column("Row_data", txt::Value, 400)});
    GValueListD->size(190);
    auto* rowFields = new kit::FieldRows(items, "fldItems");
    xRow_data = rowFields->addEdit("xRow_data", txt::Value, web::EditMode::Text, 64);
    web::Panel* rowButtons = AddButtonLine(items, "pnlRowButtons");
    btnAdd_db2 = AddLineButton(rowButtons, "btnAdd_db2", txt::Add);
    btnSave_db2 = AddLineButton(rowButtons, "btnSave_db2", kit::texts::Save);
    btnCancel_db2 = AddLineButton(rowButtons, "btnCancel_db2", kit::texts::Cancel);
    btn_Del_db2 = AddLineButton(rowButtons, "btn_Del_db2", kit::texts::Delete);

    ShowStoredRowOn(*GValueList, btn_cancel_db, newList_, [this] { showList(); });
    ShowStoredRowOn(*GValueListD, btnCancel_db2, newRow_, [this] { showRow(); });
    GValueList->grid->onDblClickRow = [this](int row) {
        GValueList->select(row);
        chooseObjectList();
    };
    btn_Add_db->onClick = [this] {
        RequireRight(kScreenKey);
        newList_ = true;
        xList_name->setText("");
        xObjectList->setCaption(txt::NoObject);
        GValueListD->load({});
        updateButtons();
    };
    btn_save_db->onClick = [this] { saveList(); };
    btn_Del_db->onClick = [this] { deleteList(); };
    btnObjectList->onClick = [this] { chooseObjectList(); };
    btnRefresh->onClick = [this] { btnRefreshClick(); };
    btnAdd_db2->onClick = [this] {
        RequireRight(kScreenKey);
        if (currentListId() == 0)
            Refuse(txt::ChooseList);
        newRow_ = true;
        xRow_data->setText("");
        updateButtons();
    };
    btnSave_db2->onClick = [this] { saveRow(); };
    btn_Del_db2->onClick = [this] { deleteRow(); };

    if (CurrentSession().LoginUserInfo.User_id != 0)
        FormCreate();
}

void TSetupValueList::FormCreate()
{
    LoadShowingErrors([this] { loadLists(0); });
}

void TSetupValueList::btnRefreshClick()
{
    newList_ = newRow_ = false;
    loadLists(currentListId());
}

int TSetupValueList::currentListId() const
{
    if (newList_)
        return 0;
    return ToInt(GValueList->cell(GValueList->current(), "List_id"));
}

void TSetupValueList::loadLists(int keepListId)
{
    GValueList->loadAt(QueryTexts("Select List_id, List_name, Table_Name, Tb_Key, Tb_FieldName "
                                  "From ValueLists Order By List_id"),
                       "List_id", keepListId);
    showList();
}

void TSetupValueList::showList()
{
    const int r = GValueList->current();
    xList_name->setText(GValueList->cell(r, "List_name"));
    const std::string table = GValueList->cell(r, "Table_Name");
    if (table.empty() || table == "0")
        xObjectList->setCaption(txt::NoObject);
    else
        xObjectList->setCaption(Text(txt::FromTable.ar + table + " (" +
                                         GValueList->cell(r, "Tb_Key") + ", " +
                                         GValueList->cell(r, "Tb_FieldName") + ")",
                                     txt::FromTable.en + table + " (" +
                                         GValueList->cell(r, "Tb_Key") + ", " +
                                         GValueList->cell(r, "Tb_FieldName") + ")"));
    loadRows(0);
}

void TSetupValueList::loadRows(int keepRowId)
{
    newRow_ = false;
    const int list = currentListId();
    GValueListD->loadAt(
        DetailRows(list,
                   "Select Row_id, Row_data From ValueListsD Where List_id=? Order By Row_id"),
        "Row_id", keepRowId);
    showRow();
}

void TSetupValueList::showRow()
{
    xRow_data->setText(GValueListD->cell(GValueListD->current(), "Row_data"));
    updateButtons();
}

void TSetupValueList::updateButtons()
{
    const bool hasList = GValueList->current() >= 0 && !newList_;
    btn_Del_db->setEnabled(hasList);
    btnObjectList->setEnabled(hasList);
    btn_cancel_db->setEnabled(newList_);
    btnAdd_db2->setEnabled(hasList);
    btnSave_db2->setEnabled(hasList && (newRow_ || GValueListD->current() >= 0));
    btnCancel_db2->setEnabled(newRow_);
    btn_Del_db2->setEnabled(hasList && !newRow_ && GValueListD->current() >= 0);
}

void TSetupValueList::saveList()
{
    RequireRight(kScreenKey);
    const std::string name = TrimText(xList_name->text());
    if (name.empty())
        Refuse(txt::ListNameRequired);
    int id = currentListId();
    if (newList_ || id == 0) {
        id = Db().InsertWithNextID("ValueLists", "List_id", [&](const db::Variant& key) {
                     Db().execute("Insert Into ValueLists (List_id, List_name, Vtype, Table_id) "
                                  "Values (?, ?, 0, 0)",
                                  {key, name});
                 }).toInt();
    } else {
        Db().execute("Update ValueLists Set List_name=? Where List_id=?", {name, id});
    }
    newList_ = false;
    loadLists(id);
}

void TSetupValueList::deleteList()
{
    RequireRight(kScreenKey);
    const int id = currentListId();
    if (id == 0)
        Refuse(txt::ChooseList);
    ConfirmDeleteUnused(
        [id](TRelationStore& rel) { return rel.IsValueListUsed(id); }, txt::InUse,
        txt::AskDelete, GValueList->cell(GValueList->current(), "List_name"),
        [id](TRelationStore& rel, int user) { return rel.DeleteValueList(id, user); },
        [this] { loadLists(0); });
}

void TSetupValueList::saveRow()
{
    RequireRight(kScreenKey);
    const int list = currentListId();
    if (list == 0)
        Refuse(txt::ChooseList);
    const std::string table = GValueList->cell(GValueList->current(), "Table_Name");
    if (!table.empty() && table != "0")
        Refuse(txt::ObjectItems);
    const std::string text = xRow_data->text();
    if (TrimText(text).empty())
        Refuse(txt::FieldNameRequired);
    // Items travel as "id.text|id.text": a "|" would split one item in two. A "." is kept
    // (readers split an item at its first ".", after the id).
    if (text.find('|') != std::string::npos)
        Refuse(txt::BadItem);
    int row = ToInt(GValueListD->cell(GValueListD->current(), "Row_id"));
    if (newRow_ || row == 0) {
        row = Db().InsertWithNextID(
                      "ValueListsD", "Row_id",
                      [&](const db::Variant& key) {
                          Db().execute("Insert Into ValueListsD (List_id, Row_id, Row_data) "
                                       "Values (?, ?, ?)",
                                       {list, key, text});
                      },
                      "List_id=?", {list})
                  .toInt();
    } else {
        Db().execute("Update ValueListsD Set Row_data=? Where List_id=? And Row_id=?",
                     {text, list, row});
    }
    newRow_ = false;
    loadRows(row);
}

void TSetupValueList::deleteRow()
{
    RequireRight(kScreenKey);
    const int list = currentListId();
    const int row = ToInt(GValueListD->cell(GValueListD->current(), "Row_id"));
    if (list == 0 || row == 0)
        Refuse(txt::ChooseList);
    Db().execute("Delete From ValueListsD Where List_id=? And Row_id=?", {list, row});
    loadRows(0);
}

void TSetupValueList::chooseObjectList()
{
    RequireRight(kScreenKey);
    const int list = currentListId();
    if (list == 0)
        Refuse(txt::ChooseList);
    ShowGetObjectList([this, list](TGetObjectList& f, int result) {
        if (result != web::mrOk || f.TableId <= 0)
            return;
        RequireRight(kScreenKey);
        // The columns are names that reach a statement: only the chosen table's own.
        db::Catalog cat(Db());
        const auto table = cat.findTable(f.TableName);
        if (!table || !cat.hasColumn(*table, f.ListKey) || !cat.hasColumn(*table, f.ListText))
            Refuse(txt::NotAColumn);
        Db().execute("Update ValueLists Set Table_id=?, Table_Name=?, Tb_Key=?, Tb_FieldName=?, "
                     "Vtype=1 Where List_id=?",
                     {f.TableId, f.TableName, f.ListKey, f.ListText, list});
        loadLists(list);
    });
}

void HostSetupValueList(web::TabSheet* tab)
{
    HostInTab<TSetupValueList>(tab, "SetupValueList");
}
