#include "archive/TDocProp.h"

#include "archive/TDocSearch.h"
#include "common/AppTexts.h"
#include "common/CustomFieldEditors.h"
#include "common/DecorateForm.h"
#include "common/FileNames.h"
#include "common/Permissions.h"
#include "common/ScreenKit.h"
#include "common/TClassSearch.h"
#include "common/TreesAndCombos.h"
#include "common/detail/SessionAccess.h"
#include "domain/customdata/CustomFieldServices.h"
#include "domain/customdata/RelationServices.h"
#include "library/Tx11AdoConnection.h"
#include "platform/base/Error.h"
#include "platform/db/QueryResult.h"
#include "platform/web/Button.h"
#include "platform/web/ComboBox.h"
#include "platform/web/Dialogs.h"
#include "platform/web/Edit.h"
#include "platform/web/Grid.h"
#include "platform/web/Label.h"
#include "platform/web/PageControl.h"
#include "platform/web/Panel.h"
#include "platform/web/ScrollBox.h"
#include "platform/web/Session.h"
#include "platform/web/TabSheet.h"
#include "platform/web/VectorRowSource.h"
#include "session/SessionContext.h"

#include <set>

namespace web = platform::web;
using web::Text;

namespace {

namespace txt {
const Text Caption{"خصائص المستند", "Document properties"};
const Text Basic{"خصائص أساسية", "Basic"};
const Text ClassData{"بيانات التصنيف", "Class data"};
const Text Relations{"روابط", "Relationships"};
const Text AssignClass{"فئة التوجيه", "Assignment Class"};
const Text Remarks{"ملاحظات", "Remarks"};
const Text Keywords{"الكلمات الدالة", "Keywords"};
const Text Class{"التصنيف", "Class"};
const Text Choose{"اختيار...", "Choose..."};
const Text Add{"إضافة", "Add"};
const Text Delete{"حذف", "Delete"};
const Text Properties{"خصائص", "Properities"};
const Text View{"عرض", "Veiw"};
const Text UserAssignment{"توجيه للمستخدمين", "User Assignment"};
const Text Workflow{"خريطة التدفق", "Workflow"};
const Text State{"الحالة", "State"};
const Text ChangeState{"تغيير الحالة", "Change state"};
const Text NoRelations{"لا توجد روابط", "No related documents"};
const Text DocLocked{"هذا المستند مغلق", "Document is locked."};
const Text NoJobRight{"ليس لديك الصلاحية لتنفيذ هذه  المهمة",
                      "You don't have permision to do this job."};
const Text WillDelete{"هذا السجل سيتم حذفه", "This record will be deleted"};
const Text AlreadyRelated{"هذا الملف مرتبط بالفعل بالملف الحالى",
                          "This document already related to your document"};
const Text NoWorkflow{"يجب  اختيار اسم خريطة التدفق", "you must select workflow first"};
const Text NoRight{"ليس لديك الصلاحية لعمل هذه الوظيفة",
                   "You do not have permission to do this task"};
} // namespace txt

const char* const kRelationsSql =
    "Select r.Rel_Doc_ID, s.Status_id, s.Doc_type, s.Locked, s.Treatment_id, s.Doc_path, "
    "s.Doc_name, s.Folder_id, "
    "(Select Min(t.File_ext) From File_Type t Where t.Type_id = s.Doc_type) As File_ext, "
    "(Select Min(t.Description) From File_Type t Where t.Type_id = s.Doc_type) As Description, "
    // The current version's size: the version may have a row in each folder it was moved to.
    "(Select Max(v.Doc_size) From Doc_Ver v Where v.Doc_id = s.Doc_id And v.Doc_ver = s.Doc_ver) "
    "As Doc_size "
    "From Doc_RelationShips r Inner Join Doc_Store s On s.Doc_id = r.Rel_Doc_ID "
    "Where r.Doc_id = ? Order By s.Doc_name, r.Rel_Doc_ID";

const std::vector<std::string> kRelFields = {"Rel_Doc_ID", "Status_id", "Doc_type", "Locked",
                                             "Treatment_id", "Doc_path", "Doc_name", "Folder_id",
                                             "File_ext", "Description", "Doc_size", "FileSize"};

bool arabic()
{
    return web::Session::current().arabic();
}

std::string pick(const Text& t)
{
    return t.pick(arabic());
}

std::string text(const platform::db::QueryResult& r, std::size_t i, int c)
{
    const auto& v = r.value(i, c);
    return v.isNullOrEmpty() ? std::string() : v.toString();
}

int number(const std::string& s)
{
    try {
        return s.empty() ? 0 : std::stoi(s);
    } catch (const std::exception&) {
        // Cells hold what the database gave; a cell that is not a number counts as 0.
        return 0;
    }
}

web::Button* barButton(web::Control* parent, const char* name, const Text& caption)
{
    auto* b = new web::Button(parent, name, caption);
    b->setWidth(kit::TextWidth(caption) + 24);
    return b;
}

} // namespace

