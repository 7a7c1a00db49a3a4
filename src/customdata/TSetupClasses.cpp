#include "customdata/TSetupClasses.h"

#include "common/AppTexts.h"
#include "common/Permissions.h"
#include "domain/customdata/RelationServices.h"
#include "library/Tx11AdoConnection.h"
#include "platform/db/Transaction.h"
#include "platform/web/Button.h"
#include "platform/web/CheckBox.h"
#include "platform/web/ComboBox.h"
#include "platform/web/Dialogs.h"
#include "platform/web/Edit.h"
#include "platform/web/FrameRegistry.h"
#include "platform/web/GroupBox.h"
#include "platform/web/TabSheet.h"
#include "session/SessionContext.h"

namespace web = platform::web;
namespace db = platform::db;
using namespace customdata;
using web::Text;

namespace {

namespace txt {
const Text Title{"اعداد تصنيف", "Setup Classes"};
const Text Description{"الفئة مجموعة من الحقول المختارة. اختر فئة، ثم أضف حقولها في الجزء الثاني.",
                       "A class is a set of custom fields. Choose a class, then add its fields "
                       "below."};
const Text Classes{"الفئات", "Classes"};
const Text Fields{"حقول الفئة المختارة", "Fields of the chosen class"};
const Text ClassName{"اسم الفئة", "Class name"};
const Text FieldName{"اسم الحقل", "Field name"};
const Text AllowInhirit{"يورث من المجلد", "Allow Inhirit"};
const Text Add{"إضافة", "Add"};
const Text AddField{"إضافة حقل", "Add field"};
const Text SaveField{"حفظ الحقل", "Save field"};
const Text DeleteField{"حذف الحقل", "Delete field"};
const Text Refresh{"تحديث", "Refresh"};
const Text WillDelete{"سيتم حذف هذا السجل", "This record will be deleted"};
const Text NameRequired{"مطلوب اسم الفئة", "Class name required"};
const Text InUse{"لا يمكن الغاء هذا البيان لانه مستخدم بالفعل ",
                 "This record can't be deleted because it's aleady used"};
const Text AlreadyThere{"هذا الحقل موجود بالفعل.", "This Class Field alredy exist."};
const Text ChooseClass{"من فضلك اختر فئة أولاً.", "Please choose a class first."};
const Text ChooseField{"من فضلك اختر حقلاً.", "Please choose a field."};
} // namespace txt

const bool registered = [] {
    web::registerFrameClass<TSetupClasses>(TSetupClasses::kClassName);
    return true;
}();
} // namespace

