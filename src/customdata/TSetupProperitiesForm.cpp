#include "customdata/TSetupProperitiesForm.h"

#include "common/AppTexts.h"
#include "common/Permissions.h"
#include "domain/customdata/RelationServices.h"
#include "domain/documents/DocStoreServices.h"
#include "library/Tx11AdoConnection.h"
#include "platform/web/Button.h"
#include "platform/web/CheckBox.h"
#include "platform/web/ComboBox.h"
#include "platform/web/Dialogs.h"
#include "platform/web/Edit.h"
#include "platform/web/FrameRegistry.h"
#include "platform/web/TabSheet.h"

#include <map>
#include "session/SessionContext.h"

namespace web = platform::web;
namespace db = platform::db;
using namespace customdata;
using web::Text;

namespace {

namespace txt {
const Text Title{"حقول مختارة", "Custom Fields"};
const Text Description{
    "الخصائص التي تجمعها الفئات ويُدخل لها المستخدم قيماً في المستندات والمجلدات والمعاملات.",
    "The properties that classes group and that documents, folders and correspondence carry "
    "values for."};
const Text Name{"الاسم", "Name"};
const Text Type{"النوع", "Type"};
const Text List{"القائمة", "List"};
const Text Duplicate{"يقبل التكرار", "Duplicate"};
const Text Add{"إضافة", "Add"};
const Text Refresh{"تحديث", "Refresh"};
const Text AskDelete{"سيتم الغاء هذه الخاصية :", "Attempt to delete the following properity:"};
const Text SelectType{"من فضلك اختر نوع البيانات فى الحقل", "Please select data type"};
const Text SelectList{"من فضلك اختر اسم القائمة", "Please select list name"};
const Text NameRequired{"مطلوب اسم الخاصية", "Properity name required"};
const Text InUse{"لا يمكن حذف هذا البيان لانه مستخدم بالفعل",
                 "This record can't be deleted because it is already used "};
const Text ChooseField{"من فضلك اختر عنصراً أولاً.", "Please choose an item first."};
const Text Types[] = {
    {"نص", "Text"},         {"رقم", "Number"},          {"تاريخ", "Date"},
    {"وقت", "Time"},        {"مربع اختيار", "Check box"}, {"قائمة اختيار", "Value list"},
    {"رقم تلقائي ", "Autoinc"},
};
} // namespace txt

const bool registered = [] {
    web::registerFrameClass<TSetupProperitiesForm>(TSetupProperitiesForm::kClassName);
    return true;
}();
} // namespace

std::string TSetupProperitiesForm::TypeName(int code)
{
    if (code < 0 || code >= static_cast<int>(std::size(txt::Types)))
        return {};
    return InLanguage(txt::Types[code]);
}

TSetupProperitiesForm::TSetupProperitiesForm(web::Control* parent, std::string name)
    : Frame(parent, std::move(name))
{
    FormCap = new kit::CaptionFrame(this, "FormCap", txt::Title, txt::Description);
    web::Panel* content = AddScrollContent(this, "pnlContent");
    G = std::make_unique<RowsGrid>(
        content, "G",
        std::vector<std::string>{"Field_id", "Field_name", "DataType", "ListName", "ISDublicate",
                                 "Data_type", "List_id"},
        std::vector<web::GridColumn>{
            Column("Field_id", Text("#"), 60), Column("Field_name", txt::Name, 220),
            Column("DataType", txt::Type, 120), Column("ListName", txt::List, 180),
            Column("ISDublicate", txt::Duplicate, 100, web::ColumnKind::Bool)});
    G->size(260);
    auto* rows = new kit::FieldRows(content, "fldField");
    xField_name = rows->addEdit("xField_name", txt::Name, web::EditMode::Text, 32);
    xData_type = rows->addCombo("xData_type", txt::Type, TextsInLanguage(txt::Types));
    xList = rows->addCombo("xList", txt::List);
    xDuplicate = rows->addCheck("xDuplicate", txt::Duplicate);
    web::Panel* buttons = AddButtonLine(content, "pnlButtons");
    btnAdd = AddLineButton(buttons, "btnAdd", txt::Add);
    btnSave = AddLineButton(buttons, "btnSave", kit::texts::Save);
    btnCancel = AddLineButton(buttons, "btnCancel", kit::texts::Cancel);
    btnDelete = AddLineButton(buttons, "btnDelete", kit::texts::Delete);
    btnRefresh = AddLineButton(buttons, "btnRefresh", txt::Refresh);

    ShowStoredRowOn(*G, btnCancel, new_, [this] { showField(); });
    xData_type->onChange = [this] { xList->setEnabled(xData_type->itemIndex() == kValueList); };
    btnAdd->onClick = [this] {
        RequireRight(kScreenKey);
        new_ = true;
        xField_name->setText("");
        xData_type->setItemIndex(-1);
        xList->setItemIndex(0);
        xList->setEnabled(false);
        xDuplicate->setChecked(true);
        updateButtons();
    };
    btnSave->onClick = [this] { save(); };
    btnDelete->onClick = [this] { remove(); };
    btnRefresh->onClick = [this] { btnRefreshClick(); };

    if (CurrentSession().LoginUserInfo.User_id != 0)
        FormCreate();
}

