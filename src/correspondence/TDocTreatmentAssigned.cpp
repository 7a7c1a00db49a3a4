#include "correspondence/TDocTreatmentAssigned.h"

#include "common/AppTexts.h"
#include "common/DecorateForm.h"
#include "common/MainPageScreens.h"
#include "common/Permissions.h"
#include "common/ReportFormat.h"
#include "common/ScreenKit.h"
#include "common/detail/SessionAccess.h"
#include "correspondence/RecordListCells.h"
#include "correspondence/TTreatmentHistory.h"
#include "correspondence/TfrmTreatment_Edit.h"
#include "domain/correspondence/CorrespondenceServices.h"
#include "domain/correspondence/LateCorrespondence.h"
#include "domain/documents/DocStoreServices.h"
#include "domain/documents/FolderServices.h"
#include "library/IntDates.h"
#include "library/LibUtils.h"
#include "library/Tx11AdoConnection.h"
#include "platform/db/QueryResult.h"
#include "platform/report/MemoryRowSource.h"
#include "platform/web/Button.h"
#include "platform/web/Grid.h"
#include "platform/web/Label.h"
#include "platform/web/PopupMenu.h"
#include "platform/web/Session.h"
#include "platform/web/ToolBar.h"
#include "platform/web/VectorRowSource.h"
#include "session/SessionContext.h"

namespace db = platform::db;
namespace web = platform::web;
using web::Text;

namespace {

namespace txt {
const Text Title{"معاملات الوثائق الموجهه", "Document Treatments Assigned"};
const Text Description{"المعاملات الموجهة إليك أو إلى مجموعتك في جميع المجلدات. انقر مرتين "
                       "على معاملة لفتحها.",
                       "The correspondence assigned to you or your group, in every folder. "
                       "Double-click a record to open it."};
const Text NoRight{"ليس لديك الصلاحية لعمل هذه الوظيفة", "You do not have permission to do this task"};
const Text NoLockRight{" عفوا ليس لديك الصلاحية ", "You don't have the permission to access this task"};
const Text Locked{"هذا المستند مغلق", "This document is locked"};
const Text Count{"العدد ", "Count"};
const Text Exit{"خروج", "Exit"};
const Text Refresh{"تحديث", "Refresh"};
const Text History{"تاريخ المعاملة", "Treatment  history"};
const Text Lock{"قفل المعاملة", "Lock Treatment"};
const Text Unlock{"الغاء قفل المعاملة", "Unclock Treatment"};
const Text UnlockItem{"الغاء قفل المعاملة", "Unlock Treatment"};
const Text Treatments{"المعاملات الموجهة إليك", "Correspondence assigned to you"};
const Text Print{"طباعة(F10)", "Print(F10)"};
const Text ReportTitle{" معاملات الوثائق الموجهه", "Document Treatments Assigned"};
} // namespace txt

using namespace reclist;

const bool registered = [] {
    RegisterMainPageScreen("ShowDocTreatmentAssigned", ShowDocTreatmentAssigned,
                           TDocTreatmentAssigned::kScreenKey);
    return true;
}();

} // namespace

db::Query AssignedRecordsQuery(int userId, int groupId)
{
    return AssignedRecords({userId, groupId})
        .where(std::string("Select Doc_TreatmentStore.Treatment_id, "
                           "Doc_TreatmentStore.treatment_Serial, Doc_TreatmentStore.Treatment_Date, "
                           "Doc_TreatmentStore.Treatment_Name, Doc_TreatmentStore.State, "
                           "Doc_TreatmentStore.Folder_id, Doc_TreatmentStore.Locked, "
                           "Doc_TreatmentStore.Status_id From ") +
                   kLateFrom,
               "Doc_TreatmentStore.Treatment_id");
}

