#include "customdata/TMigrateDb.h"

#include "common/AppTexts.h"
#include "common/Permissions.h"
#include "common/ProcRegistry.h"
#include "common/TClassGenForm.h"
#include "common/TClassSearch.h"
#include "customdata/TTableSearch.h"
#include "domain/customdata/ObjectTableServices.h"
#include "domain/customdata/TTable_Operation.h"
#include "domain/documents/DocStoreServices.h"
#include "library/Tx11AdoConnection.h"
#include "platform/db/Dataset.h"
#include "platform/db/Field.h"
#include "platform/web/Button.h"
#include "platform/web/CheckBox.h"
#include "platform/web/ComboBox.h"
#include "platform/web/Dialogs.h"
#include "platform/web/Edit.h"
#include "platform/web/FrameRegistry.h"
#include "platform/web/GroupBox.h"
#include "platform/web/Label.h"
#include "platform/web/ProgressBar.h"
#include "platform/web/Session.h"
#include "platform/web/TabSheet.h"
#include "session/SessionContext.h"

#include <algorithm>
#include <map>

namespace web = platform::web;
namespace db = platform::db;
using namespace customdata;
using web::Text;

namespace {

namespace txt {
const Text Title{"الموضوعات", "Objects Data"};
const Text Description{
    "صمم جدول موضوعات: اسمه، والفئة التي تعطيه حقوله، وأعمدته. ثم أنشئ الجدول، أو اختر جدولاً "
    "موجوداً وعدّله.",
    "Design an object table: its name, the class that gives it its fields, and its columns. "
    "Then create the table, or choose an existing one and change it."};
const Text TableName{"اسم الجدول", "Table name"};
const Text SelectTable{"اختيار جدول...", "Select table..."};
const Text Class{"الفئة", "Class"};
const Text ChooseClass{"اختيار الفئة...", "Choose class..."};
const Text NoClass{"لم تختر فئة", "No class chosen"};
const Text Columns{"أعمدة الجدول", "Columns of the table"};
const Text Name{"الاسم", "Name"};
const Text Type{"النوع", "Type"};
const Text AllowDuplicate{"يقبل التكرار", "Allow Duplicate"};
const Text Size{"الحجم", "Size"};
const Text DesignOrder{"ترتيب التصميم", "Design Oreder"};
const Text AllowNull{"يقبل الفراغ", "AllowNull"};
const Text ListName{"اسم القائمة", "List Name"};
const Text IsParent{"حقل الأب", "IS Parent"};
const Text AddRow{"إضافة عمود", "Add column"};
const Text SaveRow{"حفظ العمود", "Save column"};
const Text DeleteRow{"حذف العمود", "Delete column"};
const Text CreateTable{"انشاء الجدول", "Create Table"};
const Text UpdateTable{"تحديث الجدول", "Update table"};
const Text ImageToArchive{"صورة الى ارشيف", "Image To Archive"};
const Text ResetOrder{"الغاء الترتيب", "Reset Order"};
const Text EnterTableName{"ادخل اسم الجدول.", "Please Enter table Name."};
const Text SelectFieldType{"ادخل نوع حقل البيانات", "Please Select Field data type"};
const Text Done{"تمت  العملية بنجاح ", "Operation Completed Successfully"};
const Text Converted{"اكتمل التحويل", "Convert complted"};
const Text MainField{"هذه الحقول الاساسية لا يمكن حذفها ", "This Is Main Fields,Can't be deleted."};
const Text SelectClass{"من فضلك اختر الفئة ", "Please select class name "};
const Text ClassChange{"هذا التغيير قد يتسبب فى حذف بيانات الجدول ",
                       "This change will delete existing field data "};
const Text ConvertImages{"تحويل الصور الى ملفات على السيرفر", "Convert image to files on server "};
const Text Progress{"تقدم العملية", "Progress of the operation"};
const Text ChooseRow{"من فضلك اختر عموداً أولاً.", "Please choose a column first."};
const Text Types[] = {{"نص", "Text"},     {"رقم", "Number"},        {"تاريخ", "Date"},
                      {"وقت", "Time"},    {"منطقى", "logical"},      {"صوره", "Image"},
                      {"تزايد تلقائى", "Auto Increment"}, {"قائمة", "List"}};
} // namespace txt

const std::vector<int> kCodes{0, 1, 2, 3, 4, 6, 7, 8};

// Names a class load adds and a renamed row takes back, as the designer writes them.
bool protectedName(const std::string& name)
{
    for (const char* n :
         {"User_Id", "Card_Date", "Print_Card_Before_Expire", "Exp_date", "Print_count", "PImage"})
        if (name == n)
            return true;
    return false;
}

const bool registered = [] {
    web::registerFrameClass<TMigrateDb>(TMigrateDb::kClassName);
    RegisterProc("ObjecTEdit", ShowMigrateForm);
    return true;
}();

int intOf(const db::Dataset& d, int pos, const char* field)
{
    const db::Variant v = d.valueAt(pos, d[field].index());
    return v.isNullOrEmpty() ? 0 : v.toInt();
}

bool boolOf(const db::Dataset& d, int pos, const char* field)
{
    const db::Variant v = d.valueAt(pos, d[field].index());
    return !v.isNullOrEmpty() && v.toBool();
}

std::string textOf(const db::Dataset& d, int pos, const char* field)
{
    const db::Variant v = d.valueAt(pos, d[field].index());
    return v.isNullOrEmpty() ? std::string() : v.toString();
}

void appendBar(std::string& list, const std::string& entry)
{
    if (!list.empty())
        list += "|";
    list += entry;
}

std::string tempFolder()
{
    SessionContext& m = CurrentSession();
    return (m.DataFolder.empty() ? m.StartFolder : m.DataFolder) + "Temp/";
}

} // namespace

