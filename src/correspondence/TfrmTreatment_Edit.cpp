#include "correspondence/TfrmTreatment_Edit.h"

#include "archive/workflow/WorkflowLists.h"
#include "common/CustomFieldEditors.h"
#include "common/Permissions.h"
#include "common/ScreenKit.h"
#include "common/TClassSearch.h"
#include "correspondence/CorrRecordSave.h"
#include "correspondence/TTreatmentAttachments.h"
#include "correspondence/TTreatmentHistory.h"
#include "correspondence/TTreatmentRelations.h"
#include "domain/customdata/CustomFieldServices.h"
#include "domain/documents/DocStoreServices.h"
#include "library/Tx11AdoConnection.h"
#include "platform/base/Error.h"
#include "platform/db/Currency.h"
#include "platform/web/Button.h"
#include "platform/web/CheckBox.h"
#include "platform/web/ComboBox.h"
#include "platform/web/DatePicker.h"
#include "platform/web/Edit.h"
#include "platform/web/Grid.h"
#include "platform/web/Label.h"
#include "platform/web/PageControl.h"
#include "platform/web/Panel.h"
#include "platform/web/ScrollBox.h"
#include "platform/web/Session.h"
#include "platform/web/TabSheet.h"
#include "platform/web/VectorRowSource.h"
#include "security/TDepSelect.h"
#include "session/SessionContext.h"

#include <algorithm>

namespace web = platform::web;
namespace db = platform::db;
using web::Text;

namespace {

namespace txt {
const Text Caption{"تحرير المعاملة", "Treatment Edit"};
const Text Purpose{"بيانات المعاملة وحالتها ومتابعتها وبيانات البحث والفئة",
                   "The correspondence record: its data, state, follow-up, search data and class"};
const Text Save{"تخزين", "Save"};
const Text Add{"إضافة", "Add"};
const Text CancelEdit{"إهمال", "Cancel"};
const Text Refresh{"تحديث", "Refresh"};
const Text Ok{"موافق", "Ok"};
const Text Print{"طباعة", "Print"};
const Text Exit{"خروج", "Exit"};
const Text Main{"المعاملة", "Treatment"};
const Text Code{"كود", "Code"};
const Text Name{"الاسم", "Name"};
const Text Serial{"السريال", "Serial"};
const Text Date{"التاريخ", "Date"};
const Text Department{"القسم / الادارة", "Department"};
const Text Type{"النوع", "Type"};
const Text InitEntity{"جهة المصدر", "Init Entity"};
const Text ReceiptEntity{"جهة الاستلام", "Receipt Entity"};
const Text FromEntity{"من جهة ", "From Entity"};
const Text ToEntity{"الى جهة", "To Entity"};
const Text Priority{"الأولوية", "Priority"};
const Text SaveFile{"ملف الحفظ", "Save File"};
const Text Direction{"الاتجاه", "Direction"};
const Text Source{"نوع المصدر", "Source type"};
const Text Workflow{"خريطة التدفق ", "Workflow"};
const Text State{"الحالة", "State"};
const Text Choose{"اختيار...", "Choose..."};
const Text Description{"الوصف", "Description"};
const Text NeedFollow{"يحتاج متابعة", "Need Follow"};
const Text FollowData{"بيانات المتابعة", "Follow data"};
const Text Period{"المدة", "Period"};
const Text MustReply{"تاريخ وجوب الرد", "Must Reply  Date"};
const Text ReplyDate{"تاريخ  الرد", "Reply  Date"};
const Text LateDays{"عدد ايام التأخير :", "Late days :"};
const Text Docs{"الوثائق المرفقة", "Attached Document "};
const Text Relations{"العلاقات", "RelationShips"};
const Text SearchData{"بيانات للبحث", "Search Data"};
const Text Class{"الفئة", "Class"};
const Text Remarks{"ملاحظات", "Remarks"};
const Text Keywords{"مفاتيح البحث", "Keywords"};
const Text ChooseClass{"اختيار الفئة", "Choose class"};
const Text DocId{"رقم الوثيقة", "Document"};
const Text DocName{"اسم الوثيقة", "Name"};
const Text DocState{"الحالة", "State"};
const Text NoDocs{"لا توجد وثائق مرفقة", "No attached documents"};
const Text NoRight{"ليس لديك الصلاحية لعمل هذه الوظيفة",
                   "You do not have permission to do this task"};
const Text Gone{"هذه المعاملة لم تعد موجودة.", "This correspondence record no longer exists."};
} // namespace txt

bool arabic()
{
    return web::Session::current().arabic();
}

int toInt(const std::string& s)
{
    try {
        return s.empty() ? 0 : std::stoi(s);
    } catch (...) {
        return 0;
    }
}

// Fills a lookup combo from "Select id, name ..." (fixed SQL); an id 0 that the list lacks is
// shown as an empty first entry, so that "nothing chosen" stays choosable.
void fill(TfrmTreatment_Edit::Lookup& l, const std::string& sql, const db::Params& p = {})
{
    const int keep = l.box->itemIndex() >= 0 ? l.id() : 0;
    l.ids.clear();
    std::vector<std::string> names;
    const auto r = CurrentSession().Conn.query(sql, p);
    for (std::size_t i = 0; i < r.rowCount(); ++i) {
        l.ids.push_back(static_cast<int>(r.value(i, 0).toCurrency().roundToInt()));
        names.push_back(r.value(i, 1).toString());
    }
    if (std::find(l.ids.begin(), l.ids.end(), 0) == l.ids.end()) {
        l.ids.insert(l.ids.begin(), 0);
        names.insert(names.begin(), "");
    }
    l.box->setItems(std::move(names));
    l.select(keep);
}

} // namespace

