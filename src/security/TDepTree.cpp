#include "security/TDepTree.h"

#include "common/AppTexts.h"
#include "common/CustomFieldEditors.h"
#include "common/DecorateForm.h"
#include "common/NavButtons.h"
#include "common/Permissions.h"
#include "common/MainPageScreens.h"
#include "common/ProcRegistry.h"
#include "common/ScreenKit.h"
#include "common/SessionData.h"
#include "common/TreesAndCombos.h"
#include "common/detail/SessionAccess.h"
#include "library/LibUtils.h"
#include "library/TDepTreeNode.h"
#include "library/Tx60ADODataSet.h"
#include "platform/db/Currency.h"
#include "platform/db/Dialect.h"
#include "platform/db/Keys.h"
#include "platform/db/Transaction.h"
#include "platform/web/Button.h"
#include "platform/web/DBEdit.h"
#include "platform/web/DBLookupCombo.h"
#include "platform/web/DataSource.h"
#include "platform/web/Dialogs.h"
#include "platform/web/Label.h"
#include "platform/web/Panel.h"
#include "platform/web/ScrollBox.h"
#include "platform/web/Session.h"
#include "platform/web/SpeedButton.h"
#include "platform/web/TreeView.h"

#include <algorithm>
#include <utility>

namespace web = platform::web;
namespace db = platform::db;

namespace {

const bool registered = [] {
    RegisterProc("ShowDepTree", ShowDepTree);
    RegisterMainPageScreen("ShowDepTree", ShowDepTree, "Dep_Tree");
    return true;
}();

TCurrencyId idOf(const db::Field* f)
{
    return FieldAsCurr(f).roundToInt();
}

TCurrencyId oldIdOf(const db::Field* f)
{
    return FieldAsCurr(f, true).roundToInt();
}

bool blank(const std::string& s)
{
    return std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isspace(c); });
}

} // namespace