void TSetupProperitiesForm::FormCreate()
{
    LoadShowingErrors([this] { load(0); });
}

void TSetupProperitiesForm::btnRefreshClick()
{
    new_ = false;
    load(ToInt(G->cell(G->current(), "Field_id")));
}

void TSetupProperitiesForm::load(int keepFieldId)
{
    ValueListChoices lists = LoadValueListChoices();
    std::map<std::string, std::string> names;
    for (std::size_t i = 1; i < lists.ids.size(); ++i)
        names[std::to_string(lists.ids[i])] = lists.names[i];
    listIds_ = std::move(lists.ids);
    xList->setItems(lists.names);
    std::vector<std::vector<std::string>> rows;
    for (const auto& r : QueryTexts("Select Field_id, Field_name, Data_type, List_id, Duplicate "
                                    "From CustomFields Order By Field_id")) {
        const int type = ToInt(r[2]);
        const std::string list = std::to_string(ToInt(r[3]));
        rows.push_back({r[0], r[1], TypeName(type), type == kValueList ? names[list] : "",
                        ToInt(r[4]) == 1 ? "True" : "False", std::to_string(type), list});
    }
    G->loadAt(std::move(rows), "Field_id", keepFieldId);
    showField();
}

void TSetupProperitiesForm::showField()
{
    const int r = G->current();
    xField_name->setText(G->cell(r, "Field_name"));
    const int type = r < 0 ? -1 : ToInt(G->cell(r, "Data_type"));
    xData_type->setItemIndex(type);
    xList->setItemIndex(ItemOfId(listIds_, G->cell(r, "List_id"), 0));
    xList->setEnabled(type == kValueList);
    xDuplicate->setChecked(r < 0 || G->cell(r, "ISDublicate") == "True");
    updateButtons();
}

void TSetupProperitiesForm::updateButtons()
{
    const bool has = G->current() >= 0;
    btnSave->setEnabled(new_ || has);
    btnCancel->setEnabled(new_);
    btnDelete->setEnabled(!new_ && has);
}

void TSetupProperitiesForm::save()
{
    RequireRight(kScreenKey);
    const int listItem = xList->itemIndex();
    const int listId = listItem > 0 && listItem < static_cast<int>(listIds_.size())
                           ? listIds_[listItem]
                           : 0;
    const int type = xData_type->itemIndex();
    std::string name = TrimText(xField_name->text());
    if (name.empty() && listId != 0 && type == kValueList)
        name = xList->text(); // a value-list field takes its list's name
    if (name.empty())
        Refuse(txt::NameRequired);
    if (type < 0)
        Refuse(txt::SelectType);
    if (type == kValueList && listId == 0)
        Refuse(txt::SelectList);
    const int list = type == kValueList ? listId : 0;
    const int duplicate = xDuplicate->checked() ? 1 : 0;
    int id = ToInt(G->cell(G->current(), "Field_id"));
    if (new_ || id == 0) {
        id = Db().InsertWithNextID("CustomFields", "Field_id", [&](const db::Variant& key) {
                     Db().execute("Insert Into CustomFields (Field_id, Field_name, Data_type, "
                                  "List_id, Duplicate) Values (?, ?, ?, ?, ?)",
                                  {key, name, type, list, duplicate});
                 }).toInt();
    } else {
        Db().execute("Update CustomFields Set Field_name=?, Data_type=?, List_id=?, Duplicate=? "
                     "Where Field_id=?",
                     {name, type, list, duplicate, id});
    }
    new_ = false;
    load(id);
}

void TSetupProperitiesForm::remove()
{
    RequireRight(kScreenKey);
    const int id = ToInt(G->cell(G->current(), "Field_id"));
    if (id == 0)
        Refuse(txt::ChooseField);
    ConfirmDeleteUnused(
        [id](TRelationStore& rel) { return rel.IsPropertyUsed(id); }, txt::InUse, txt::AskDelete,
        G->cell(G->current(), "Field_name"),
        [id](TRelationStore& rel, int user) { return rel.DeleteProperty(id, user); },
        [this] { load(0); });
}

void HostSetupProperitiesForm(web::TabSheet* tab)
{
    HostInTab<TSetupProperitiesForm>(tab, "SetupProperitiesForm");
}