int TfrmTreatment_Edit::Lookup::id() const
{
    const int i = box->itemIndex();
    return i >= 0 && i < static_cast<int>(ids.size()) ? ids[i] : 0;
}

void TfrmTreatment_Edit::Lookup::select(int id)
{
    const auto it = std::find(ids.begin(), ids.end(), id);
    box->setItemIndex(it == ids.end() ? -1 : static_cast<int>(it - ids.begin()));
}

TfrmTreatment_Edit::TfrmTreatment_Edit(web::Session& session) : Form(session, kFormName)
{
    setCaption(txt::Caption);
    setWidth(860);
    setHeight(660);
    new kit::CaptionFrame(this, "FormCap", txt::Caption, txt::Purpose);

    auto* bar = new kit::ButtonBar(this);
    btnOk = bar->addPrimary("btnOk", txt::Ok);
    btnCancel = bar->addCancel("btnCancel", txt::Exit);
    btnSave_DBTr = bar->add("btnSave_DBTr", txt::Save);
    btnAdd_DBTr = bar->add("btnAdd_DBTr", txt::Add);
    btnCancel_DBTr = bar->add("btnCancel_DBTr", txt::CancelEdit);
    btnRefresh = bar->add("btnRefresh", txt::Refresh);
    btnPRint = bar->add("btnPRint", txt::Print);
    btnPRint->onClick = [this] {
        if (Record.Treatment_id != 0)
            ShowRepDocHistory(false, Record.Treatment_id);
    };
    btnOk->onClick = [this] { btnOkClick(); };
    btnCancel->onClick = [this] { close(web::mrCancel); };
    btnSave_DBTr->onClick = [this] { btnSave_DBTrClick(); };
    btnAdd_DBTr->onClick = [this] { btnAdd_DBTrClick(); };
    btnCancel_DBTr->onClick = [this] { Open(Record.Treatment_id, FolderId, Locked); };
    btnRefresh->onClick = [this] { Open(Record.Treatment_id, FolderId, Locked); };

    Pages = new web::PageControl(this, "Pages");
    Pages->setAlign(web::Align::Client);

    // The record's own data.
    auto* main = Pages->addPage("tabMain", txt::Main);
    main->setChildLayout(web::ChildLayout::Flow, 8);
    auto* rows = new kit::FieldRows(main, "rowsMain");
    rows->setWidth(kit::kWholeLine);
    xTreatment_id_ = rows->addEdit("xTreatment_id_", txt::Code, web::EditMode::Text);
    xTreatment_id_->setReadOnly(true);
    xTreatment_Name = rows->addEdit("xTreatment_Name", txt::Name, web::EditMode::Text, 250);
    xtreatment_Serial = rows->addEdit("xtreatment_Serial", txt::Serial, web::EditMode::Text, 250);
    const auto dateRow = [&](const char* name, const Text& caption) {
        auto* row = rows->addRow(caption, std::string("lbl") + name);
        auto* d = new web::DatePicker(row, name);
        d->setAlign(web::Align::Client);
        return d;
    };
    xTreatment_Date = dateRow("xTreatment_Date", txt::Date);
    const auto combo = [&](Lookup& l, const char* name, const Text& caption) {
        l.box = rows->addCombo(name, caption);
    };
    {
        // The department: from the list, or from the department tree.
        web::Panel* row = rows->addRow(txt::Department, "lblcmbDepartment");
        xDept_id = new web::Button(row, "xDept_id", txt::Choose);
        xDept_id->setAlign(web::Align::Right);
        xDept_id->setWidth(kit::TextWidth(txt::Choose) + 24);
        cmbDepartment.box = new web::ComboBox(row, "cmbDepartment");
        cmbDepartment.box->setCaption(row->children().front()->captionText());
        cmbDepartment.box->setAlign(web::Align::Client);
        xDept_id->onClick = [this] {
            ShowDepSelect([this](int result, TDepSelect& f) {
                if (result == web::mrOk)
                    SetDepartment(toInt(f.SelectedDeptId));
            });
        };
    }
    combo(cmbTreat_type, "cmbTreat_type", txt::Type);
    combo(cmbInit_Entity, "cmbInit_Entity", txt::InitEntity);
    combo(cmbReceipt_Entity, "cmbReceipt_Entity", txt::ReceiptEntity);
    combo(cmbFrom_Entity, "cmbFrom_Entity", txt::FromEntity);
    combo(cmbTo_Entity, "cmbTo_Entity", txt::ToEntity);
    combo(cmbTreat_priority_level, "cmbTreat_priority_level", txt::Priority);
    combo(cmbTreat_File_OF_Saved, "cmbTreat_File_OF_Saved", txt::SaveFile);
    combo(cmbTreat_Direction, "cmbTreat_Direction", txt::Direction);
    combo(cmbTreat_Source_type, "cmbTreat_Source_type", txt::Source);
    combo(xFlowwork2, "xFlowwork2", txt::Workflow);
    combo(xStateID2, "xStateID2", txt::State);
    xFlowwork2.box->onChange = [this] { fillStates(xFlowwork2.id()); };
    // No length cap in the browser: the server refuses a remark that is too long, saying so.
    xRemarks = rows->addEdit("xRemarks", txt::Description, web::EditMode::Memo);
    xNeedFollow = rows->addCheck("xNeedFollow", txt::NeedFollow);
    xFollowPeriod = rows->addEdit("xFollowPeriod", txt::Period, web::EditMode::Digits, 4);
    xFollowPeriod->onChange = [this] { followPeriodChanged(); };
    xTreatment_Date->onChange = [this] { followPeriodChanged(); };
    xFollowMustReplyDate = dateRow("xFollowMustReplyDate", txt::MustReply);
    xFollowReplyDate = dateRow("xFollowReplyDate", txt::ReplyDate);
    xFollowMustReplyDate->onChange = [this] { showLateDays(); };
    xFollowReplyDate->onChange = [this] { showLateDays(); };
    lblLateDays = new web::Label(rows->addLine(), "lblLateDays");
    lblLateDays->setWidth(kit::kWholeLine);

    // Its documents.
    auto* docs = Pages->addPage("tabDocs", txt::Docs);
    Attachments = new TTreatmentAttachments(docs, "Attachments");
    GDocs = Attachments->g;
    // A document action saves the record first; a refused save stops it.
    Attachments->BeforeAction = [this] { return btnSave_DBTrClick(); };
    Attachments->AfterAdd = [this] { btnSave_DBTrClick(); };
    Relations = new TTreatmentRelations(Pages->addPage("tabRelations", txt::Relations), "Relations");
    Relations->BeforeAction = [this] { return btnSave_DBTrClick(); };

    // Search data: the remarks are the description, shown a second time.
    auto* search = Pages->addPage("tabSearch", txt::SearchData);
    search->setChildLayout(web::ChildLayout::Flow, 8);
    auto* srows = new kit::FieldRows(search, "rowsSearch");
    srows->setWidth(kit::kWholeLine);
    xSearchRemarks = srows->addEdit("xSearchRemarks", txt::Remarks, web::EditMode::Memo);
    xKeywords = srows->addEdit("xKeywords", txt::Keywords, web::EditMode::Memo);
    const auto mirror = [this](web::Edit* from, web::Edit* to) {
        from->onChange = [this, from, to] {
            if (mirroring_)
                return;
            mirroring_ = true;
            to->setText(from->text());
            mirroring_ = false;
        };
    };
    mirror(xRemarks, xSearchRemarks);
    mirror(xSearchRemarks, xRemarks);

    // Class and its custom fields.
    auto* cls = Pages->addPage("tabClass", txt::Class);
    cls->setChildLayout(web::ChildLayout::Flow, 8);
    auto* crows = new kit::FieldRows(cls, "rowsClass");
    crows->setWidth(kit::kWholeLine);
    auto* classRow = crows->addRow(txt::Class, "lblClass");
    xClass_ID_ = new web::Button(classRow, "xClass_ID_", txt::ChooseClass);
    xClass_ID_->setWidth(std::max(96, kit::TextWidth(txt::ChooseClass) + 32));
    xClass_ID_->setAlign(web::Align::Right);
    xClassName = new web::Label(classRow, "xClassName");
    xClassName->setAlign(web::Align::Client);
    xClass_ID_->onClick = [this] { pickClass(); };
    ClassData = new web::ScrollBox(cls, "ClassData");
    ClassData->setWidth(kit::kWholeLine);
    ClassData->setHeight(300);

    SessionContext* m = CurrentSessionOrNull();
    if (!m || m->LoginUserInfo.User_id == 0)
        close();
}