TDepTree::TDepTree(web::Session& session) : Form(session, kFormName), Msg("Msg", kFormName)
{
    Msg.LoadItems({{100, "لايمكن إلغاء هذا السجل لوجود سجلات أخرى تابعة له.",
                    "Can't delete this records because there are child records."},
                   {101, "لايمكن إلغاء هذا السجل لأنه مستخدم حالياً.",
                    "Can't delete this record because it is already used."},
                   {102, "سيتم إلغاء السجل رقم (@).", "Attempt to delete item (@)."},
                   {103, "يجب أن يبدأ رقم السجل برقم البند الرئيسي.",
                    "The number must starts with the main record number."},
                   {104, "الاسم غير صحيح.", "Incorrect name."},
                   {105, "رقم القسم أو الادارة غير صحيح", "Incorrect department number"}});
    setCaption(web::Text("قوائم الأقسام والإدارات", "Departments Tree"));
    setWidth(780);
    setHeight(480);

    db1 = std::make_unique<Tx60ADODataSet>(nullptr, this, "db1");
    ds1 = std::make_unique<web::DataSource>(db1.get());
    dsClasses = std::make_unique<web::DataSource>();

    // The bar: the record's actions at the start, Save (primary), Cancel and Close at the
    // reading end; every button as wide as its caption in either language.
    auto* bar = new web::Panel(this, "pnlButtons");
    bar->setAlign(web::Align::Bottom);
    bar->setChildLayout(web::ChildLayout::Flow, 8);
    const auto button = [bar](const char* name, web::Text caption, const char* glyph, bool end) {
        auto* b = new web::SpeedButton(bar, name, std::move(caption));
        b->setWidth(std::max(96, kit::TextWidth(b->captionText()) + 48));
        b->setGlyph(glyph);
        if (end)
            b->setAlign(web::Align::Right);
        return b;
    };
    btn_Main = button("btn_Main", web::Text("رئيسي", "Main"), "home", false);
    btn_Add_db1 = button("btn_Add_db1", web::Text("إضافة", "Add"), "add", false);
    btn_Del_db1 = button("btn_Del_db1", web::Text("حذف", "Delete"), "delete", false);
    btn_Save_db1 = button("btn_Save_db1", web::Text("تخزين", "Save"), "save", true);
    btn_Save_db1->setDefault(true);
    btn_Cancel_db1 = button("btn_Cancel_db1", web::Text("إهمال", "Cancel"), "cancel", true);
    btn_Close = button("btn_Close", web::Text("خروج", "Close"), "close", true);
    for (web::SpeedButton* b : {btn_Save_db1, btn_Cancel_db1})
        b->onClick = [this, b] { posting([&] { Button_BDClick_(this, *b, {db1.get()}); }); };
    for (web::SpeedButton* b : {btn_Add_db1, btn_Del_db1, btn_Main})
        b->onClick = [this, b] { posting([&] { btn_Add_db1Click(b); }); };
    btn_Close->onClick = [this] { close(); };

    Firms = new web::TreeView(this, "Firms");
    Firms->setAlign(web::Align::Left);
    Firms->setWidth(300);
    Firms->setHint(web::Text("الأقسام والإدارات", "Departments"));
    Firms->onChange = [this](web::TreeNode* n) { posting([&] { FirmsChange(n); }); };

    // The chosen department beside the tree: its fields in labelled rows, then its class's
    // own fields (built at run time, so placed by their editor) with their own Save.
    auto* side = new web::Panel(this, "pnlSide");
    side->setAlign(web::Align::Client);
    auto* detail = new web::Panel(side, "pnlDetail");
    detail->setAlign(web::Align::Top);
    detail->setChildLayout(web::ChildLayout::Flow, 12);
    auto* rows = new kit::FieldRows(detail, "rowsDetail");
    cmbClass = new web::DBLookupCombo(rows->addRow(web::Text("الفئة", "Class"), "lbClass"),
                                      "cmbClass");
    cmbClass->setAlign(web::Align::Client);
    xDept_id = new web::DBEdit(
        rows->addRow(web::Text("رقم القسم أو الإدارة", "Department number"), "lbDept_id"),
        "xDept_id");
    xDept_id->setAlign(web::Align::Client);
    xDept_id->setHint(web::Text("رقم القسم أو الإدارة", "Department number"));
    xDept_id->setDataField("Dept_id");
    xDept_id->setDataSource(ds1.get());
    xName_a = new web::DBEdit(rows->addRow(web::Text("الاسم", "Name"), "lbName_a"), "xName_a");
    xName_a->setAlign(web::Align::Client);
    xName_a->setHint(web::Text("الاسم", "Name"));
    xName_a->setDataField("Name_a");
    xName_a->setDataSource(ds1.get());
    btnSave = new web::Button(detail, "btnSave", web::Text("حفظ بيانات الفئة", "Save class data"));
    btnSave->setWidth(std::max(96, kit::TextWidth(btnSave->captionText()) + 32));
    btnSave->setAlign(web::Align::Right);
    btnSave->onClick = [this] { btnSaveClick(); };
    ScrollBox1 = new web::ScrollBox(side, "ScrollBox1");
    ScrollBox1->setAlign(web::Align::Client);

    db1->afterOpen = [this](db::Dataset&) { dbAfterScroll(); };
    db1->afterScroll = [this](db::Dataset&) { dbAfterScroll(); };
    db1->beforeInsert = [this](db::Dataset&) { db1BeforeInsert(); };
    db1->afterInsert = [this](db::Dataset&) { UpdateNavButtons(this, {db1.get()}); };
    db1->onNewRecord = [this](db::Dataset&) { db1NewRecord(); };
    db1->beforeEdit = [this](db::Dataset&) { db1BeforeEdit(); };
    db1->afterEdit = [this](db::Dataset&) { UpdateNavButtons(this, {db1.get()}); };
    db1->beforePost = [this](db::Dataset&) { dbBeforePost(); };
    db1->afterPost = [this](db::Dataset&) { db1AfterPost(); };
    db1->afterCancel = [this](db::Dataset&) { dbAfterScroll(); };
    db1->beforeDelete = [this](db::Dataset&) { db1BeforeDelete(); };
    db1->afterDelete = [this](db::Dataset&) { db1AfterDelete(); };
    db1->subscribe([this](db::DatasetNotice n, int) {
        if (n == db::DatasetNotice::FieldChanged)
            db1Class_idChange();
    });

    setKeyPreview(true);
    onKeyDown = [this](web::Key& k) {
        if (k.key == "Escape" && !k.shift && !k.ctrl && !k.alt &&
            db1->state() != db::DatasetState::Insert && db1->state() != db::DatasetState::Edit) {
            k.handled = true;
            close();
        }
    };

    DecorateForm(this, bsSizeable, fsNormal, poScreenCenter, {&Msg});
    if (common::detail::loggedInUserId(session) == 0) {
        close();
        return;
    }
    SetupDBLookupCombo(this, cmbClass, dbClasses, dsClasses.get(),
                       "Select * From Classes  order by Class_name", "Class_id", "Class_id",
                       "Class_name", "Class_name", true);
    cmbClass->setDataSource(ds1.get());
    LoadDepTree();
}

TDepTree::~TDepTree()
{
    db1->afterOpen = db1->afterScroll = db1->afterCancel = nullptr;
}

