#include "correspondence/TTreatmentRelations.h"

#include "archive/workflow/WorkflowLists.h"
#include "common/AppTexts.h"
#include "common/DecorateForm.h"
#include "common/ScreenKit.h"
#include "common/TreesAndCombos.h"
#include "common/detail/SessionAccess.h"
#include "common/detail/SessionDialog.h"
#include "correspondence/TDocTreatmentAdmin.h"
#include "correspondence/TTreatmentMainSearch.h"
#include "correspondence/TfrmTreatment_Edit.h"
#include "domain/customdata/RelationServices.h"
#include "library/LibUtils.h"
#include "library/Tx11AdoConnection.h"
#include "platform/db/Currency.h"
#include "platform/db/QueryResult.h"
#include "platform/web/Button.h"
#include "platform/web/ComboBox.h"
#include "platform/web/Edit.h"
#include "platform/web/Grid.h"
#include "platform/web/Label.h"
#include "platform/web/Session.h"
#include "platform/web/ToolBar.h"
#include "platform/web/VectorRowSource.h"
#include "session/SessionContext.h"

namespace web = platform::web;
namespace db = platform::db;
using web::Text;

namespace txt {
const Text Title{"اضافة علاقة للمعاملة", "Add Treatment Relationship"};
const Text Type{"النوع", "Type"};
const Text Treatment{"المعاملة", "Treatment "};
const Text Remark{"ملاحظة", "Remark"};
const Text Pick{"اختيار معاملة", "Choose a treatment"};
const Text Same{"المعاملة مضافة مسبقا", "Treatment Already exist"};
const Text NonePicked{"يجب اختيار معاملة", "You must select Treatment"};
const Text NoType{"يجب اختيار نوع العلاقة", "You must select Type"};
const Text Stored{"تم اضافة المعاملة من قبل ", "Treatment Already Exist"};
const Text AskDelete{"سيتم حذف الارتباط مع المعاملة المختارة",
                     "Treatment relationship of select treatment will be deleted "};
const Text Locked{"هذه المعاملة مغلقة", "Treatment is locked."};
const Text Add{"إضافة", "Add"};
const Text Delete{"حذف", "Delete"};
const Text GoTo{"الذهاب الى ", "Go To"};
const Text View{"عرض", "Veiw"};
const Text TreatId{"رقم المعاملة", "Treat  id"};
const Text Serial{"سريال", "Serial"};
const Text Name{"اسم المعاملة", "Treatment  name"};
const Text Relationship{"العلاقة", "Relationship"};
const Text RemarkCol{"ملاحظة", "Remark"};
const Text TypeCol{"النوع", "Type"};
const Text SavedFile{"ملف الحفظ", "Saved File"};
const Text Direction{"الاتجاه", "Direction"};
const Text Folder{"المجلد", "Folder "};
const Text Department{"القسم / الادارة", "Department"};
const Text State{"الحالة", "State"};
const Text NoRelations{"لا توجد علاقات", "No relationships"};
} // namespace txt

namespace {

std::string pick(const Text& t)
{
    return t.pick(web::Session::current().arabic());
}

TCurrencyId moneyOf(const db::Variant& v)
{
    return v.isNullOrEmpty() ? TCurrencyId(0) : v.toCurrency().roundToInt();
}

int intOf(const db::Variant& v)
{
    return v.isNullOrEmpty() ? 0 : static_cast<int>(v.toInt());
}

} // namespace

// --- the dialog -----------------------------------------------------------------------------

TGetRelationData::TGetRelationData(web::Session& session) : Form(session, kFormName)
{
    setCaption(txt::Title);
    setWidth(520);
    setHeight(360);
    new kit::CaptionFrame(this, "FormCap", txt::Title);
    const kit::OkCancel bar = kit::AddOkCancel(this);
    bar.ok->onClick = [this] { btnOkClick(); };
    auto* content = kit::AddContent(this, "pnlContent");
    auto* rows = new kit::FieldRows(content, "rows");
    rows->setWidth(kit::kWholeLine);
    cmbRelType = rows->addCombo("cmbRelType", txt::Type);
    auto* line = rows->addRow(txt::Treatment, "lblTreatSerial");
    Button1 = new web::Button(line, "Button1", Text("...", "..."));
    Button1->setHint(txt::Pick);
    Button1->setAlign(web::Align::Right);
    Button1->setWidth(48);
    // The correspondence search as a picker: its current row on Ok.
    Button1->onClick = [this] {
        ShowTreatmentPicker(
            [this](int result, TCurrencyId id, const std::string& serial, const std::string& name) {
                if (result == web::mrOk && id != 0 && !closed())
                    Pick(id, serial, name);
            });
    };
    xTreatSerial = new web::Label(line, "xTreatSerial");
    xTreatSerial->setAlign(web::Align::Client);
    xRemark = rows->addEdit("xRemark", txt::Remark, web::EditMode::Memo);
    DecorateForm(this, bsSizeable, fsNormal, poScreenCenter);
    if (common::detail::loggedInUserId(session) == 0)
        close();
}