void TfrmTreatment_Edit::requireRight(const char* action) const
{
    if (!GetScreenPermission(kScreenKey, "Open") || !GetScreenPermission(kScreenKey, action))
        throw platform::UserError(txt::NoRight.ar, txt::NoRight.en);
}

void TfrmTreatment_Edit::fillLookups()
{
    fill(cmbDepartment, "Select Dept_id, Name_a From department Order By Dept_id");
    fill(cmbTreat_type, "Select Type_ID, type_Name From Treat_type Order By Type_ID");
    const char* entities = "Select Entity_ID, Entity_Name From Treat_Entity Order By Entity_ID";
    fill(cmbInit_Entity, entities);
    fill(cmbReceipt_Entity, entities);
    fill(cmbFrom_Entity, entities);
    fill(cmbTo_Entity, entities);
    fill(cmbTreat_priority_level, "Select priority_level_ID, priority_level_Name From "
                                  "Treat_priority_level Order By priority_level_ID");
    fill(cmbTreat_File_OF_Saved, "Select File_OF_Saved_ID, File_OF_Saved_Name From "
                                 "Treat_File_OF_Saved Order By File_OF_Saved_ID");
    fill(cmbTreat_Direction, "Select Treat_Direction_ID, Treat_Direction_Name From "
                             "Treat_Direction Order By Treat_Direction_ID");
    fill(cmbTreat_Source_type, "Select Treat_Source_type_ID, Treat_Source_type_Name From "
                               "Treat_Source_type Order By Treat_Source_type_ID");
    fill(xFlowwork2, "Select flow_ID, FlowName From workflow Order By flow_ID");
}