void TDepTree::posting(const std::function<void()>& work)
{
    try {
        work();
    } catch (...) {
        keyTx_.reset(); // rolls back
        throw;
    }
    keyTx_.reset();
}

std::string TDepTree::MsgText(int item) const
{
    return ChooseText(Msg.GetStrA(item), Msg.GetStrE(item));
}

void TDepTree::LoadDepTree(TCurrencyId stayOn)
{
    try {
        loading_ = true;
        db1->close();
        OpenQueryWhere(this, *db1, "department", " select * from department ", "", false);
        if (stayOn != 0 && db1->active())
            db1->locate("Dept_id", {db::Variant(static_cast<std::int64_t>(stayOn))});
        loading_ = false;
        LoadDepartmentTree(this, Firms);
    } catch (const std::exception& e) {
        loading_ = false;
        platform::web::showException(e); // the tree stays empty; the details are logged
    }
    // After every load, whatever it found: the parent for "Add", the class and the custom-field
    // box must be those of the current row, or a later save writes one department's values
    // over another's.
    dbAfterScroll();
}

void TDepTree::FirmsChange(web::TreeNode* node)
{
    try {
        if (const TDepTreeNode* d = DepTreeNodeOf(node); d && db1->active())
            db1->locate("Dept_id", {db::Variant(static_cast<std::int64_t>(d->Firm_ID))});
    } catch (const std::exception&) {
        // The list only follows the tree; the chosen firm stays chosen in the tree.
    }
}

void TDepTree::dbAfterScroll()
{
    if (loading_)
        return;
    UpdateNavButtons(this, {db1.get()});
    const bool row = db1->active() && !db1->isEmpty();
    CurParentId = row ? idOf(db1->findField("Parent_id")) : 0;
    btn_Add_db1->setEnabled(row);
    lastClassId_ = row ? FieldAsInt(db1->findField("Class_id")) : 0;
    const TCurrencyId deptId = row ? idOf(db1->findField("Dept_id")) : 0;
    ShowOrgClassData(this, ScrollBox1, lastClassId_, 0, deptId);
    // The tree shows the department the details belong to.
    if (db1->state() == db::DatasetState::Browse) {
        web::TreeNode* node = nullptr;
        for (web::TreeNode* n : Firms->items())
            if (const TDepTreeNode* d = DepTreeNodeOf(n); row && d && d->Firm_ID == deptId)
                node = n;
        Firms->setSelected(node);
    }
}

void TDepTree::guard(const std::string& action)
{
    if (!GetScreenPermission(kScreenKey, action))
        RaiseErrorMsg(ChooseText("ليس لديك الصلاحية لعمل هذه الوظيفة",
                                 "You do not have permission to do this task"),
                      this);
}

void TDepTree::db1BeforeInsert()
{
    guard("Add");
}
void TDepTree::db1BeforeEdit()
{
    guard("Edit");
}
void TDepTree::db1BeforeDelete()
{
    guard("Delete");
}

void TDepTree::db1NewRecord()
{
    db1->findField("Dept_id")->setValue(
        db::Variant(VarAsCurr(SessionGetNextID("department", "Dept_id", ""))));
    db1->findField("Parent_id")->setValue(db::Variant(db::Currency::fromInt(CurParentId)));
    const TCurrencyId n = VarAsCurr(SessionGetNextID("department", "Dept_id",
                                                     "Parent_id=" + std::to_string(CurParentId)))
                              .roundToInt();
    db1->findField("Dept_Code")->setAsString(std::to_string(CurParentId) + std::to_string(n));
}

void TDepTree::db1Class_idChange()
{
    if (loading_ || db1->state() == db::DatasetState::Browse || !db1->findField("Class_id"))
        return;
    const int classId = FieldAsInt(db1->findField("Class_id"));
    if (classId == lastClassId_)
        return;
    lastClassId_ = classId;
    ShowNewClassData(this, ScrollBox1, classId);
}