TDocProp::TDocProp(web::Session& session) : Form(session, kFormName)
{
    setCaption(txt::Caption);
    setWidth(760);
    setHeight(600);
    new kit::CaptionFrame(this, "pnlCaption", txt::Caption);
    const kit::OkCancel ok = kit::AddOkCancel(this);
    btnOk = ok.ok;
    btnCancel = ok.cancel;
    btnOk->onClick = [this] {
        if (Save())
            close(web::mrOk);
    };

    pnlWorkflow = new web::Panel(this, "pnlWorkflow");
    pnlWorkflow->setAlign(web::Align::Bottom);
    pnlWorkflow->setChildLayout(web::ChildLayout::Flow, 6);
    auto* wf = new kit::FieldRows(pnlWorkflow, "pnlWorkflowFields");
    wf->setWidth(kit::kWholeLine);
    xFlowwork = wf->addCombo("xFlowwork", txt::Workflow);
    xStateID = wf->addCombo("xStateID", txt::State);
    xStateID->setEnabled(false);
    auto* wfButtons = new web::Panel(pnlWorkflow, "pnlWorkflowButtons");
    wfButtons->setWidth(kit::kWholeLine);
    wfButtons->setChildLayout(web::ChildLayout::Flow, 6);
    btnChangeState = barButton(wfButtons, "btnChangeState", txt::ChangeState);
    btnUserAssignment = barButton(wfButtons, "btnUserAssignment", txt::UserAssignment);
    xFlowwork->onChange = [this] { xFlowworkChange(); };
    btnChangeState->onClick = [this] { btnChangeStateClick(); };
    btnUserAssignment->onClick = [this] { btnUserAssignmentClick(); };

    auto* head = new web::Panel(this, "pnlName");
    head->setAlign(web::Align::Top);
    head->setChildLayout(web::ChildLayout::Flow, 4);
    xDocName = new web::Label(head, "xDocName");
    xDocName->setWidth(kit::kWholeLine);

    Pages = new web::PageControl(this, "Pages");
    Pages->setAlign(web::Align::Client);
    Page_1 = Pages->addPage("Page_1", txt::Basic);
    Page_2 = Pages->addPage("Page_2", txt::ClassData);
    Page_3 = Pages->addPage("Page_3", txt::Relations);
    Page_4 = Pages->addPage("Page_4", txt::AssignClass);

    Page_1->setChildLayout(web::ChildLayout::Flow, 6);
    auto* basic = new kit::FieldRows(Page_1, "pnlBasic");
    basic->setWidth(kit::kWholeLine);
    xRemarks = basic->addEdit("xRemarks", txt::Remarks, web::EditMode::Memo, 250);
    xRemarks->setHeight(90);
    xKeywords = basic->addEdit("xKeywords", txt::Keywords, web::EditMode::Memo);
    xKeywords->setHeight(90);

    auto classRow = [](web::TabSheet* page, const char* rowsName, const char* edit,
                       web::Button** button) {
        auto* rows = new kit::FieldRows(page, rowsName);
        rows->setAlign(web::Align::Top);
        web::Panel* row = rows->addRow(txt::Class, std::string("lbl") + edit);
        if (button) {
            *button = new web::Button(row, "xClassName_", txt::Choose);
            (*button)->setAlign(web::Align::Right);
            (*button)->setWidth(kit::TextWidth(txt::Choose) + 24);
        }
        auto* e = new web::Edit(row, edit);
        e->setAlign(web::Align::Client);
        e->setReadOnly(true);
        return e;
    };
    xClassName = classRow(Page_2, "pnlClass", "xClassName", &xClassName_);
    ScrollBox1 = new web::ScrollBox(Page_2, "ScrollBox1");
    ScrollBox1->setAlign(web::Align::Client);
    xClassName_->onClick = [this] {
        ShowClassSearch([this](TClassSearch& f, int result) {
            if (result == web::mrOk && f.ClassId != 0)
                ChooseClass(f.ClassId, f.ClassName);
        });
    };
    xClassNameAssign = classRow(Page_4, "pnlAssignClass", "xClassNameAssign", nullptr);
    ScrollBox2 = new web::ScrollBox(Page_4, "ScrollBox2");
    ScrollBox2->setAlign(web::Align::Client);

    auto* relBar = new web::Panel(Page_3, "pnlRelButtons");
    relBar->setAlign(web::Align::Bottom);
    relBar->setChildLayout(web::ChildLayout::Flow, 6);
    btnAddRel = barButton(relBar, "btnAddRel", txt::Add);
    btnDelRel = barButton(relBar, "btnDelRel", txt::Delete);
    btnRelProp = barButton(relBar, "btnRelProp", txt::Properties);
    btnRelView = barButton(relBar, "btnRelView", txt::View);
    G = new web::Grid(Page_3, "G");
    G->setAlign(web::Align::Client);
    auto src = std::make_unique<web::VectorRowSource>(kRelFields);
    relations_ = src.get();
    G->setSource(std::move(src));
    for (auto [f, t, w] : {std::tuple{"Doc_name", Text("اسم الوثيقة", "Doc name"), 260},
                           std::tuple{"Description", Text("النوع", "Type"), 140},
                           std::tuple{"FileSize", Text("الحجم", "Size"), 90}})
        G->addColumn(f, t, std::max(w, kit::TextWidth(t) + 16));
    G->setEmptyText(txt::NoRelations);
    btnAddRel->onClick = [this] {
        ShowDocFind([this](int result, int docId) {
            if (result == web::mrOk)
                AddRelation(docId);
        });
    };
    btnDelRel->onClick = [this] { btnDelRelClick(); };
    btnRelProp->onClick = [this] { btnRelPropClick(); };
    btnRelView->onClick = [this] { btnRelViewClick(); };

    const auto& d = archive::Dialogs();
    btnChangeState->setEnabled(static_cast<bool>(d.ShowStateChangeEdit));
    btnUserAssignment->setEnabled(static_cast<bool>(d.ShowDocAssignUserEdit));

    DecorateForm(this, bsSizeable, fsNormal, poScreenCenter, {});
    if (common::detail::loggedInUserId(session) == 0)
        close();
}