TDocTreatmentAssigned::TDocTreatmentAssigned(web::Session& session) : Form(session, kFormName)
{
    setCaption(txt::Title);
    setWidth(900);
    setHeight(560);
    new kit::CaptionFrame(this, "pnlCaption", txt::Title, txt::Description);

    auto* tb = new web::ToolBar(this, "tbActions");
    tb->setChildLayout(web::ChildLayout::Flow, 4);
    const struct {
        const char* name;
        const Text* hint;
        const char* glyph;
    } buttons[] = {{"btnRefresh", &txt::Refresh, "refresh"},
                   {"btnHistory", &txt::History, "calendar"},
                   {"btnLockDoc", &txt::Lock, "lock"},
                   {"btnUnlockDoc", &txt::Unlock, "unlock"},
                   {"btnPrint", &txt::Print, "print"}};
    for (const auto& b : buttons) {
        auto* btn = new web::Button(tb, b.name);
        btn->setGlyph(b.glyph);
        btn->setHint(*b.hint);
        const std::string name = b.name;
        btn->onClick = [this, name] { Run(name); };
        Buttons[b.name] = btn;
    }
    auto* exit = new web::Button(tb, "btnExit", txt::Exit);
    exit->setGlyph("exit");
    exit->setWidth(kit::TextWidth(txt::Exit) + 48);
    exit->onClick = [this] { close(); };

    MOper = new web::PopupMenu(this, "MOper");
    MOper->add("mLock", txt::Lock)->onClick = [this](web::MenuItem&) { Run("btnLockDoc"); };
    MOper->add("mUnlock", txt::UnlockItem)->onClick = [this](web::MenuItem&) {
        Run("btnUnlockDoc");
    };

    CapDocs = new web::Label(this, "CapDocs");
    CapDocs->setAlign(web::Align::Top);
    lblrecordCount = new web::Label(this, "lblrecordCount");
    lblrecordCount->setAlign(web::Align::Bottom);

    x60DBGrid1 = new web::Grid(this, "x60DBGrid1");
    auto src = std::make_unique<web::VectorRowSource>(std::vector<std::string>{
        "Treatment_id", "treatment_Serial", "TrDatestr", "Treatment_Name", "State"});
    source_ = src.get();
    x60DBGrid1->setSource(std::move(src));
    x60DBGrid1->addColumn("Treatment_id", Text("رقم المعاملة", "Treatment ID"), 100);
    x60DBGrid1->addColumn("treatment_Serial", Text("المسلسل", "Serial"), 160);
    x60DBGrid1->addColumn("TrDatestr", Text("التاريخ", "Date"), 103);
    x60DBGrid1->addColumn("Treatment_Name", Text("اسم المعاملة", "Treatment Name"), 266);
    x60DBGrid1->addColumn("State", Text("الحالة", "State"), 111);
    x60DBGrid1->setAlign(web::Align::Client);
    x60DBGrid1->setReadOnly(true);
    x60DBGrid1->setHint(txt::Treatments);
    x60DBGrid1->setEmptyText(kit::texts::NoRecords);
    x60DBGrid1->setPopupMenu(MOper);
    x60DBGrid1->onSelect = [this] { rowChanged(); };
    x60DBGrid1->onDblClickRow = [this](int) {
        if (const Row* r = current())
            ShowTreatmentEdit({}, r->locked, r->folderId, r->id);
    };

    DecorateForm(this, bsSizeable, fsNormal, poScreenCenter, {});
    if (common::detail::loggedInUserId(session) == 0)
        close();
}

void TDocTreatmentAssigned::RefreshList(TCurrencyId keep)
{
    const TzSecUserInfo& u = CurrentSession().LoginUserInfo;
    const db::Query q = AssignedRecordsQuery(u.User_id, u.Parent_ID);
    const auto r = CurrentSession().Conn.query(q.sql, q.params);
    source_->clear();
    rows_.clear();
    int keepRow = -1;
    for (std::size_t i = 0; i < r.rowCount(); ++i) {
        Row row{r.value(i, 0).isNullOrEmpty() ? 0 : r.value(i, 0).toInt(), intOf(r.value(i, 5)),
                intOf(r.value(i, 6)), intOf(r.value(i, 7)), intOf(r.value(i, 2))};
        source_->addRow({std::to_string(row.id), textOf(r.value(i, 1)),
                         dateText(intOf(r.value(i, 2))), textOf(r.value(i, 3)),
                         textOf(r.value(i, 4))});
        if (row.id == keep)
            keepRow = static_cast<int>(rows_.size());
        rows_.push_back(row);
    }
    x60DBGrid1->refresh();
    x60DBGrid1->setRowIndex(keepRow >= 0 ? keepRow : rows_.empty() ? -1 : 0);
    lblrecordCount->setCaption(
        Text(pick(txt::Count) + "( " + std::to_string(rows_.size()) + ")"));
    rowChanged();
}

const TDocTreatmentAssigned::Row* TDocTreatmentAssigned::current() const
{
    const int i = x60DBGrid1->rowIndex();
    return i >= 0 && i < static_cast<int>(rows_.size()) ? &rows_[i] : nullptr;
}