void TDepTree::dbBeforePost()
{
    db::Field* id = db1->findField("Dept_id");
    const TCurrencyId deptId = idOf(id);
    if (deptId < 1)
        RaiseErrorMsg(MsgText(105), this);
    const TCurrencyId parent = idOf(db1->findField("Parent_id"));
    std::string code;
    FieldAsTrimText(db1->findField("Dept_Code"), code);
    if (parent > 0 && code.rfind(std::to_string(parent), 0) != 0)
        RaiseErrorMsg(MsgText(103), this);
    std::string nameA, nameE;
    FieldAsTrimText(db1->findField("Name_a"), nameA);
    FieldAsTrimText(db1->findField("Name_e"), nameE);
    if (blank(nameA) && blank(nameE))
        RaiseErrorMsg(MsgText(104), this);

    if (db1->state() == db::DatasetState::Insert) {
        // The number shown was only a proposal: under the write lock, held until the row is
        // inserted, a number another session has taken meanwhile becomes the next free one.
        db::Connection* conn = db1->connection();
        if (!conn)
            RaiseErrorMsg(MsgText(105), this);
        if (!keyTx_ && !conn->inTransaction())
            keyTx_ = std::make_unique<db::Transaction>(*conn, db::TransactionMode::Immediate);
        conn->dialect().lockKey(*conn, "department", "Dept_id");
        if (conn->scalar("Select Count(*) From department Where Dept_id = ?", {db::Variant(deptId)})
                .toInt64() > 0)
            id->setValue(db::nextKey(*conn, "department", "Dept_id"));
    } else if (db1->state() == db::DatasetState::Edit) {
        const TCurrencyId oldId = oldIdOf(id);
        if (oldId != deptId) {
            // A number taken by another department, or one that sub-departments, employees or
            // users refer to, would break those links.
            if (SessionDCount("department", "Dept_id=?", {db::Variant(deptId)}) > 0)
                RaiseErrorMsg(MsgText(105), this);
            const std::vector<db::Variant> old{db::Variant(oldId)};
            if (SessionDCount("department", "Parent_id=?", old) > 0)
                RaiseErrorMsg(MsgText(100), this);
            if (SessionDCount("Employees", "Dept_id=?", old) > 0 ||
                SessionDCount("secUsers", "Dept_ID=?", old) > 0)
                RaiseErrorMsg(MsgText(101), this);
        }
    }
    if (blank(nameA))
        db1->findField("Name_a")->setAsString(nameE);
    if (blank(nameE))
        db1->findField("Name_e")->setAsString(nameA);
}

void TDepTree::db1AfterPost()
{
    if (keyTx_) {
        keyTx_->commit();
        keyTx_.reset();
    }
    UpdateNavButtons(this, {db1.get()});
    const TCurrencyId deptId = idOf(db1->findField("Dept_id"));
    SaveOrgClassData(ScrollBox1, FieldAsInt(db1->findField("Class_id")), 0, 0, deptId);
    LoadDepTree(deptId);
}

void TDepTree::btnSaveClick()
{
    if (!db1->active() || db1->isEmpty())
        return;
    SaveOrgClassData(ScrollBox1, FieldAsInt(db1->findField("Class_id")), 0, 0,
                     idOf(db1->findField("Dept_id")));
}

void TDepTree::db1AfterDelete()
{
    UpdateNavButtons(this, {db1.get()});
    LoadDepTree(std::exchange(stayAfterDelete_, 0));
}

void TDepTree::btn_Add_db1Click(web::SpeedButton* sender)
{
    const bool row = db1->active() && !db1->isEmpty();
    if (sender == btn_Add_db1) {
        if (!row)
            return;
        CurParentId = idOf(db1->findField("Dept_id"));
        db1->insert();
    } else if (sender == btn_Main) {
        CurParentId = 0;
        db1->insert();
    } else if (sender == btn_Del_db1) {
        if (!row || !GetScreenPermission(kScreenKey, "Delete"))
            return;
        deleteCurrent();
    }
}

void TDepTree::deleteCurrent()
{
    const TCurrencyId deptId = idOf(db1->findField("Dept_id"));
    const std::vector<db::Variant> key{db::Variant(deptId)};
    // Sub-departments at any level would be left under a parent that no longer exists.
    if (SessionDCount("department", "Parent_id=?", key) > 0)
        RaiseErrorMsg(MsgText(100), this);
    if (SessionDCount("Employees", "Dept_id=?", key) > 0 ||
        SessionDCount("secUsers", "Dept_ID=?", key) > 0)
        RaiseErrorMsg(MsgText(101), this);
    const std::string text = StrReplace(MsgText(102), "@", std::to_string(deptId), 0);
    web::confirm(text, [this, deptId](int answer) {
        if (answer != web::mrYes || closed())
            return;
        if (db1->active() &&
            db1->locate("Dept_id", {db::Variant(static_cast<std::int64_t>(deptId))})) {
            // The list goes on at the deleted department's parent.
            stayAfterDelete_ = idOf(db1->findField("Parent_id"));
            db1->remove();
        }
    });
}

void ShowDepTree()
{
    web::Session& s = web::Session::current();
    if (auto* f = dynamic_cast<TDepTree*>(s.findForm(TDepTree::kFormName)); f && !f->closed()) {
        f->bringToFront();
        return;
    }
    if (!GetScreenPermission(TDepTree::kScreenKey, "Open"))
        return;
    s.create<TDepTree>()->show();
}