void TfrmTreatment_Edit::fillStates(int flowId)
{
    if (flowId == 0) {
        xStateID2.ids.clear();
        xStateID2.box->clearItems();
        return;
    }
    fill(xStateID2, "Select StateID, StateName From workflowStates Where flow_ID = ? "
                    "Order By StateID",
         {flowId});
}

void TfrmTreatment_Edit::Open(TCurrencyId treatmentId, int folderId, int locked)
{
    FolderId = folderId;
    Locked = locked;
    fillLookups();
    Pages->setActivePageIndex(0);
    SessionContext& m = CurrentSession();
    std::string keywords, classData;
    if (treatmentId != 0) {
        auto r = corr::LoadCorrRecord(m.Conn, treatmentId);
        if (!r)
            throw platform::UserError(txt::Gone.ar, txt::Gone.en);
        Record = *r;
        LastStateId = Record.State_ID;
        TModuleStoreContext store(m);
        int folderOut = 0, classId = 0, parentClassId = 0;
        std::string remarks, className, parentClassName, folderClassData;
        if (TCustomFieldStore(store.context())
                .GetTreatmentProperties(m.LoginUserInfo.User_id, folderOut, treatmentId, remarks,
                                        classId, className, parentClassId, parentClassName,
                                        keywords, classData, folderClassData)) {
            if (folderOut > 0)
                FolderId = folderOut;
        }
    } else {
        // A new record starts from nothing: no keywords, remarks, class or class values of the
        // record shown before.
        Record = corr::NewCorrRecord(m.LoginUserInfo.User_id, m.LoginUserInfo.Dept_ID,
                                     m.LoginUserInfo.Emp_Id, folderId, m.TodayInt(),
                                     m.NowTimeInt());
        LastStateId = 0;
    }
    showRecord(keywords, classData);
    loadDocs();
}