void TGetRelationData::FillTypes()
{
    try {
        FillFilterCombo(cmbRelType, "select * from RelationShips_Type ", "Rel_id", "Rel_Name",
                        "Rel_Name", false, true, "0");
    } catch (const std::exception& e) {
        web::showException(e);
    }
}

void TGetRelationData::Pick(TCurrencyId id, const std::string& serial, const std::string& name)
{
    RelTreatmentId = id;
    xTreatSerial->setCaption(Text("(" + Trim(serial) + ")" + Trim(name)));
}

std::string TGetRelationData::Check(TCurrencyId treatmentId, TCurrencyId relTreatmentId, int relId,
                                    bool arabic)
{
    if (relTreatmentId == treatmentId)
        return txt::Same.pick(arabic);
    if (relTreatmentId == 0)
        return txt::NonePicked.pick(arabic);
    if (relId == 0)
        return txt::NoType.pick(arabic);
    return {};
}

void TGetRelationData::btnOkClick()
{
    std::string id;
    GetIdComboValue(cmbRelType, id);
    int rel = 0;
    try {
        rel = std::stoi(Trim(id));
    } catch (const std::exception&) {
        rel = 0;
    }
    const std::string refusal =
        Check(TreatmentId, RelTreatmentId, rel, web::Session::current().arabic());
    if (!refusal.empty())
        RaiseLocalizedError(refusal, this);
    Remark = xRemark->text();
    RelId = rel;
    RelName = cmbRelType->text();
    close(web::mrOk);
}

void ShowGetRelationData(std::function<void(TGetRelationData&, int)> callBack,
                         TCurrencyId treatmentId)
{
    auto* f = common::detail::sessionDialog<TGetRelationData>(web::Session::current());
    f->TreatmentId = treatmentId;
    f->RelTreatmentId = 0;
    f->RelId = 0;
    f->RelName.clear();
    f->Remark.clear();
    f->xTreatSerial->setCaption(Text());
    f->xRemark->setText("");
    f->FillTypes();
    f->showModal([f, cb = std::move(callBack)](int result) {
        if (cb)
            cb(*f, result);
    });
}

// --- the frame ------------------------------------------------------------------------------

TTreatmentRelations::TTreatmentRelations(web::Control* parent, std::string name)
    : Frame(parent, std::move(name))
{
    setAlign(web::Align::Client);
    tbRel = new web::ToolBar(this, "tbRel");
    tbRel->setChildLayout(web::ChildLayout::Flow, 4);
    const struct {
        const char* name;
        Text caption;
        const char* glyph;
    } buttons[] = {{"btnAddRel", txt::Add, "add"},
                   {"btnDeleteRel", txt::Delete, "delete"},
                   {"btnGoToReL", txt::GoTo, "forward"},
                   {"btnVeiwREL", txt::View, "report"}};
    for (const auto& b : buttons) {
        auto* button = new web::Button(tbRel, b.name, b.caption);
        button->setGlyph(b.glyph);
        button->setWidth(kit::TextWidth(b.caption) + 48);
        const std::string n = b.name;
        button->onClick = [this, n] { Run(n); };
    }
    x11dbGrid1 = wflists::MakeList(this, "x11dbGrid1",
                                   {{"Rel_Treatment_id", {}, 0},
                                    {"Treatment_id_", txt::TreatId, 90},
                                    {"treatment_Serial", txt::Serial, 110},
                                    {"Treatment_Name", txt::Name, 220},
                                    {"Rel_Name", txt::Relationship, 140},
                                    {"Rel_Remark", txt::RemarkCol, 180},
                                    {"type_Name", txt::TypeCol, 110},
                                    {"File_OF_Saved_Name", txt::SavedFile, 110},
                                    {"Treat_Direction_Name", txt::Direction, 110},
                                    {"Caption", txt::Folder, 120},
                                    {"State", txt::State, 120},
                                    {"DepartmentA", txt::Department, 140}});
    x11dbGrid1->setAlign(web::Align::Client);
    x11dbGrid1->setEmptyText(txt::NoRelations);
}

void TTreatmentRelations::SetRecord(TCurrencyId treatmentId, int folderId)
{
    treatmentId_ = treatmentId;
    folderId_ = folderId;
    Reload();
}

