#include "correspondence/TTreatmentHistory.h"

#include "archive/workflow/WorkflowLists.h"
#include "common/AppTexts.h"
#include "common/FileNames.h"
#include "common/Permissions.h"
#include "common/ReportLoading.h"
#include "common/ScreenKit.h"
#include "common/TDataFrTools.h"
#include "common/TextUtils.h"
#include "correspondence/TfrmTreatment_Edit.h"
#include "domain/correspondence/CorrRecord.h"
#include "library/LibUtils.h"
#include "library/ReportDataset.h"
#include "library/Tx11AdoConnection.h"
#include "platform/base/Error.h"
#include "platform/db/Currency.h"
#include "platform/report/MemoryRowSource.h"
#include "platform/report/Report.h"
#include "platform/web/Button.h"
#include "platform/web/Dialogs.h"
#include "platform/web/Edit.h"
#include "platform/web/Grid.h"
#include "platform/web/Label.h"
#include "platform/web/PageControl.h"
#include "platform/web/Panel.h"
#include "platform/web/Session.h"
#include "platform/web/TabSheet.h"
#include "platform/web/VectorRowSource.h"
#include "session/SessionContext.h"

#include <memory>

namespace web = platform::web;
namespace db = platform::db;
using web::Text;

namespace {

namespace txt {
const Text Caption{"تاريخ المعاملة", "Treatment History"};
const Text Purpose{"بيانات المعاملة ووثائقها وتغييرات حالتها وإصدارات وثائقها",
                   "The record, its documents, its state changes and its documents' versions"};
const Text Code{"كود", "Code"};
const Text Name{"الاسم", "Name"};
const Text Serial{"السريال", "Serial"};
const Text Date{"التاريخ", "Date"};
const Text Folder{"المجلد :", "Folder :"};
const Text State{"الحالة", "State"};
const Text Workflow{"خريطة التدفق ", "Workflow"};
const Text Department{"القسم / الادارة", "Department"};
const Text Type{"النوع", "Type"};
const Text Description{"الوصف", "Description"};
const Text LateDays{"عدد ايام التأخير :", "Late days :"};
const Text Close{"إغلاق", "Close"};
const Text Print{"طباعة", "Print"};
const Text Edit{"تحرير (F2)", "Edit(F2)"};
const Text Record{"المعاملة", "Treatment"};
const Text Docs{"الوثائق", "Dcuments"};
const Text Transitions{"تغييرات حالة الوثيقة", "Document State changes"};
const Text Versions{"إصدارات الوثيقة", "Document Versions"};
const Text DocId{"رقم الوثيقة", "Doc Id"};
const Text DocName{"اسم الوثيقة", "Doc name"};
const Text Version{"الإصدار", "Version"};
const Text Locked{"مغلقة", "Locked"};
const Text Status{"الوضع", "Status"};
const Text ClassName{"الفئة", "Class name"};
const Text Remarks{"ملاحظات", "Remarks"};
const Text TransTime{"وقت التغيير", "Transition Time"};
const Text TransDate{"تاريخ التغيير", "Transition Date"};
const Text TransOrder{"الترتيب", "Trans Order"};
const Text UserName{"اسم المستخدم", "User name"};
const Text DateIn{"تاريخ الإدخال", "Date in"};
const Text TimeIn{"وقت الإدخال", "Time In"};
const Text Operation{"العملية", "Operation"};
const Text DocSize{"الحجم", "Doc size"};
const Text VerFolder{"مجلد الإصدار", "Ver Folder "};
const Text InArchive{"فى الارشيف", "In Archive"};
const Text CheckedOut{"خارج الارشيف", "Checked out"};
const Text Yes{"نعم", "Yes"};
const Text NoRows{"لا توجد بيانات", "No records"};
const Text NoRight{"ليس لديك الصلاحية لعمل هذه الوظيفة",
                   "You do not have permission to do this task"};
const Text NoReportRight{"ليس لديك صلاحية عرض  تاريخ المعاملة",
                         "You have no permission to show Treatment history."};
const Text IsLocked{"هذه المعاملة مغلقة", "This treatment is locked"};
const Text Gone{"هذه المعاملة لم تعد موجودة.", "This correspondence record no longer exists."};
} // namespace txt

const char* const kDocsSql =
    "Select Doc_Store.Doc_id, Doc_Store.Doc_name, Doc_Store.Doc_ver, Doc_Store.Locked, "
    "Doc_Store.Status_id, Classes.Class_name, Doc_Store.Remarks, Doc_Store.Folder_id "
    "From Doc_Store Left Join Classes On Classes.Class_id = Doc_Store.Class_id "
    "Where Doc_Store.Treatment_id = ? Order By Doc_Store.Doc_id";
// Left join on the document: the record's own changes (document 0) have no Doc_Store row.
const char* const kTransitionsSql =
    "Select DocumentTransitionHistory.Doc_Id, Doc_Store.Doc_name, "
    "DocumentTransitionHistory.TransitionTime, DocumentTransitionHistory.TransitionDate, "
    "Doc_Store.Doc_ver, DocumentTransitionHistory.Trans_Order, "
    "DocumentTransitionHistory.Description, secUsers.User_name, "
    "DocumentTransitionHistory.DestinationState, DocumentTransitionHistory.InitialState "
    "From DocumentTransitionHistory "
    "Left Join secUsers On secUsers.User_id = DocumentTransitionHistory.User_ID "
    "Left Join Doc_Store On Doc_Store.Doc_id = DocumentTransitionHistory.Doc_Id "
    "Where DocumentTransitionHistory.Treatment_id = ? ";
// The versions of the record's documents only (never every version in the archive).
const char* const kVersionsSql =
    "Select Doc_Ver.Doc_id, Doc_Store.Doc_name, Doc_Ver.Date_in, Doc_Ver.Time_In, "
    "Doc_Ver.Doc_ver, Doc_Ver.Remarks, secUsers.User_name, Doc_Ver.Doc_size, "
    "F1.Caption As VerCaption "
    "From Doc_Ver Inner Join Doc_Store On Doc_Store.Doc_id = Doc_Ver.Doc_id "
    "Left Join secUsers On secUsers.User_id = Doc_Ver.User_id "
    "Left Join Folders F1 On F1.Folder_id = Doc_Ver.Folder_ID "
    "Where Doc_Store.Treatment_id = ? ";

db::Variant idParam(TCurrencyId id)
{
    return db::Currency::fromInt(id);
}

std::string dateText(int d)
{
    return d > 0 ? FormatIntDate(d) : std::string();
}
int intOf(const db::Variant& v)
{
    return v.isNullOrEmpty() ? 0 : static_cast<int>(v.toCurrency().roundToInt());
}

std::unique_ptr<platform::report::MemoryRowSource> rowsOf(const std::string& name,
                                                          const db::QueryResult& r)
{
    std::vector<std::string> fields;
    for (const auto& c : r.columns)
        fields.push_back(c.name);
    auto out = std::make_unique<platform::report::MemoryRowSource>(name, fields);
    for (std::size_t i = 0; i < r.rowCount(); ++i) {
        std::vector<platform::report::Value> row;
        for (std::size_t c = 0; c < r.columns.size(); ++c)
            row.push_back(ReportDataset::toReportValue(r.value(i, static_cast<int>(c))));
        out->addRow(std::move(row));
    }
    return out;
}

} // namespace