TDocProp::~TDocProp() = default;

void TDocProp::buildClassEditors(web::ScrollBox* box, int classId, const std::string& values,
                                 bool inheritedReadOnly)
{
    while (!box->children().empty())
        delete box->children().front();
    if (classId == 0)
        return;
    BuildClassDataEditors(this, box, values, std::to_string(classId));
    if (!inheritedReadOnly)
        return;
    // A value inherited from the folder is the folder's to change.
    std::set<int> inherited;
    const auto r = CurrentSession().Conn.query(
        "Select Field_id From ClassFields Where Class_id = ? And Allow_Inhirit = 1", {classId});
    for (std::size_t i = 0; i < r.rowCount(); ++i)
        inherited.insert(r.value(i, 0).toInt());
    for (web::Control* c : box->children()) {
        const TClassFieldTag* f = ClassFieldOf(*c);
        if (!f || !inherited.count(f->fieldId))
            continue;
        if (auto* e = dynamic_cast<web::Edit*>(c))
            e->setReadOnly(true);
        else
            c->setEnabled(false);
    }
}

void TDocProp::Fill()
{
    SessionContext& m = CurrentSession();
    const bool folder = DocId == 0;
    Pages->setActivePage(folder ? Page_2 : Page_1);
    for (web::TabSheet* p : {Page_1, Page_3, Page_4})
        p->setVisible(!folder);
    pnlWorkflow->setVisible(!folder);
    xDocName->setCaption(Text(DisplayName));

    TModuleStoreContext mc(m);
    TCustomFieldStore store(mc.context());
    int folderOut = FolderId, classId = 0, parentId = 0;
    std::string remarks, className, parentName, keywords, values, folderValues;
    if (!store.GetDocProperties(FolderId, DocId, m.LoginUserInfo.User_id, folderOut, remarks,
                                classId, className, parentId, parentName, keywords, values,
                                folderValues))
        throw platform::UserError(mc.context().LastErrorText, mc.context().LastErrorText);
    FolderId = folderOut;
    if (classId == 0) {
        classId = parentId;
        className = parentName;
    }
    ClassId = classId;
    xClassName->setText(className);
    xRemarks->setText(remarks);
    xKeywords->setText(keywords);
    buildClassEditors(ScrollBox1, ClassId, values, !folder);
    if (!folder) {
        fillAssignmentClass();
        LoadWorkflow();
        OpenRelations();
    }
}