const std::vector<int>& TMigrateDb::TypeCodes()
{
    return kCodes;
}

std::string TMigrateDb::TypeLabel(int code)
{
    for (std::size_t i = 0; i < kCodes.size(); ++i)
        if (kCodes[i] == code)
            return InLanguage(txt::Types[i]);
    return {};
}

TMigrateDb::TMigrateDb(web::Control* parent, std::string name) : Frame(parent, std::move(name))
{
    // Its size in the frame host; in a tab it fills the tab.
    setWidth(1000);
    setHeight(640);
    FormCap = new kit::CaptionFrame(this, "FormCap", txt::Title, txt::Description);
    web::Panel* content = AddScrollContent(this, "pnlContent");

    auto* head = new kit::FieldRows(content, "fldTable");
    web::Panel* tableRow = head->addRow(txt::TableName, "lblxTableName");
    btnSelectTable = new web::Button(tableRow, "btnSelectTable", txt::SelectTable);
    btnSelectTable->setAlign(web::Align::Right);
    btnSelectTable->setWidth(kit::TextWidth(txt::SelectTable) + 32);
    xTableName = new web::Edit(tableRow, "xTableName");
    xTableName->setCaption(txt::TableName);
    xTableName->setMaxLength(static_cast<int>(TTable_Operation::kMaxNameLength));
    xTableName->setAlign(web::Align::Client);
    web::Panel* classRow = head->addRow(txt::Class, "lblxClassName");
    xClassID = new web::Button(classRow, "xClassID", txt::ChooseClass);
    xClassID->setAlign(web::Align::Right);
    xClassID->setWidth(kit::TextWidth(txt::ChooseClass) + 32);
    xClassName = new web::Label(classRow, "xClassName", txt::NoClass);
    xClassName->setAlign(web::Align::Client);

    web::GroupBox* columns = kit::AddGroup(content, "grpColumns", txt::Columns);
    G = std::make_unique<RowsGrid>(
        columns, "G",
        std::vector<std::string>{"Field_name", "DataType", "ISDublicate", "FSize", "Design_order",
                                 "AllowNull", "ListName", "IsParentF"},
        std::vector<web::GridColumn>{
            Column("Field_name", txt::Name, 180), Column("DataType", txt::Type, 110),
            Column("ISDublicate", txt::AllowDuplicate, 110, web::ColumnKind::Bool),
            Column("FSize", txt::Size, 70), Column("Design_order", txt::DesignOrder, 110),
            Column("AllowNull", txt::AllowNull, 100, web::ColumnKind::Bool),
            Column("ListName", txt::ListName, 140),
            Column("IsParentF", txt::IsParent, 90, web::ColumnKind::Bool)});
    G->size(230);
    auto* rows = new kit::FieldRows(columns, "fldColumn");
    xField_name = rows->addEdit("xField_name", txt::Name, web::EditMode::Text,
                                static_cast<int>(TTable_Operation::kMaxNameLength));
    xDataType = rows->addCombo("xDataType", txt::Type, TextsInLanguage(txt::Types));
    xFSize = rows->addEdit("xFSize", txt::Size, web::EditMode::Number, 5);
    xListName = rows->addCombo("xListName", txt::ListName);
    xDuplicate = rows->addCheck("xDuplicate", txt::AllowDuplicate);
    xAllowNull = rows->addCheck("xAllowNull", txt::AllowNull);
    xIsParentF = rows->addCheck("xIsParentF", txt::IsParent);
    web::Panel* rowButtons = AddButtonLine(columns, "pnlRowButtons");
    btnAddRow = AddLineButton(rowButtons, "btnAddRow", txt::AddRow);
    btnSaveRow = AddLineButton(rowButtons, "btnSaveRow", txt::SaveRow);
    btnCancelRow = AddLineButton(rowButtons, "btnCancelRow", kit::texts::Cancel);
    btnDeleteRow = AddLineButton(rowButtons, "btnDeleteRow", txt::DeleteRow);

    web::Panel* actions = AddButtonLine(content, "pnlActions");
    btnNewTable = AddLineButton(actions, "btnNewTable", txt::CreateTable);
    btnUpdate = AddLineButton(actions, "btnUpdate", txt::UpdateTable);
    btnImageArchive = AddLineButton(actions, "btnImageArchive", txt::ImageToArchive);
    btnResetOrder = AddLineButton(actions, "btnResetOrder", txt::ResetOrder);
    Bar = new web::ProgressBar(content, "Bar");
    Bar->setWidth(kit::kWholeLine);
    Bar->setHint(txt::Progress); // its name for screen readers

    db = std::make_unique<db::Dataset>();
    TTable_Operation::CreateExtDBForSchema(*db);

    ShowStoredRowOn(*G, btnCancelRow, newRow_, [this] { showRow(); });
    xDataType->onChange = [this] {
        const bool list = xDataType->itemIndex() == 7;
        xListName->setEnabled(list);
        xIsParentF->setEnabled(list);
    };
    btnAddRow->onClick = [this] {
        RequireRight(kScreenKey);
        newRow_ = true;
        xField_name->setText("");
        xDataType->setItemIndex(-1); // code 100 until saved
        xFSize->setText("250");
        xDuplicate->setChecked(true);
        xAllowNull->setChecked(true);
        xListName->setItemIndex(0);
        xIsParentF->setChecked(false);
        xListName->setEnabled(false);
        xIsParentF->setEnabled(false);
        btnCancelRow->setEnabled(true);
        btnDeleteRow->setEnabled(false);
        btnSaveRow->setEnabled(true);
    };
    btnSaveRow->onClick = [this] { saveRow(); };
    btnDeleteRow->onClick = [this] { deleteRow(); };
    xClassID->onClick = [this] { xClassIDClick(); };
    btnSelectTable->onClick = [this] { btnSelectTableClick(); };
    btnNewTable->onClick = [this] { btnNewTableClick(); };
    btnUpdate->onClick = [this] { btnUpdateClick(); };
    btnImageArchive->onClick = [this] { btnImageArchiveClick(); };
    btnResetOrder->onClick = [this] { btnResetOrderClick(); };

    if (CurrentSession().LoginUserInfo.User_id != 0)
        LoadShowingErrors([this] { loadLists(); });
    showGrid(0);
}