TTreatmentHistory::TTreatmentHistory(web::Session& session) : Form(session, kFormName)
{
    setCaption(txt::Caption);
    setWidth(960);
    setHeight(720);
    setKeyPreview(true);
    new kit::CaptionFrame(this, "FormCap", txt::Caption, txt::Purpose);
    auto* bar = new kit::ButtonBar(this);
    btn_Edit = bar->addPrimary("btn_Edit", txt::Edit);
    btnPRint = bar->add("btnPRint", txt::Print);
    btn_Close = bar->addCancel("btn_Close", txt::Close);
    btn_Edit->onClick = [this] { btn_EditClick(); };
    btnPRint->onClick = [this] { ShowRepDocHistory(false, TreatmentId); };
    btn_Close->onClick = [this] { close(web::mrCancel); };
    onKeyDown = [this](web::Key& k) {
        if (k.key == "F2" && !k.shift && !k.ctrl)
            btn_EditClick();
    };

    // One tab each: the record, its documents, and the chosen document's changes and versions.
    Pages = new web::PageControl(this, "Pages");
    Pages->setAlign(web::Align::Client);
    auto* recordPage = Pages->addPage("tabRecord", txt::Record);
    recordPage->setChildLayout(web::ChildLayout::Flow, 8);
    auto* rows = new kit::FieldRows(recordPage, "rowsRecord");
    rows->setWidth(kit::kWholeLine);
    const auto field = [&](const char* name, const Text& caption) {
        auto* e = rows->addEdit(name, caption);
        e->setReadOnly(true);
        return e;
    };
    xCode = field("xCode", txt::Code);
    xName = field("xName", txt::Name);
    xSerial = field("xSerial", txt::Serial);
    xDate = field("xDate", txt::Date);
    xFolder = field("xFolder", txt::Folder);
    xFlow = field("xFlow", txt::Workflow);
    xState = field("xState", txt::State);
    xDepartment = field("xDepartment", txt::Department);
    xType = field("xType", txt::Type);
    xRemarks = field("xRemarks", txt::Description);
    lblLateDays = new web::Label(rows->addLine(), "lblLateDays");
    lblLateDays->setWidth(kit::kWholeLine);

    GDocs = wflists::MakeList(Pages->addPage("tabDocs", txt::Docs), "GDocs",
                              {{"Doc_id", txt::DocId, 90}, {"Doc_name", txt::DocName, 220},
                               {"Doc_ver", txt::Version, 0}, {"bLocked", txt::Locked, 0},
                               {"Status", txt::Status, 110}, {"Class_name", txt::ClassName, 140},
                               {"Remarks", txt::Remarks, 180}});
    GDocs->setAlign(web::Align::Client);
    GDocs->onSelect = [this] { docChanged(); };
    GTransitions = wflists::MakeList(
        Pages->addPage("tabTransitions", txt::Transitions), "GTransitions",
        {{"Doc_Id", txt::DocId, 90}, {"Doc_name", txt::DocName, 160},
         {"TransitionTime", txt::TransTime, 0}, {"TransitionDate", txt::TransDate, 0},
         {"Doc_ver", txt::Version, 0}, {"Trans_Order", txt::TransOrder, 0},
         {"Description", txt::Description, 140}, {"User_name", txt::UserName, 120},
         {"DestinationState", txt::State, 120}});
    GTransitions->setAlign(web::Align::Client);
    GVersions = wflists::MakeList(
        Pages->addPage("tabVersions", txt::Versions), "GVersions",
        {{"Doc_id", txt::DocId, 90}, {"Date_in", txt::DateIn, 0}, {"Time_In", txt::TimeIn, 0},
         {"Doc_ver", txt::Version, 0}, {"Remarks", txt::Operation, 180},
         {"User_name", txt::UserName, 120}, {"Doc_size", txt::DocSize, 0},
         {"VerCaption", txt::VerFolder, 120}});
    GVersions->setAlign(web::Align::Client);

    SessionContext* m = CurrentSessionOrNull();
    if (!m || m->LoginUserInfo.User_id == 0)
        close();
}