void TDocProp::fillAssignmentClass()
{
    SessionContext& m = CurrentSession();
    TModuleStoreContext mc(m);
    TCustomFieldStore store(mc.context());
    int folderOut = FolderId, docClass = 0, folderClass = 0, folderAssignment = 0,
        docAssignment = 0;
    std::string unused, docClassName, folderClassName, values, folderValues;
    if (!store.GetAssignmentClass(FolderId, DocId, m.LoginUserInfo.User_id, folderOut, unused,
                                  docClass, docClassName, folderClass, folderClassName, values,
                                  folderValues, folderAssignment, docAssignment))
        throw platform::UserError(mc.context().LastErrorText, mc.context().LastErrorText);
    AssignClassId = docClass ? docClass : folderClass;
    xClassNameAssign->setText(docClass ? docClassName : folderClassName);
    buildClassEditors(ScrollBox2, AssignClassId, values, true);
}

void TDocProp::LoadWorkflow()
{
    auto& conn = CurrentSession().Conn;
    FillIdCombo(xFlowwork, "select flow_ID, FlowName as NameA from workflow", "flow_ID", "NameA",
                "NameA");
    xStateID->clearItems();
    const auto flow = conn.scalar("Select Flow_ID From Doc_Store Where Doc_id = ?", {DocId});
    const int flowId = flow.isNullOrEmpty() ? 0 : flow.toInt();
    if (flowId <= 0) {
        xFlowwork->setItemIndex(-1);
        return;
    }
    SelectIdComboItem(xFlowwork, std::to_string(flowId));
    xFlowworkChange();
    const auto state = conn.scalar("Select State_ID From Doc_Store Where Doc_id = ?", {DocId});
    if (!state.isNullOrEmpty() && state.toInt() > 0)
        SelectIdComboItem(xStateID, std::to_string(state.toInt()));
}

void TDocProp::xFlowworkChange()
{
    std::string id;
    GetIdComboValue(xFlowwork, id);
    FillIdCombo(xStateID,
                "select StateID, StateName from workflowStates where flow_Id = " +
                    std::to_string(number(id)),
                "StateID", "StateName", "StateName");
}

void TDocProp::ChooseClass(int classId, const std::string& name)
{
    ClassId = classId;
    xClassName->setText(name);
    buildClassEditors(ScrollBox1, classId, "", DocId != 0);
}

bool TDocProp::Save()
{
    std::string message;
    if (!CheckClassDataValues(ScrollBox1, message) || !CheckClassDataValues(ScrollBox2, message)) {
        ShowMainErrorMsg(message);
        return false;
    }
    std::string values, assigned;
    CollectClassDataValues(ScrollBox1, values);
    if (DocId != 0)
        CollectClassDataValues(ScrollBox2, assigned);
    if (!values.empty() && !assigned.empty())
        values += "|";
    values += assigned;
    SessionContext& m = CurrentSession();
    TModuleStoreContext mc(m);
    if (!TCustomFieldStore(mc.context())
             .UpdateDocProperties(DocId, FolderId, TreatmentId, xRemarks->text(),
                                  xKeywords->text(), values, ClassId, m.LoginUserInfo.User_id)) {
        ShowMainErrorMsg(mc.context().LastErrorText);
        return false;
    }
    return true;
}

void TDocProp::OpenRelations()
{
    relations_->clear();
    const auto r = CurrentSession().Conn.query(kRelationsSql, {DocId});
    for (std::size_t i = 0; i < r.rowCount(); ++i) {
        std::vector<std::string> cells;
        for (int c = 0; c < 11; ++c)
            cells.push_back(text(r, i, c));
        cells.push_back(FileSizeText(static_cast<double>(number(cells[10]))));
        relations_->addRow(std::move(cells));
    }
    G->refresh();
    if (relations_->rowCount() > 0)
        G->setRowIndex(0);
}

int TDocProp::RelationCount() const
{
    return relations_->rowCount();
}

void TDocProp::AddRelation(int relDocId)
{
    if (relDocId <= 0 || relDocId == DocId)
        return;
    SessionContext& m = CurrentSession();
    TModuleStoreContext mc(m);
    TRelationStore store(mc.context());
    if (store.DocRelationExists(DocId, relDocId))
        RaiseErrorMsg(pick(txt::AlreadyRelated));
    if (!store.AddDocRelation(DocId, relDocId, FolderId, m.LoginUserInfo.User_id)) {
        ShowMainErrorMsg(mc.context().LastErrorText);
        return;
    }
    OpenRelations();
}

bool TDocProp::currentRelation(int& row) const
{
    row = G->rowIndex();
    return row >= 0 && row < relations_->rowCount();
}