void TDocTreatmentAssigned::rowChanged()
{
    const Row* r = current();
    Buttons.at("btnLockDoc")->setVisible(!r || r->locked == 0);
    Buttons.at("btnUnlockDoc")->setVisible(r && r->locked != 0);
    std::string path;
    if (r)
        TModuleStoreContext(CurrentSession()).folders().GetFolderPath(r->folderId, " :: ", path);
    CapDocs->setCaption(Text(path));
}

void TDocTreatmentAssigned::Run(const std::string& action)
{
    if (action == "btnRefresh")
        return RefreshList(current() ? current()->id : 0);
    if (action == "btnHistory") {
        const Row* r = current();
        if (!r)
            return;
        // As it is now: it may have been locked since the list was read.
        const auto v = CurrentSession().Conn.query(
            "Select Locked From Doc_TreatmentStore Where Treatment_id = ?", {r->id});
        if (v.rowCount() == 0)
            return ShowMainErrorMsg(pick(Gone));
        if (intOf(v.value(0, 0)) == 1)
            return ShowMainErrorMsg(pick(txt::Locked));
        return ShowTreatmentHistory(r->id);
    }
    if (action == "btnLockDoc" || action == "btnUnlockDoc")
        return lock(action == "btnLockDoc");
    if (action == "btnPrint")
        print();
}

void TDocTreatmentAssigned::print()
{
    // The list as read last: the rows and the order the user sees.
    platform::report::MemoryRowSource data(
        "db", {"Treatment_id", "treatment_Serial", "Treatment_Date", "Treatment_Name", "State",
               "Folder_id", "Locked", "Status_id"});
    using platform::report::Value;
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        const Row& r = rows_[i];
        const int row = static_cast<int>(i);
        data.addRow({Value::ofText(std::to_string(r.id)),
                     Value::ofText(source_->cellText(row, 1)), Value::ofNumber(r.date),
                     Value::ofText(source_->cellText(row, 3)),
                     Value::ofText(source_->cellText(row, 4)), Value::ofNumber(r.folderId),
                     Value::ofNumber(r.locked), Value::ofNumber(r.status)});
    }
    // "Doc_Treatment_Admin.fr3" reads right to left; "eDoc_Treatment_Admin.fr3" is the English one.
    reclist::PrintList("Doc_Treatment_Admin", ReportTextValue(pick(txt::ReportTitle)), data);
}

void TDocTreatmentAssigned::lock(bool on)
{
    // Tested here whether or not the button is shown.
    if (!CurrentSession().LoginUserInfo.secDoc.CanLock)
        RaiseErrorMsg(pick(txt::NoLockRight), this);
    const Row* r = current();
    if (!r)
        return;
    const TCurrencyId id = r->id;
    const auto v = CurrentSession().Conn.query(
        "Select Locked, Status_id From Doc_TreatmentStore Where Treatment_id = ?", {id});
    if (v.rowCount() == 0)
        return ShowMainErrorMsg(pick(Gone));
    const int locked = intOf(v.value(0, 0)), status = intOf(v.value(0, 1));
    if (status == 1 || (on && locked != 0) || (!on && locked == 0))
        return;
    const int user = CurrentSession().LoginUserInfo.User_id;
    TModuleStoreContext c(CurrentSession());
    TCorrStore store(c.context());
    const bool ok = on ? store.LockTreatment(user, id) : store.UnlockTreatment(user, id);
    if (!ok)
        return ShowMainErrorMsg(CurrentSession().LastErrorText);
    RefreshList(id);
}

void ShowDocTreatmentAssigned()
{
    web::Session& s = web::Session::current();
    if (auto* open =
            dynamic_cast<TDocTreatmentAssigned*>(s.findForm(TDocTreatmentAssigned::kFormName));
        open && open->showing()) {
        open->bringToFront();
        open->Run("btnRefresh");
        return;
    }
    if (!GetScreenPermission(TDocTreatmentAssigned::kScreenKey, "Open"))
        RaiseErrorMsg(ChooseText(txt::NoRight.ar, txt::NoRight.en));
    auto* f = dynamic_cast<TDocTreatmentAssigned*>(s.findForm(TDocTreatmentAssigned::kFormName));
    if (!f || f->closed())
        f = s.create<TDocTreatmentAssigned>();
    if (f->closed())
        return;
    f->RefreshList();
    f->show();
}