void TTreatmentHistory::Load(TCurrencyId treatmentId)
{
    TreatmentId = treatmentId;
    SessionContext& m = CurrentSession();
    const auto r = m.Conn.query(corr::RecordListSelect() +
                                    "Where Doc_TreatmentStore.Treatment_id = ? "
                                    "Order By Doc_TreatmentStore.Treatment_id",
                                {idParam(treatmentId)});
    const auto cell = [&](const char* column) {
        const int c = r.columnIndex(column);
        return r.rowCount() == 0 || c < 0 ? db::Variant() : r.value(0, c);
    };
    const auto text = [&](const char* column) { return cell(column).toString(); };
    xCode->setText(r.rowCount() ? std::to_string(intOf(cell("Treatment_id"))) : "");
    xName->setText(text("Treatment_Name"));
    xSerial->setText(text("treatment_Serial"));
    xDate->setText(dateText(intOf(cell("Treatment_Date"))));
    xFolder->setText(text("Caption"));
    xFlow->setText(text("FlowName"));
    xState->setText(text("State_name"));
    xDepartment->setText(text("DepartmentA"));
    xType->setText(text("type_Name"));
    xRemarks->setText(text("Remarks"));
    locked_ = intOf(cell("Locked"));
    folderId_ = intOf(cell("Folder_id"));
    const auto late = corr::LateDays(intOf(cell("FollowMustReplyDate")),
                                     intOf(cell("FollowReplyDate")), m.TodayInt());
    lblLateDays->setCaption(late ? Text(txt::LateDays.ar + " " + std::to_string(*late),
                                        txt::LateDays.en + " " + std::to_string(*late))
                                 : Text(""));

    wflists::ClearRows(GDocs);
    const bool ar = web::Session::current().arabic();
    const auto d = m.Conn.query(kDocsSql, {idParam(treatmentId)});
    for (std::size_t i = 0; i < d.rowCount(); ++i) {
        const int status = intOf(d.value(i, 4));
        wflists::Rows(GDocs).addRow(
            {d.value(i, 0).toString(), d.value(i, 1).toString(), d.value(i, 2).toString(),
             intOf(d.value(i, 3)) != 0 ? txt::Yes.pick(ar) : "",
             status == 0 ? txt::InArchive.pick(ar) : status == 1 ? txt::CheckedOut.pick(ar) : "",
             d.value(i, 5).toString(), d.value(i, 6).toString()});
    }
    GDocs->refresh();
    if (d.rowCount() > 0)
        GDocs->setRowIndex(0);
    docChanged();
}