TMigrateDb::~TMigrateDb() = default;

void TMigrateDb::loadLists()
{
    // Read again at each load: lists may have been made in the tab beside this one.
    ValueListChoices lists = LoadValueListChoices();
    listIds_ = std::move(lists.ids);
    xListName->setItems(lists.names);
}

void TMigrateDb::setTableButtons(bool create, bool update)
{
    btnNewTable->setEnabled(create);
    btnUpdate->setEnabled(update);
    btnImageArchive->setEnabled(update);
}

void TMigrateDb::showGrid(int keepRow)
{
    std::map<int, std::string> listNames;
    for (std::size_t i = 1; i < listIds_.size(); ++i)
        listNames[listIds_[i]] = xListName->items()[i];
    std::vector<std::vector<std::string>> rows;
    for (int pos = 0; pos < db->recordCount(); ++pos) {
        const int code = intOf(*db, pos, "Data_type");
        rows.push_back({textOf(*db, pos, "Field_name"), TypeLabel(code),
                        intOf(*db, pos, "Duplicate") == 1 ? "True" : "False",
                        textOf(*db, pos, "FSize"), textOf(*db, pos, "Design_order"),
                        boolOf(*db, pos, "AllowNull") ? "True" : "False",
                        code == TTable_Operation::ctList ? listNames[intOf(*db, pos, "List_ID")]
                                                         : std::string(),
                        boolOf(*db, pos, "IsParentF") ? "True" : "False"});
    }
    G->load(std::move(rows), keepRow);
    newRow_ = false;
    showRow();
}