void TTreatmentRelations::Reload()
{
    wflists::ClearRows(x11dbGrid1);
    if (treatmentId_ != 0) {
        // The relations this record holds (one way); a related record whose folder has no
        // rights row at all is not listed.
        const auto r = CurrentSession().Conn.query(
            "Select Treatment_RelationShips.Rel_Treatment_id, t.Treatment_id_, t.treatment_Serial, "
            "t.Treatment_Name, RelationShips_Type.Rel_Name, Treatment_RelationShips.Rel_Remark, "
            "Treat_type.type_Name, Treat_File_OF_Saved.File_OF_Saved_Name, "
            "Treat_Direction.Treat_Direction_Name, Folders.Caption, t.State, "
            "department.Name_a From Treatment_RelationShips "
            "Inner Join Doc_TreatmentStore t On t.Treatment_id = "
            "Treatment_RelationShips.Rel_Treatment_id "
            "Left Outer Join Treat_File_OF_Saved On Treat_File_OF_Saved.File_OF_Saved_ID = "
            "t.File_OF_Saved "
            "Left Outer Join Treat_Direction On Treat_Direction.Treat_Direction_ID = "
            "t.Treat_Direction_ID "
            "Left Outer Join department On department.Dept_id = t.Dept_id "
            "Left Outer Join RelationShips_Type On RelationShips_Type.Rel_id = "
            "Treatment_RelationShips.Rel_id "
            "Left Outer Join Treat_type On Treat_type.Type_ID = t.Treat_type_Id "
            "Left Outer Join Folders On Folders.Folder_id = t.Folder_id "
            "Where Treatment_RelationShips.Treatment_id = ? And Exists (Select 1 From "
            "SecFolderDoc Where SecFolderDoc.Folder_ID = t.Folder_id) "
            "Order By Treatment_RelationShips.Rel_Treatment_id",
            {db::Currency::fromInt(treatmentId_)});
        for (std::size_t i = 0; i < r.rowCount(); ++i) {
            std::vector<std::string> row;
            row.push_back(std::to_string(moneyOf(r.value(i, 0))));
            row.push_back(std::to_string(moneyOf(r.value(i, 1))));
            for (int c = 2; c < 12; ++c)
                row.push_back(Trim(r.value(i, c).toString()));
            wflists::Rows(x11dbGrid1).addRow(std::move(row));
        }
    }
    x11dbGrid1->refresh();
}

TCurrencyId TTreatmentRelations::currentRelated()
{
    const int row = x11dbGrid1->rowIndex();
    if (row < 0)
        return 0;
    try {
        return std::stoll(wflists::Cell(x11dbGrid1, row, "Rel_Treatment_id"));
    } catch (const std::exception&) {
        return 0;
    }
}

void TTreatmentRelations::AddRelation(TCurrencyId rel, int relId, const std::string& relName,
                                      const std::string& remark)
{
    const bool ar = web::Session::current().arabic();
    const std::string refusal = TGetRelationData::Check(treatmentId_, rel, relId, ar);
    if (!refusal.empty())
        RaiseErrorMsg(refusal);
    SessionContext& m = CurrentSession();
    if (intOf(m.Conn.scalar("Select Count(*) From Treatment_RelationShips Where Treatment_id=? "
                            "And Rel_Treatment_id=?",
                            {db::Currency::fromInt(treatmentId_), db::Currency::fromInt(rel)})) > 0)
        RaiseErrorMsg(pick(txt::Stored));
    if (!AddTreatmentRelationship(folderId_, m.LoginUserInfo.User_id, relId, treatmentId_, rel,
                                  relName, remark))
        ShowMainErrorMsg(m.LastErrorText);
    Reload();
}

void TTreatmentRelations::Run(const std::string& button)
{
    if (treatmentId_ == 0)
        return;
    if (BeforeAction && !BeforeAction())
        return;
    SessionContext& m = CurrentSession();
    if (button == "btnAddRel") {
        ShowGetRelationData(
            [this](TGetRelationData& d, int result) {
                if (result != web::mrOk)
                    return;
                AddRelation(d.RelTreatmentId, d.RelId, d.RelName, d.Remark);
            },
            treatmentId_);
        return;
    }
    const TCurrencyId rel = currentRelated();
    if (rel == 0)
        return;
    if (button == "btnDeleteRel") {
        web::confirm(pick(txt::AskDelete), [this, rel](int answer) {
            if (answer != web::mrYes)
                return;
            SessionContext& s = CurrentSession();
            TModuleStoreContext c(s);
            if (!TRelationStore(c.context())
                     .DeleteTreatmentRelation(folderId_, s.LoginUserInfo.User_id, treatmentId_,
                                              rel))
                ShowMainErrorMsg(s.LastErrorText);
            Reload();
        });
        return;
    }
    const auto r =
        m.Conn.query("Select Locked, Folder_id From Doc_TreatmentStore Where Treatment_id=?",
                     {db::Currency::fromInt(rel)});
    if (r.rowCount() == 0) {
        Reload(); // the related record is gone
        return;
    }
    const int locked = intOf(r.value(0, 0)), folder = intOf(r.value(0, 1));
    if (button == "btnVeiwREL") {
        if (locked == 1) {
            ShowMainErrorMsg(pick(txt::Locked));
            return;
        }
        ShowTreatmentEdit({}, locked, folder, rel);
    } else if (button == "btnGoToReL") {
        // Opened when it is not (its own right test), then placed on the record.
        ShowDocTreatmentAdmin();
        auto* b = dynamic_cast<TDocTreatmentAdmin*>(
            web::Session::current().findForm(TDocTreatmentAdmin::kFormName));
        if (!b || b->closed())
            return;
        b->SelectFolder(folder);
        b->LocateTreatment(rel);
        b->bringToFront();
    }
}