void TfrmTreatment_Edit::showRecord(const std::string& keywords, const std::string& classData)
{
    const corr::TCorrRecord& r = Record;
    xTreatment_id_->setText(r.Treatment_id == 0 ? "" : std::to_string(r.Treatment_id_));
    xTreatment_Name->setText(r.Treatment_Name);
    xtreatment_Serial->setText(r.treatment_Serial);
    xTreatment_Date->setDate(r.Treatment_Date);
    cmbDepartment.select(static_cast<int>(r.Dept_id));
    cmbTreat_type.select(r.Treat_type_Id);
    cmbInit_Entity.select(r.Init_Entity);
    cmbReceipt_Entity.select(r.Receipt_Entity);
    cmbFrom_Entity.select(r.From_Entity);
    cmbTo_Entity.select(r.To_Entity);
    cmbTreat_priority_level.select(r.priority_level_Id);
    cmbTreat_File_OF_Saved.select(r.File_OF_Saved);
    cmbTreat_Direction.select(r.Treat_Direction_ID);
    cmbTreat_Source_type.select(r.Treat_Source_type_ID);
    xFlowwork2.select(r.Flow_ID);
    fillStates(r.Flow_ID);
    xStateID2.select(r.State_ID);
    mirroring_ = true;
    xRemarks->setText(r.Remarks);
    xSearchRemarks->setText(r.Remarks);
    mirroring_ = false;
    xNeedFollow->setChecked(r.NeedFollow);
    xFollowPeriod->setText(r.FollowPeriod > 0 ? std::to_string(r.FollowPeriod) : "");
    xFollowMustReplyDate->setDate(r.FollowMustReplyDate);
    xFollowReplyDate->setDate(r.FollowReplyDate);
    xKeywords->setText(keywords);
    xClassName->setCaption(Text(r.Class_id > 0 ? CurrentSession()
                                                     .Conn
                                                     .scalar("Select Class_name From Classes "
                                                             "Where Class_id = ?",
                                                             {r.Class_id})
                                                     .toString()
                                               : ""));
    while (!ClassData->children().empty())
        delete ClassData->children().back();
    if (r.Class_id > 0)
        BuildClassDataEditors(this, ClassData, classData, std::to_string(r.Class_id));
    showLateDays();
}

void TfrmTreatment_Edit::readRecord()
{
    corr::TCorrRecord& r = Record;
    r.Treatment_Name = xTreatment_Name->text();
    r.treatment_Serial = xtreatment_Serial->text();
    r.Treatment_Date = xTreatment_Date->date();
    r.Dept_id = cmbDepartment.id();
    r.Treat_type_Id = cmbTreat_type.id();
    r.Init_Entity = cmbInit_Entity.id();
    r.Receipt_Entity = cmbReceipt_Entity.id();
    r.From_Entity = cmbFrom_Entity.id();
    r.To_Entity = cmbTo_Entity.id();
    r.priority_level_Id = cmbTreat_priority_level.id();
    r.File_OF_Saved = cmbTreat_File_OF_Saved.id();
    r.Treat_Direction_ID = cmbTreat_Direction.id();
    r.Treat_Source_type_ID = cmbTreat_Source_type.id();
    r.Flow_ID = xFlowwork2.id();
    r.State_ID = r.Flow_ID > 0 ? xStateID2.id() : 0;
    r.Remarks = xRemarks->text();
    r.NeedFollow = xNeedFollow->checked();
    r.FollowPeriod = toInt(xFollowPeriod->text());
    r.FollowMustReplyDate = xFollowMustReplyDate->date();
    r.FollowReplyDate = xFollowReplyDate->date();
    if (r.Treatment_id == 0)
        r.Folder_id = FolderId;
}