void TTreatmentHistory::docChanged()
{
    wflists::ClearRows(GTransitions);
    wflists::ClearRows(GVersions);
    const int row = GDocs->rowIndex();
    const int docId = row < 0 ? -1 : wflists::CurrentId(GDocs, "Doc_id");
    SessionContext& m = CurrentSession();
    if (docId >= 0) {
        const auto t = m.Conn.query(std::string(kTransitionsSql) +
                                        "And (DocumentTransitionHistory.Doc_Id = 0 Or "
                                        "DocumentTransitionHistory.Doc_Id = ?) "
                                        "Order By DocumentTransitionHistory.Trans_Order Desc",
                                    {idParam(TreatmentId), docId});
        for (std::size_t i = 0; i < t.rowCount(); ++i)
            wflists::Rows(GTransitions)
                .addRow({t.value(i, 0).toString(), t.value(i, 1).toString(),
                         IntTimeToText(intOf(t.value(i, 2))), dateText(intOf(t.value(i, 3))),
                         t.value(i, 4).toString(), t.value(i, 5).toString(),
                         t.value(i, 6).toString(), t.value(i, 7).toString(),
                         t.value(i, 8).toString()});
        const auto v = m.Conn.query(std::string(kVersionsSql) +
                                        "And Doc_Ver.Doc_id = ? Order By Doc_Ver.Doc_ver Desc",
                                    {idParam(TreatmentId), docId});
        for (std::size_t i = 0; i < v.rowCount(); ++i)
            wflists::Rows(GVersions)
                .addRow({v.value(i, 0).toString(), dateText(intOf(v.value(i, 2))),
                         IntTimeToText(intOf(v.value(i, 3))), v.value(i, 4).toString(),
                         v.value(i, 5).toString(), v.value(i, 6).toString(),
                         FileSizeText(static_cast<double>(intOf(v.value(i, 7)))),
                         v.value(i, 8).toString()});
    }
    GTransitions->refresh();
    GVersions->refresh();
}

void TTreatmentHistory::btn_EditClick()
{
    if (locked_ != 0)
        throw platform::UserError(txt::IsLocked.ar, txt::IsLocked.en);
    if (TreatmentId != 0)
        ShowTreatmentEdit({}, locked_, folderId_, TreatmentId);
}

void ShowTreatmentHistory(TCurrencyId treatmentId)
{
    web::Session& s = web::Session::current();
    auto* f = dynamic_cast<TTreatmentHistory*>(s.findForm(TTreatmentHistory::kFormName));
    if (f && !f->closed()) {
        f->bringToFront();
    } else {
        if (!GetScreenPermission(TTreatmentHistory::kScreenKey, "Open"))
            throw platform::UserError(txt::NoRight.ar, txt::NoRight.en);
        f = s.create<TTreatmentHistory>();
        if (f->closed())
            return;
        f->show();
    }
    f->Load(treatmentId);
}

void FillTreatmentHistoryReport(platform::report::Report& rep, TCurrencyId treatmentId)
{
    db::Connection& c = CurrentSession().Conn;
    const db::Params id{idParam(treatmentId)};
    rep.addDataset(rowsOf("frxDBTr", c.query(corr::RecordListSelect() +
                                                 "Where Doc_TreatmentStore.Treatment_id = ? "
                                                 "Order By Doc_TreatmentStore.Treatment_id",
                                             id)));
    rep.addDataset(rowsOf("frxDBDoc", c.query(kDocsSql, id)));
    rep.addDataset(rowsOf(
        "frxDBTransistion",
        c.query(std::string(kTransitionsSql) +
                    "Order By DocumentTransitionHistory.Trans_Order Desc, "
                    "DocumentTransitionHistory.Transition_Id Desc",
                id)));
    rep.addDataset(rowsOf("FrDBDocVer",
                          c.query(std::string(kVersionsSql) +
                                      "Order By Doc_Ver.Doc_ver Desc, Doc_Ver.Doc_id",
                                  id)));
}

void ShowRepDocHistory(bool, TCurrencyId treatmentId)
{
    if (!GetScreenPermission("Rep_DocHistory", "Open")) {
        web::showError(txt::NoReportRight.pick(web::Session::current().arabic()));
        return;
    }
    platform::report::Report rep;
    // "Treatment_History.fr3" reads right to left; "eTreatment_History.fr3" is the English one.
    if (!LoadReport(rep, ChooseText("", "e") + "Treatment_History", IniPrinterIndex()))
        return;
    FillTreatmentHistoryReport(rep, treatmentId);
    rep.prepare();
    DataFrTools().MyFrxShow(rep);
}