void TDocProp::btnDelRelClick()
{
    int row = 0;
    if (!currentRelation(row))
        return;
    const int rel = number(relations_->cellText(row, 0));
    web::confirm(pick(txt::WillDelete), [this, rel](int answer) {
                        if (answer != web::mrYes)
                            return;
                        SessionContext& m = CurrentSession();
                        TModuleStoreContext mc(m);
                        if (!TRelationStore(mc.context())
                                 .DeleteDocRelation(DocId, rel, FolderId,
                                                    m.LoginUserInfo.User_id)) {
                            ShowMainErrorMsg(mc.context().LastErrorText);
                            return;
                        }
                        OpenRelations();
                    });
}

void TDocProp::btnRelPropClick()
{
    int row = 0;
    if (!currentRelation(row))
        return;
    if (number(relations_->cellText(row, 3)) == 1)
        RaiseErrorMsg(pick(txt::DocLocked));
    ShowDocProp(nullptr, number(relations_->cellText(row, 0)),
                number(relations_->cellText(row, 7)), number(relations_->cellText(row, 4)),
                relations_->cellText(row, 5), relations_->cellText(row, 6));
}

void TDocProp::btnRelViewClick()
{
    int row = 0;
    if (!currentRelation(row))
        return;
    if (!CurrentSession().LoginUserInfo.secDoc.CanCheck)
        RaiseErrorMsg(pick(txt::NoJobRight));
    if (number(relations_->cellText(row, 1)) > 0)
        return;
    if (number(relations_->cellText(row, 3)) == 1)
        RaiseErrorMsg(pick(txt::DocLocked));
    if (auto& show = archive::Dialogs().ShowDocPreview)
        show(number(relations_->cellText(row, 7)), number(relations_->cellText(row, 0)),
             relations_->cellText(row, 6));
}

void TDocProp::btnChangeStateClick()
{
    std::string id;
    GetIdComboValue(xFlowwork, id);
    if (number(id) <= 0)
        throw platform::UserError(txt::NoWorkflow.ar, txt::NoWorkflow.en);
    auto& show = archive::Dialogs().ShowStateChangeEdit;
    if (!show)
        return;
    const TzSecUserInfo& u = CurrentSession().LoginUserInfo;
    show(
        [this](int result) {
            if (result == web::mrOk && DocId != 0)
                LoadWorkflow();
        },
        DocId, FolderId, number(id), TreatmentId, static_cast<int>(u.Emp_Id),
        static_cast<int>(u.Dept_ID));
}

void TDocProp::btnUserAssignmentClick()
{
    auto& show = archive::Dialogs().ShowDocAssignUserEdit;
    if (!show)
        return;
    const auto a = CurrentSession().Conn.scalar(
        "Select Current_Assignment_Id From Doc_Store Where Doc_id = ?", {DocId});
    const TzSecUserInfo& u = CurrentSession().LoginUserInfo;
    show(
        [this](int result) {
            if (result == web::mrOk)
                fillAssignmentClass();
        },
        a.isNullOrEmpty() ? 0 : a.toInt(), FolderId, DocId, DisplayName, 0,
        static_cast<int>(u.Emp_Id), static_cast<int>(u.Dept_ID));
}

namespace {

void open(archive::ResultCallback callBack, int docId, int folderId, TCurrencyId treatmentId,
          const std::string& path, const std::string& name)
{
    web::Session& s = web::Session::current();
    if (auto* f = dynamic_cast<TDocProp*>(s.findForm(TDocProp::kFormName));
        f && f->showing()) {
        f->bringToFront();
        return;
    }
    if (!GetScreenPermission(TDocProp::kScreenKey, "Open"))
        RaiseErrorMsg(pick(txt::NoRight));
    auto* f = dynamic_cast<TDocProp*>(s.findForm(TDocProp::kFormName));
    if (!f || f->closed())
        f = s.create<TDocProp>();
    if (f->closed())
        return;
    f->DocId = docId;
    f->FolderId = folderId;
    f->TreatmentId = treatmentId;
    f->DocPath = path;
    f->DisplayName = name;
    f->Fill();
    f->showModal([cb = std::move(callBack)](int result) {
        if (cb)
            cb(result);
    });
}

} // namespace

void ShowDocProp(archive::ResultCallback callBack, int docId, int folderId,
                 TCurrencyId treatmentId, const std::string& docPath, const std::string& docName)
{
    open(std::move(callBack), docId, folderId, treatmentId, docPath, docName);
}

void ShowFolderProp(archive::ResultCallback callBack, int folderId, const std::string& caption)
{
    open(std::move(callBack), 0, folderId, 0, "", caption);
}

namespace {
const bool registered = [] {
    archive::Dialogs().ShowDocProp = ShowDocProp;
    archive::Dialogs().ShowFolderProp = ShowFolderProp;
    return true;
}();
} // namespace