void TfrmTreatment_Edit::followPeriodChanged()
{
    if (const auto must = corr::MustReplyDate(xTreatment_Date->date(), toInt(xFollowPeriod->text())))
        xFollowMustReplyDate->setDate(*must);
    showLateDays();
}

void TfrmTreatment_Edit::showLateDays()
{
    const auto late = corr::LateDays(xFollowMustReplyDate->date(), xFollowReplyDate->date(),
                                     CurrentSession().TodayInt());
    // A record that is not late shows nothing (not the figure of the record shown before).
    lblLateDays->setCaption(late ? Text(txt::LateDays.ar + " " + std::to_string(*late),
                                        txt::LateDays.en + " " + std::to_string(*late))
                                 : Text(""));
}

void TfrmTreatment_Edit::loadDocs()
{
    Attachments->SetRecord(Record.Treatment_id, FolderId, Locked);
    Relations->SetRecord(Record.Treatment_id, FolderId);
}

void TfrmTreatment_Edit::pickClass()
{
    ShowClassSearch([this](TClassSearch& f, int result) {
        if (result != web::mrOk || f.ClassId == 0)
            return;
        Record.Class_id = f.ClassId;
        xClassName->setCaption(Text(f.ClassName));
        while (!ClassData->children().empty())
            delete ClassData->children().back();
        BuildClassDataEditors(this, ClassData, "", std::to_string(f.ClassId));
    });
}

bool TfrmTreatment_Edit::btnSave_DBTrClick()
{
    requireRight(Record.Treatment_id == 0 ? "Add" : "Edit");
    readRecord();
    std::string message;
    if (!CheckClassDataValues(ClassData, message)) {
        web::showError(message);
        return false;
    }
    std::string classData;
    CollectClassDataValues(ClassData, classData);
    corr::TCorrRecord r = Record;
    const corr::TCorrSaveOutcome out =
        corr::SaveCorrRecord(r, LastStateId, xKeywords->text(), classData);
    Record = r;
    LastStateId = out.StateReached;
    xTreatment_id_->setText(std::to_string(r.Treatment_id_));
    xtreatment_Serial->setText(r.treatment_Serial);
    xFollowMustReplyDate->setDate(r.FollowMustReplyDate);
    xStateID2.select(r.State_ID);
    showLateDays();
    loadDocs();
    if (!out.StateRefusal.empty()) {
        web::showWarning(out.StateRefusal);
        return false;
    }
    return true;
}

void TfrmTreatment_Edit::btnAdd_DBTrClick()
{
    requireRight("Add");
    Open(0, FolderId, Locked);
}

void TfrmTreatment_Edit::btnOkClick()
{
    // A refused state change leaves the record saved: the box says why, the editor stays open.
    if (btnSave_DBTrClick())
        close(web::mrOk);
}

void TfrmTreatment_Edit::SetDepartment(int deptId)
{
    if (deptId == 0)
        return;
    // A department missing from the list (added since it was filled) is read in again.
    if (std::find(cmbDepartment.ids.begin(), cmbDepartment.ids.end(), deptId) ==
        cmbDepartment.ids.end())
        fill(cmbDepartment, "Select Dept_id, Name_a From department Order By Dept_id");
    cmbDepartment.select(deptId);
}

void ShowTreatmentEdit(web::DialogCallback callBack, int locked, int folderId,
                       TCurrencyId treatmentId)
{
    web::Session& s = web::Session::current();
    auto* f = dynamic_cast<TfrmTreatment_Edit*>(s.findForm(TfrmTreatment_Edit::kFormName));
    if (f && !f->closed()) {
        f->bringToFront();
        f->Open(treatmentId, folderId, locked);
        return;
    }
    if (!GetScreenPermission(TfrmTreatment_Edit::kScreenKey, "Open"))
        throw platform::UserError(txt::NoRight.ar, txt::NoRight.en);
    f = s.create<TfrmTreatment_Edit>();
    if (f->closed())
        return;
    f->Open(treatmentId, folderId, locked);
    f->showModal(std::move(callBack));
}