void TMigrateDb::showRow()
{
    const int r = G->current();
    const bool has = r >= 0;
    btnSaveRow->setEnabled(has);
    btnDeleteRow->setEnabled(has);
    btnCancelRow->setEnabled(false);
    if (!has) {
        xField_name->setText("");
        xDataType->setItemIndex(-1);
        xFSize->setText("");
        return;
    }
    xField_name->setText(textOf(*db, r, "Field_name"));
    const int code = intOf(*db, r, "Data_type");
    const auto it = std::find(kCodes.begin(), kCodes.end(), code);
    xDataType->setItemIndex(it == kCodes.end() ? -1 : static_cast<int>(it - kCodes.begin()));
    xFSize->setText(textOf(*db, r, "FSize"));
    xDuplicate->setChecked(intOf(*db, r, "Duplicate") == 1);
    xAllowNull->setChecked(boolOf(*db, r, "AllowNull"));
    xListName->setItemIndex(ItemOfId(listIds_, std::to_string(intOf(*db, r, "List_ID")), 0));
    xIsParentF->setChecked(boolOf(*db, r, "IsParentF"));
    const bool list = code == TTable_Operation::ctList;
    xListName->setEnabled(list);
    xIsParentF->setEnabled(list);
}

void TMigrateDb::appendRow(const std::string& name, int code, int duplicate, int order, bool list,
                           int listId)
{
    db->append();
    (*db)["Field_id"].setAsInteger(db->recordCount() + 1);
    (*db)["Field_name"].setAsString(name);
    (*db)["Data_type"].setAsInteger(code);
    (*db)["Duplicate"].setAsInteger(duplicate);
    (*db)["ISDublicate"].setAsBoolean(duplicate == 1);
    (*db)["FSize"].setAsInteger(250);
    (*db)["ISIMAge"].setAsBoolean(code == TTable_Operation::ctImage);
    (*db)["Design_order"].setAsInteger(order);
    (*db)["AllowNull"].setAsBoolean(true);
    (*db)["ISList"].setAsBoolean(list);
    (*db)["List_ID"].setAsInteger(listId);
    (*db)["IsParentF"].setAsBoolean(false);
    db->post();
}