TSetupClasses::TSetupClasses(web::Control* parent, std::string name)
    : Frame(parent, std::move(name))
{
    FormCap = new kit::CaptionFrame(this, "FormCap", txt::Title, txt::Description);
    web::Panel* content = AddScrollContent(this, "pnlContent");

    web::GroupBox* classes = kit::AddGroup(content, "grpClasses", txt::Classes);
    G = std::make_unique<RowsGrid>(
        classes, "G", std::vector<std::string>{"Class_id", "Class_name"},
        std::vector<web::GridColumn>{Column("Class_id", Text("#"), 60),
                                     Column("Class_name", txt::ClassName, 300)});
    G->size(190);
    auto* classRows = new kit::FieldRows(classes, "fldClass");
    xClass_name = classRows->addEdit("xClass_name", txt::ClassName, web::EditMode::Text, 64);
    web::Panel* classButtons = AddButtonLine(classes, "pnlClassButtons");
    btnAdd_db = AddLineButton(classButtons, "btnAdd_db", txt::Add);
    btnSave_db = AddLineButton(classButtons, "btnSave_db", kit::texts::Save);
    btnCancel_db = AddLineButton(classButtons, "btnCancel_db", kit::texts::Cancel);
    btnDel_db = AddLineButton(classButtons, "btnDel_db", kit::texts::Delete);
    btnRefresh = AddLineButton(classButtons, "btnRefresh", txt::Refresh);

    web::GroupBox* fields = kit::AddGroup(content, "grpFields", txt::Fields);
    G2 = std::make_unique<RowsGrid>(
        fields, "G2", std::vector<std::string>{"Field_id", "FieldName", "AllowInhirited"},
        std::vector<web::GridColumn>{
            Column("Field_id", Text("#"), 60), Column("FieldName", txt::FieldName, 240),
            Column("AllowInhirited", txt::AllowInhirit, 130, web::ColumnKind::Bool)});
    G2->size(190);
    auto* fieldRows = new kit::FieldRows(fields, "fldFields");
    xField = fieldRows->addCombo("xField", txt::FieldName);
    xAllow_Inhirit = fieldRows->addCheck("xAllow_Inhirit", txt::AllowInhirit);
    web::Panel* fieldButtons = AddButtonLine(fields, "pnlFieldButtons");
    btnAdd_db2 = AddLineButton(fieldButtons, "btnAdd_db2", txt::AddField);
    btnSave_db2 = AddLineButton(fieldButtons, "btnSave_db2", txt::SaveField);
    btnCancel_db2 = AddLineButton(fieldButtons, "btnCancel_db2", kit::texts::Cancel);
    btnDel_db2 = AddLineButton(fieldButtons, "btnDel_db2", txt::DeleteField);

    ShowStoredRowOn(*G, btnCancel_db, newClass_, [this] { showClass(); });
    ShowStoredRowOn(*G2, btnCancel_db2, newField_, [this] { showField(); });
    btnAdd_db->onClick = [this] {
        RequireRight(kScreenKey);
        newClass_ = true;
        xClass_name->setText("");
        G2->load({});
        showField();
    };
    btnSave_db->onClick = [this] { saveClass(); };
    btnDel_db->onClick = [this] { deleteClass(); };
    btnRefresh->onClick = [this] { btnRefreshClick(); };
    btnAdd_db2->onClick = [this] {
        RequireRight(kScreenKey);
        if (currentClassId() == 0)
            Refuse(txt::ChooseClass);
        newField_ = true;
        xField->setItemIndex(-1);
        xAllow_Inhirit->setChecked(false);
        updateButtons();
    };
    btnSave_db2->onClick = [this] { saveField(); };
    btnDel_db2->onClick = [this] { deleteField(); };

    if (CurrentSession().LoginUserInfo.User_id != 0)
        FormCreate();
}

void TSetupClasses::FormCreate()
{
    LoadShowingErrors([this] { loadClasses(0); });
}

void TSetupClasses::btnRefreshClick()
{
    newClass_ = newField_ = false;
    loadClasses(currentClassId());
}

int TSetupClasses::currentClassId() const
{
    return newClass_ ? 0 : ToInt(G->cell(G->current(), "Class_id"));
}

void TSetupClasses::loadClasses(int keepClassId)
{
    std::vector<std::string> names;
    fieldIds_.clear();
    for (const auto& r :
         QueryTexts("Select Field_id, Field_name From CustomFields Order By Field_name")) {
        fieldIds_.push_back(ToInt(r[0]));
        names.push_back(r[1]);
    }
    xField->setItems(names);
    G->loadAt(QueryTexts("Select Class_id, Class_name From Classes Order By Class_name"),
              "Class_id", keepClassId);
    showClass();
}

void TSetupClasses::showClass()
{
    xClass_name->setText(G->cell(G->current(), "Class_name"));
    loadFields(0);
}

void TSetupClasses::loadFields(int keepFieldId)
{
    newField_ = false;
    const int cls = currentClassId();
    std::vector<std::vector<std::string>> rows;
    for (const auto& r : DetailRows(
             cls, "Select ClassFields.Field_id, CustomFields.Field_name, ClassFields.Allow_Inhirit "
                  "From ClassFields Left Join CustomFields "
                  "On ClassFields.Field_id=CustomFields.Field_id "
                  "Where ClassFields.Class_id=? Order By ClassFields.Field_id"))
        rows.push_back({r[0], r[1], ToInt(r[2]) != 0 ? "True" : "False"});
    G2->loadAt(std::move(rows), "Field_id", keepFieldId);
    showField();
}