void TMigrateDb::saveRow()
{
    RequireRight(kScreenKey);
    const int r = newRow_ ? -1 : G->current();
    if (!newRow_ && r < 0)
        Refuse(txt::ChooseRow);
    std::string name = TrimText(xField_name->text());
    if (name.empty())
        RaiseErrorMsg(InLanguage(txt::SelectFieldType));
    const int typeItem = xDataType->itemIndex();
    const int code = typeItem < 0 ? TTable_Operation::ctText : kCodes[typeItem];
    const std::string oldName = r >= 0 ? textOf(*db, r, "Field_name") : std::string();
    bool keepName = false;
    if (r >= 0 && (protectedName(oldName) ||
                   (ExistingTable && TTable_Operation::IsMainColumn(oldName)))) {
        // The columns the program fills itself keep their names.
        name = oldName;
        keepName = true;
    }
    const int listItem = xListName->itemIndex();
    const int listId =
        code == TTable_Operation::ctList && listItem > 0 && listItem < int(listIds_.size())
            ? listIds_[listItem]
            : 0;
    const int size = ToInt(xFSize->text());
    if (r >= 0) {
        db->setRecNo(r + 1);
        db->edit();
    } else {
        db->append();
        (*db)["Field_id"].setAsInteger(db->recordCount());
        (*db)["Design_order"].setAsInteger(0);
        (*db)["ISIMAge"].setAsBoolean(false);
    }
    (*db)["Field_name"].setAsString(name);
    if (!keepName) {
        (*db)["Data_type"].setAsInteger(code);
        (*db)["FSize"].setAsInteger(size > 0 ? size : 250);
        (*db)["Duplicate"].setAsInteger(xDuplicate->checked() ? 1 : 0);
        (*db)["ISDublicate"].setAsBoolean(xDuplicate->checked());
        (*db)["AllowNull"].setAsBoolean(xAllowNull->checked());
        (*db)["ISIMAge"].setAsBoolean(code == TTable_Operation::ctImage);
        (*db)["ISList"].setAsBoolean(code == TTable_Operation::ctList);
        (*db)["List_ID"].setAsInteger(listId);
        (*db)["IsParentF"].setAsBoolean(code == TTable_Operation::ctList && xIsParentF->checked());
    }
    db->post();
    if (ExistingTable && r >= 0 && !oldName.empty() && oldName != name) {
        // A column renamed twice is one rename from its name in the database.
        bool chained = false;
        std::string rebuilt;
        std::size_t start = 0;
        while (start <= FieldNameChange.size() && !FieldNameChange.empty()) {
            const auto bar = FieldNameChange.find('|', start);
            std::string entry = FieldNameChange.substr(
                start, bar == std::string::npos ? std::string::npos : bar - start);
            const auto close = entry.find("].");
            if (close != std::string::npos && entry.substr(close + 2) == oldName) {
                entry = entry.substr(0, close + 2) + name;
                chained = true;
            }
            appendBar(rebuilt, entry);
            if (bar == std::string::npos)
                break;
            start = bar + 1;
        }
        FieldNameChange = rebuilt;
        if (!chained)
            appendBar(FieldNameChange, "[" + oldName + "]." + name);
    }
    showGrid(r >= 0 ? r : db->recordCount() - 1);
}

void TMigrateDb::deleteRow()
{
    RequireRight(kScreenKey);
    const int r = G->current();
    if (r < 0)
        Refuse(txt::ChooseRow);
    const std::string name = textOf(*db, r, "Field_name");
    if (ExistingTable) {
        if (TTable_Operation::IsMainColumn(name))
            RaiseErrorMsg(InLanguage(txt::MainField));
        appendBar(DeletedField, name);
    }
    db->setRecNo(r + 1);
    db->remove();
    showGrid(r);
}

void TMigrateDb::resetDesign()
{
    DeletedField.clear();
    FieldNameChange.clear();
    while (db->recordCount() > 0) {
        db->first();
        const std::string name = (*db)["Field_name"].asString();
        if (ExistingTable) {
            if (TTable_Operation::IsMainColumn(name)) {
                showGrid(0);
                RaiseErrorMsg(InLanguage(txt::MainField));
            }
            appendBar(DeletedField, name);
        }
        db->remove();
    }
}

void TMigrateDb::xClassIDClick()
{
    RequireRight(kScreenKey);
    const auto choose = [this] {
        ShowClassSearch([this](TClassSearch& f, int result) {
            if (result != web::mrOk || f.ClassId == 0)
                return;
            LoadClass(f.ClassId, f.ClassName);
        });
    };
    if (classId_ != 0)
        web::confirm(InLanguage(txt::ClassChange), [choose](int answer) {
            if (answer == web::mrYes)
                choose();
        });
    else
        choose();
}

void TMigrateDb::LoadClass(int classId, const std::string& className)
{
    RequireRight(kScreenKey);
    if (TrimText(xTableName->text()).empty())
        xTableName->setText(className);
    classId_ = classId;
    xClassName->setCaption(Text(className));
    loadLists();
    resetDesign();
    appendRow("AutoNo", TTable_Operation::ctAutoNumber, 0, 1, false, 0);
    appendRow("User_ID", TTable_Operation::ctNumber, 1, 2, false, 0);
    int k = 0;
    for (const auto& r : QueryTexts("Select CustomFields.Field_name, CustomFields.Data_type, "
                                    "CustomFields.List_id From ClassFields Inner Join "
                                    "CustomFields On ClassFields.Field_id=CustomFields.Field_id "
                                    "Where ClassFields.Class_id=? Order By ClassFields.Field_id",
                                    {classId})) {
        ++k;
        const int type = ToInt(r[1]);
        int code = type;
        bool list = false;
        if (type == 5) {
            code = TTable_Operation::ctList;
            list = true;
        } else if (type == 6) {
            code = TTable_Operation::ctAutoNumber;
            list = true;
        }
        appendRow(TrimText(r[0]), code, 1, k == 1 ? 2 : k + 1, list, list ? ToInt(r[2]) : 0);
    }
    ExistingTable = false;
    setTableButtons(true, false);
    showGrid(0);
}

void TMigrateDb::btnSelectTableClick()
{
    RequireRight(kScreenKey);
    ExistingTable = false;
    ShowTableSearch([this](TTableSearch& f, int result) {
        if (result != web::mrOk || f.TableId <= 0)
            return;
        LoadTable(f.TableName, f.ClassId);
    });
}

void TMigrateDb::LoadTable(const std::string& tableName, int classId)
{
    RequireRight(kScreenKey);
    setTableButtons(false, true);
    xTableName->setText(tableName);
    loadLists();
    if (classId > 0) {
        classId_ = classId;
        const auto name =
            QueryTexts("Select Class_name From Classes Where Class_id=?", {classId});
        xClassName->setCaption(Text(name.empty() ? std::string() : name[0][0]));
    }
    TModuleStoreContext store(CurrentSession());
    TObjectTableServices services(store.context(), tempFolder());
    int storedClass = 0;
    std::string file;
    services.BuildTableSchemaFile(tableName, storedClass, file);
    if (file.empty())
        RaiseErrorMsg(CurrentSession().LastErrorText);
    TTable_Operation op(tempFolder());
    op.Schema_FileName = file;
    const std::string rowsFile = op.GenerateDataSetFromSchema(*db);
    std::error_code ec;
    std::filesystem::remove(file, ec);
    std::filesystem::remove(rowsFile, ec);
    for (int pos = 0; pos < db->recordCount(); ++pos) {
        db->setRecNo(pos + 1);
        db->edit();
        if ((*db)["Duplicate"].isNull())
            (*db)["Duplicate"].setAsInteger(1);
        if ((*db)["ISIMAge"].isNull())
            (*db)["ISIMAge"].setAsBoolean(false);
        if ((*db)["Design_order"].isNull())
            (*db)["Design_order"].setAsInteger(0);
        if ((*db)["Data_type"].asInteger() == TTable_Operation::ctNotChosen)
            (*db)["Data_type"].setAsInteger(TTable_Operation::ctText);
        if ((*db)["AllowNull"].isNull())
            (*db)["AllowNull"].setAsBoolean(true);
        db->post();
    }
    DeletedField.clear();
    FieldNameChange.clear();
    ExistingTable = true;
    showGrid(0);
}