void TSetupClasses::showField()
{
    const int r = G2->current();
    xField->setItemIndex(ItemOfId(fieldIds_, G2->cell(r, "Field_id"), -1));
    xAllow_Inhirit->setChecked(G2->cell(r, "AllowInhirited") == "True");
    updateButtons();
}

void TSetupClasses::updateButtons()
{
    const bool hasClass = currentClassId() != 0;
    btnSave_db->setEnabled(newClass_ || G->current() >= 0);
    btnCancel_db->setEnabled(newClass_);
    btnDel_db->setEnabled(hasClass);
    btnAdd_db2->setEnabled(hasClass);
    btnSave_db2->setEnabled(hasClass && (newField_ || G2->current() >= 0));
    btnCancel_db2->setEnabled(newField_);
    btnDel_db2->setEnabled(hasClass && !newField_ && G2->current() >= 0);
}

void TSetupClasses::saveClass()
{
    RequireRight(kScreenKey);
    const std::string name = TrimText(xClass_name->text());
    if (name.empty())
        Refuse(txt::NameRequired);
    int id = currentClassId();
    if (id == 0) {
        id = Db().InsertWithNextID("Classes", "Class_id", [&](const db::Variant& key) {
                     Db().execute("Insert Into Classes (Class_id, Class_name) Values (?, ?)",
                                  {key, name});
                 }).toInt();
    } else {
        Db().execute("Update Classes Set Class_name=? Where Class_id=?", {name, id});
    }
    newClass_ = false;
    loadClasses(id);
}

void TSetupClasses::deleteClass()
{
    RequireRight(kScreenKey);
    const int id = currentClassId();
    if (id == 0)
        Refuse(txt::ChooseClass);
    ConfirmDeleteUnused(
        [id](TRelationStore& rel) { return rel.IsClassUsed(id); }, txt::InUse, txt::WillDelete,
        G->cell(G->current(), "Class_name"),
        [id](TRelationStore& rel, int user) { return rel.DeleteClass(id, user); },
        [this] { loadClasses(0); });
}

void TSetupClasses::saveField()
{
    RequireRight(kScreenKey);
    const int cls = currentClassId();
    if (cls == 0)
        Refuse(txt::ChooseClass);
    const int item = xField->itemIndex();
    if (item < 0 || item >= static_cast<int>(fieldIds_.size()))
        Refuse(txt::ChooseField);
    const int field = fieldIds_[item];
    const int oldField = newField_ ? 0 : ToInt(G2->cell(G2->current(), "Field_id"));
    const int inherit = xAllow_Inhirit->checked() ? 1 : 0;
    db::Transaction tx(Db(), db::TransactionMode::Immediate);
    if (field != oldField &&
        Db().scalar("Select Count(*) From ClassFields Where Class_id=? And Field_id=?",
                    {cls, field})
                .toInt() > 0)
        Refuse(txt::AlreadyThere);
    if (oldField == 0)
        Db().execute("Insert Into ClassFields (Field_id, Class_id, Allow_Inhirit) "
                     "Values (?, ?, ?)",
                     {field, cls, inherit});
    else
        Db().execute("Update ClassFields Set Field_id=?, Allow_Inhirit=? "
                     "Where Class_id=? And Field_id=?",
                     {field, inherit, cls, oldField});
    tx.commit();
    newField_ = false;
    loadFields(field);
}

void TSetupClasses::deleteField()
{
    RequireRight(kScreenKey);
    const int cls = currentClassId();
    const int field = ToInt(G2->cell(G2->current(), "Field_id"));
    if (cls == 0 || field == 0)
        Refuse(txt::ChooseField);
    if (!MayDelete([&](TRelationStore& rel) { return rel.IsClassFieldUsed(cls, field); },
                   txt::InUse))
        return;
    Db().execute("Delete From ClassFields Where Class_id=? And Field_id=?", {cls, field});
    loadFields(0);
}

void HostSetupClasses(web::TabSheet* tab)
{
    HostInTab<TSetupClasses>(tab, "SetupClasses");
}