void TMigrateDb::btnNewTableClick()
{
    RequireRight(kScreenKey);
    const std::string name = TrimText(xTableName->text());
    ExistingTable = false;
    if (name.empty())
        RaiseErrorMsg(InLanguage(txt::EnterTableName));
    if (classId_ == 0)
        RaiseErrorMsg(InLanguage(txt::SelectClass));
    Bar->setRange(0, 1);
    Bar->setPosition(0);
    TModuleStoreContext store(CurrentSession());
    TObjectTableServices services(store.context(), tempFolder());
    if (!services.CreateObjectTable(name, classId_, CurrentSession().LoginUserInfo.User_id, *db))
        RaiseErrorMsg(CurrentSession().LastErrorText);
    Bar->setPosition(1);
    DeletedField.clear();
    FieldNameChange.clear();
    ExistingTable = true;
    setTableButtons(false, true);
    web::showInfo(InLanguage(txt::Done));
}

void TMigrateDb::btnUpdateClick()
{
    RequireRight(kScreenKey);
    const std::string name = TrimText(xTableName->text());
    if (name.empty())
        RaiseErrorMsg(InLanguage(txt::EnterTableName));
    Bar->setRange(0, 2);
    Bar->setPosition(0);
    TModuleStoreContext store(CurrentSession());
    TObjectTableServices services(store.context(), tempFolder());
    if (!services.UpdateObjectTable(name, classId_, CurrentSession().LoginUserInfo.User_id,
                                    [this](int done, int) { Bar->setPosition(done); },
                                    DeletedField, FieldNameChange, *db))
        RaiseErrorMsg(CurrentSession().LastErrorText);
    Bar->setPosition(2);
    // The table stays the one in the database: later renames and deletes are recorded again.
    DeletedField.clear();
    FieldNameChange.clear();
    ExistingTable = true;
    web::showInfo(InLanguage(txt::Done));
}

void TMigrateDb::btnImageArchiveClick()
{
    RequireRight(kScreenKey);
    web::confirm(InLanguage(txt::ConvertImages), [this](int answer) {
        if (answer != web::mrYes)
            return;
        RequireRight(kScreenKey);
        const std::string name = TrimText(xTableName->text());
        if (name.empty())
            RaiseErrorMsg(InLanguage(txt::EnterTableName));
        Bar->setRange(0, 1);
        Bar->setPosition(0);
        TModuleStoreContext store(CurrentSession());
        TObjectTableServices services(store.context(), tempFolder());
        if (!services.ConvertTableImagesToFiles(name, classId_, [this](int done, int total) {
                Bar->setRange(0, std::max(total, 1));
                Bar->setPosition(done);
            }))
            RaiseErrorMsg(CurrentSession().LastErrorText);
        LoadTable(name, classId_);
        web::showInfo(InLanguage(txt::Converted));
    });
}

void TMigrateDb::btnResetOrderClick()
{
    RequireRight(kScreenKey);
    TModuleStoreContext store(CurrentSession());
    TObjectTableServices services(store.context(), tempFolder());
    services.Update_Schema(TrimText(xTableName->text()), "", "", "", classId_);
    btnSelectTableClick();
}

void HostMigrateForm(web::TabSheet* tab)
{
    HostInTab<TMigrateDb>(tab, "MigrateDb");
}

void ShowMigrateForm()
{
    if (!GetScreenPermission(TMigrateDb::kScreenKey, "Open"))
        RaiseErrorMsg(ChooseText("ليس لديك الصلاحية لعمل هذه الوظيفة",
                                 "You do not have permission to do this task"));
    ShowClassGenForm({}, TMigrateDb::kClassName);
    // The host window is named after the frame it shows.
    if (auto* host = web::Session::current().findForm(TClassGenForm::kFormName))
        host->setCaption(txt::Title);
}
