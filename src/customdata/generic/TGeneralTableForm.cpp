#include "customdata/generic/TGeneralTableForm.h"

#include "common/AppLog.h"
#include "common/DecorateForm.h"
#include "common/MainPageScreens.h"
#include "common/Permissions.h"
#include "common/ProcRegistry.h"
#include "common/ScreenKit.h"
#include "common/detail/SessionAccess.h"
#include "customdata/TTableSearch.h"
#include "common/TDataFrTools.h"
#include "customdata/generic/GenericReports.h"
#include "customdata/generic/PictureCodec.h"
#include "domain/documents/DocStoreServices.h"
#include "domain/customdata/TTable_Operation.h"
#include "library/LibUtils.h"
#include "library/Tx11AdoConnection.h"
#include "platform/base/Error.h"
#include "platform/db/Dialect.h"
#include "platform/web/Button.h"
#include "platform/web/CheckBox.h"
#include "platform/web/ComboBox.h"
#include "platform/web/DatePicker.h"
#include "platform/web/Dialogs.h"
#include "platform/web/Edit.h"
#include "platform/web/FileUpload.h"
#include "platform/web/Grid.h"
#include "platform/web/Image.h"
#include "platform/web/Label.h"
#include "platform/web/Panel.h"
#include "platform/web/PopupMenu.h"
#include "platform/web/QueryRowSource.h"
#include "platform/web/ScrollBox.h"
#include "platform/web/Session.h"
#include "platform/web/TimePicker.h"
#include "platform/report/Report.h"
#include "session/SessionContext.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>

namespace web = platform::web;
namespace db = platform::db;
using web::Text;
using TO = TTable_Operation;

namespace {

namespace txt {
const Text Caption{"ادخال البيانات", "Data Entry"};
const Text Purpose{"سجلات جدول من جداول البيانات: أضف وعدّل وابحث",
                   "The rows of one data table: add, change and search them"};
const Text Add{"إضافة", "Add"};
const Text Cancel{"إهمال", "Cancel"};
const Text Edit{"تعديل مجمع", "Bulk update"};
const Text Search{"بحث", "Search"};
const Text Reset{"إلغاء البحث", "Reset"};
const Text Field{"الحقل", "Field"};
const Text Operator{"المعامل", "Operator"};
const Text Value{"القيمة", "Value"};
const Text AddTo{"إضافة للشروط", "AddTo Criteria"};
const Text Update{"تحديث", "Update"};
const Text NewValue{"القيمة الجديدة", "New value"};
const Text RecordWillBeDeleted{"سيتم حذف هذا السجل ", "Record will be deleted"};
const Text ClearHistoryFirst{"الغ البحث اولا  ", "Clear History First"};
const Text NotFound{"هذا السجل غير موجود", "This record does not exist "};
const Text ChooseRows{"اختر السجلات المراد تعديلها في الجدول أولاً",
                      "Choose the rows to update in the grid first"};
const Text Updated{"تم تعديل السجلات", "The rows were updated"};
const Text Picture{"صورة", "Picture"};
const Text Browse{"استعراض", "Browse"};
const Text Clear{"مسح", "Clear"};
const Text ClearImage{"مسح الصورة ", "Clear Image"};
const Text Print{"طباعة", "Print"};
const Text Design{"تصميم", "Design"};
const Text Preview{"معاينة", "Preview"};
const Text SelectRep{"اختيار التقرير", "Select Rep"};
const Text RepName{"الاسم", "Name"};
const Text Ok{"موافق", "Ok"};
const Text NewReport{"تقرير جديد", "New report"};
const Text DeleteReport{"حذف التقرير", "Delete report"};
const Text ReportWillBeDeleted{"سيتم حذف هذا التقرير", "The report will be deleted"};
const Text ChooseReport{"اختر تقريراً من القائمة أولاً", "Choose a report in the list first"};
const Text Copy{"نسخ", "Copy"};
const Text Paste{"لصق", "Paste"};
const Text LockControls{"تثبيت الحقول", "Lock Controls"};
const Text PictureHint{"انقر مرتين لحفظ الصورة من جديد، وبالزر الأيمن للنسخ واللصق",
                       "Double-click to store the picture again; right-click to copy or paste"};
const Text ParentValues{"القيم", "Values"};
const Text SaveReport{"حفظ التقرير", "Save report"};
const Text TemplateText{"نص قالب التقرير", "The report's template"};
const Text ReportSaved{"تم حفظ التقرير", "The report was saved"};
const Text ChooseRow{"اختر سجلاً من الجدول أولاً", "Choose a row in the grid first"};
const Text CantLoad{"لم يمكن تحميل ملف التقرير.", "Can't load report file."};
const Text NoRight{"ليس لديك الصلاحية لعمل هذه الوظيفة",
                   "You do not have permission to do this task"};
} // namespace txt

std::string pick(const Text& t)
{
    return web::Session::current().arabic() ? t.ar : t.en;
}

std::string dateTextOf(int yyyymmdd)
{
    if (yyyymmdd <= 0)
        return {};
    char buf[40];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", yyyymmdd / 10000, yyyymmdd / 100 % 100,
                  yyyymmdd % 100);
    return buf;
}

// A stored date ("2026-12-01", "2026-12-01 00:00:00" or 20261201) as yyyymmdd; 0 when none.
int dateIntOf(const db::Variant& v)
{
    if (v.isNullOrEmpty())
        return 0;
    if (v.kind() == db::VariantKind::Integer)
        return static_cast<int>(v.toInt64());
    const std::string s = v.toString();
    int y = 0, m = 0, d = 0;
    if (std::sscanf(s.c_str(), "%4d-%2d-%2d", &y, &m, &d) == 3)
        return y * 10000 + m * 100 + d;
    return web::DatePicker::parse(s);
}

int timeIntOf(const db::Variant& v)
{
    if (v.isNullOrEmpty())
        return -1;
    if (v.kind() == db::VariantKind::Integer)
        return static_cast<int>(v.toInt64());
    int h = 0, m = 0;
    if (std::sscanf(v.toString().c_str(), "%2d:%2d", &h, &m) == 2)
        return h * 100 + m;
    return -1;
}

std::string beforeColon(const std::string& s)
{
    const auto p = s.find(':');
    return p == std::string::npos ? s : s.substr(0, p);
}

std::string randomDigits()
{
    static thread_local std::mt19937_64 gen{std::random_device{}()};
    char buf[40];
    std::snprintf(buf, sizeof buf, "%016llX%016llX", static_cast<unsigned long long>(gen()),
                  static_cast<unsigned long long>(gen()));
    return buf;
}

// The columns every object table may have are the system's own and are captioned in both
// languages; the others carry the names their designer gave them.
Text fieldCaption(const std::string& name)
{
    static const struct {
        const char* column;
        Text caption;
    } own[] = {{"AutoNo", {"الرقم", "No."}},
               {"User_Id", {"المستخدم", "User"}},
               {"Card_Date", {"تاريخ البطاقة", "Card date"}},
               {"Exp_date", {"تاريخ الانتهاء", "Expiry date"}},
               {"Print_count", {"مرات الطباعة", "Times printed"}},
               {"Print_Card_Before_Expire", {"الطباعة قبل الانتهاء", "Print before expiry"}}};
    for (const auto& o : own)
        if (TO::CompareText(name, o.column))
            return o.caption;
    return Text(name);
}

TGeneralTableForm& GeneralTableForm()
{
    web::Session& s = web::Session::current();
    if (auto* f = dynamic_cast<TGeneralTableForm*>(s.findForm(TGeneralTableForm::kFormName));
        f && !f->closed())
        return *f;
    return *s.create<TGeneralTableForm>();
}

const bool registered = [] {
    RegisterProc("ShowGeneralTableForms", ShowGeneralTableForms);
    RegisterMainPageScreen("ShowGeneralTableForms", ShowGeneralTableForms,
                           TGeneralTableForm::kScreenKey);
    return true;
}();

} // namespace

TGeneralTableForm::TGeneralTableForm(web::Session& session) : Form(session, kFormName)
{
    setCaption(txt::Caption);
    setWidth(1160);
    setHeight(720);
    PFFormCap = new kit::CaptionFrame(this, "PFFormCap", txt::Caption, txt::Purpose);

    PformToolbar = new web::Panel(this, "PformToolbar");
    PformToolbar->setAlign(web::Align::Top);
    // As high as its content: the buttons wrap to a second line on a narrow window.
    PformToolbar->setChildLayout(web::ChildLayout::Flow, 6);
    const auto button = [](web::Control* parent, const char* name, const Text& caption) {
        auto* b = new web::Button(parent, name, caption);
        b->setWidth(std::max(80, kit::TextWidth(caption) + 28));
        return b;
    };
    btnAdd_dbTable = button(PformToolbar, "btnAdd_dbTable", txt::Add);
    btnSave_dbTable = button(PformToolbar, "btnSave_dbTable", kit::texts::Save);
    btnCancel_dbTable = button(PformToolbar, "btnCancel_dbTable", txt::Cancel);
    btnDelete_dbTable = button(PformToolbar, "btnDelete_dbTable", kit::texts::Delete);
    btnEdit_dbTable = button(PformToolbar, "btnEdit_dbTable", txt::Edit);
    btnSearch = button(PformToolbar, "btnSearch", txt::Search);
    btn5 = button(PformToolbar, "btn5", txt::Reset);
    btnPrev = button(PformToolbar, "btnPrev", txt::Preview);
    btnPrint = button(PformToolbar, "btnPrint", txt::Print);
    btnDesign = button(PformToolbar, "btnDesign", txt::Design);
    btnClose = button(PformToolbar, "btnClose", kit::texts::Close);
    lblRecordCount = new web::Label(PformToolbar, "lblRecordCount", Text("#(0)"));
    lblRecordCount->setWidth(100);
    cbLockControl = new web::CheckBox(PformToolbar, "cbLockControl", txt::LockControls);
    cbLockControl->setWidth(kit::TextWidth(txt::LockControls) + 40);
    cbLockControl->onChange = [this] { cbLockControlClick(); };
    btnAdd_dbTable->onClick = [this] { btnAddClick(); };
    btnSave_dbTable->onClick = [this] { btnSaveClick(); };
    btnCancel_dbTable->onClick = [this] { btnCancelClick(); };
    btnDelete_dbTable->onClick = [this] { btnDeleteClick(); };
    btnEdit_dbTable->onClick = [this] {
        requireRight("Edit");
        Pform1->setVisible(false);
        pnlEdit->setVisible(true);
    };
    btnSearch->onClick = [this] { btnSearchClick(); };
    btn5->onClick = [this] { btn5Click(); };
    btnPrev->onClick = [this] { btnPrevClick(); };
    btnPrint->onClick = [this] { btnPrintClick(); };
    btnDesign->onClick = [this] { btnDesignClick(); };
    btnClose->onClick = [this] { close(); };

    // Search.
    Pform1 = new web::Panel(this, "Pform1");
    Pform1->setAlign(web::Align::Top);
    Pform1->setChildLayout(web::ChildLayout::Flow, 6);
    Pform1->setHeight(80);
    auto* sRows = new kit::FieldRows(Pform1, "rowsSearch");
    sRows->setWidth(420);
    cbFieldName2 = sRows->addCombo("cbFieldName2", txt::Field);
    cmbOperator = sRows->addCombo("cmbOperator", txt::Operator, generic::Operators());
    cmbOperator->setItemIndex(0);
    auto* sRows2 = new kit::FieldRows(Pform1, "rowsSearch2");
    sRows2->setWidth(420);
    xSearchField = sRows2->addEdit("xSearchField", txt::Value);
    lblSQLCria = new web::Label(sRows2->addLine(), "lblSQLCria");
    lblSQLCria->setWidth(kit::kWholeLine);
    btn1 = button(Pform1, "btn1", txt::AddTo);
    btn3 = button(Pform1, "btn3", txt::Search);
    btn2 = button(Pform1, "btn2", txt::Cancel);
    btn1->onClick = [this] { btn1Click(); };
    btn3->onClick = [this] { btn3Click(); };
    btn2->onClick = [this] { Pform1->setVisible(false); };
    Pform1->setVisible(false);

    // Bulk update.
    pnlEdit = new web::Panel(this, "pnlEdit");
    pnlEdit->setAlign(web::Align::Top);
    pnlEdit->setChildLayout(web::ChildLayout::Flow, 6);
    pnlEdit->setHeight(44);
    auto* eRows = new kit::FieldRows(pnlEdit, "rowsEdit");
    eRows->setWidth(320);
    cbFieldName3 = eRows->addCombo("cbFieldName3", txt::Field);
    auto* eRows2 = new kit::FieldRows(pnlEdit, "rowsEdit2");
    eRows2->setWidth(320);
    xEdit = eRows2->addEdit("xEdit", txt::NewValue);
    btnUpdate = button(pnlEdit, "btnUpdate", txt::Update);
    btn7 = button(pnlEdit, "btn7", kit::texts::Close);
    btnUpdate->onClick = [this] { btnUpdateClick(); };
    btn7->onClick = [this] { pnlEdit->setVisible(false); };
    pnlEdit->setVisible(false);

    // The table's templates, to print with or to design.
    pnl4 = new web::Panel(this, "pnl4");
    pnl4->setAlign(web::Align::Top);
    pnl4->setChildLayout(web::ChildLayout::Flow, 6);
    pnl4->setHeight(150);
    auto* repCaption = new web::Label(pnl4, "lblSelectRep", txt::SelectRep);
    repCaption->setWidth(kit::TextWidth(txt::SelectRep) + 12);
    GValueList = new web::Grid(pnl4, "GValueList");
    GValueList->setBounds(0, 0, 420, 138);
    GValueList->setReadOnly(true);
    GValueList->setEmptyText(kit::texts::NoRecords);
    GValueList->setColumns({{"Rep_ID", Text("#"), 60}, {"Report_Name", txt::RepName, 330}});
    GValueList->onDblClickRow = [this](int) { btnOkClick(); };
    btnOk = button(pnl4, "btnOk", txt::Ok);
    btnNewRep = button(pnl4, "btnNewRep", txt::NewReport);
    btnDelRep = button(pnl4, "btnDelRep", txt::DeleteReport);
    btn4 = button(pnl4, "btn4", txt::Cancel);
    btnOk->onClick = [this] { btnOkClick(); };
    btnNewRep->onClick = [this] { btnNewRepClick(); };
    btnDelRep->onClick = [this] { btnDelRepClick(); };
    btn4->onClick = [this] { pnl4->setVisible(false); };
    pnl4->setVisible(false);

    // Report design: the template's text, checked by the report engine before it is stored.
    pnlDesign = new web::Panel(this, "pnlDesign");
    pnlDesign->setAlign(web::Align::Top);
    pnlDesign->setChildLayout(web::ChildLayout::Flow, 6);
    pnlDesign->setHeight(300);
    auto* dRows = new kit::FieldRows(pnlDesign, "rowsDesign");
    dRows->setWidth(300);
    xRepName = dRows->addEdit("xRepName", txt::RepName, web::EditMode::Text, 50);
    xTemplate = new web::Edit(pnlDesign, "xTemplate", web::EditMode::Memo);
    xTemplate->setWidth(820);
    xTemplate->setHeight(250);
    xTemplate->setHint(txt::TemplateText);
    xTemplate->setRightToLeft(false); // the template's markup reads left to right in any language
    btnSaveRep = button(pnlDesign, "btnSaveRep", txt::SaveReport);
    btnCloseRep = button(pnlDesign, "btnCloseRep", kit::texts::Close);
    btnSaveRep->onClick = [this] { btnSaveRepClick(); };
    btnCloseRep->onClick = [this] { pnlDesign->setVisible(false); };
    pnlDesign->setVisible(false);

    G1 = new web::Grid(this, "G1");
    G1->setAlign(web::Align::Left);
    G1->setWidth(220);
    G1->setReadOnly(true);
    G1->setEmptyText(kit::texts::NoRecords);
    G1->setColumns({{"Row_data", txt::ParentValues, 200}});
    G1->onSelect = [this] { DBGAfterScroll(); };
    G1->setVisible(false);

    ScrollBox1 = new web::ScrollBox(this, "ScrollBox1");
    ScrollBox1->setAlign(web::Align::Top);
    ScrollBox1->setHeight(40);

    dbgrd1 = new web::Grid(this, "dbgrd1");
    dbgrd1->setAlign(web::Align::Client);
    dbgrd1->setReadOnly(true);
    dbgrd1->setMultiSelect(true);
    dbgrd1->setEmptyText(kit::texts::NoRecords);
    dbgrd1->setColumns({{"AutoNo", Text("#"), 60}}); // until a table is opened
    dbgrd1->onSelect = [this] {
        inserting_ = editing_ = false;
        rowToEditors();
    };

    DecorateForm(this, bsSizeable, fsNormal, poScreenCenter, {});
    if (common::detail::loggedInUserId(session) == 0) {
        close();
        return;
    }
    SessionContext& m = CurrentSession();
    // Each form has its own temporary folder: closing one never touches another session's files.
    temp_ = std::filesystem::path((m.DataFolder.empty() ? m.StartFolder : m.DataFolder) + "Temp/") /
            ("form-" + randomDigits());
    setEditing(false);
    onClose = [this] {
        std::error_code ec;
        std::filesystem::remove_all(temp_, ec);
    };
}

TGeneralTableForm::~TGeneralTableForm()
{
    std::error_code ec;
    if (!temp_.empty())
        std::filesystem::remove_all(temp_, ec);
}

void TGeneralTableForm::SetParams(int tableId, const std::string& tableName,
                                  const std::string& schemaFile, const std::string& parentField)
{
    tableId_ = tableId;
    tableName_ = tableName;
    schemaFile_ = schemaFile;
    parentField_ = parentField;
}

void TGeneralTableForm::requireRight(const char* action) const
{
    if (!GetScreenPermission(kScreenKey, "Open") || !GetScreenPermission(kScreenKey, action))
        throw platform::UserError(txt::NoRight.ar, txt::NoRight.en);
    if (!table_)
        throw platform::UserError("لم يتم اختيار جدول", "No table is open");
}

void TGeneralTableForm::OpenTable()
{
    // Another table than the one shown: the old rows, editors and search go.
    dbgrd1->setSource(nullptr);
    rows_.reset();
    table_.reset();
    editors_.clear();
    criteria_.clear();
    filtered_ = false;
    inserting_ = editing_ = false;
    loadedName_.clear();
    pnl4->setVisible(false);
    pnlDesign->setVisible(false);
    PFFormCap->setText(Text(tableName_));
    SessionContext& m = CurrentSession();
    shown_ = generic::ShownColumns(
        ReadIniValue("Shown Columns", "CustomColumns" + std::to_string(tableId_), "*"));
    auto fields = generic::LoadFields(m.Conn, tableName_, schemaFile_);
    table_ = std::make_unique<generic::GenericTable>(m.Conn, tableName_, std::move(fields));
    loadedName_ = table_->name();
    // List mode: the design's parent field (the registration's name for it first) and the
    // value list its rows are grouped by.
    listMode_ = false;
    parentListId_ = 0;
    parentName_.clear();
    parentValue_.clear();
    parentId_.clear();
    for (const generic::GenField& f : table_->fields())
        if (f.parent && (parentName_.empty() || TO::CompareText(f.name, parentField_))) {
            listMode_ = true;
            parentName_ = f.name;
            parentListId_ = f.listId;
        }
    buildEditors();
    G1->setSource(nullptr);
    parentRows_.reset();
    G1->setVisible(listMode_);
    if (listMode_) {
        parentRows_ = std::make_unique<web::QueryRowSource>(m.Conn);
        parentRows_->setQuery("Row_ID, Row_data", "ValueListsD", "List_id = ?", {parentListId_},
                              "Row_ID");
        G1->setSource(parentRows_.get());
        G1->refresh();
        if (parentRows_->rowCount() > 0) {
            G1->setRowIndex(0);
            chooseParent(0);
        }
    }
    loadRows();
}

void TGeneralTableForm::chooseParent(int row)
{
    const db::Variant v = parentRows_->value(row, "Row_data");
    const db::Variant id = parentRows_->value(row, "Row_ID");
    parentValue_ = v.isNullOrEmpty() ? std::string() : v.toString();
    parentId_ = id.isNullOrEmpty() ? std::string() : id.toString();
}

void TGeneralTableForm::DBGAfterScroll()
{
    if (!listMode_ || !parentRows_ || G1->rowIndex() < 0)
        return;
    chooseParent(G1->rowIndex());
    inserting_ = editing_ = false;
    loadRows();
}

void TGeneralTableForm::buildEditors()
{
    for (web::Control* c : std::vector<web::Control*>(ScrollBox1->children()))
        delete c;
    for (web::PopupMenu* m : pictureMenus_)
        delete m;
    pictureMenus_.clear();
    copied_.clear();
    editors_.clear();
    const bool rtl = web::Session::current().arabic();
    const int boxWidth = ScrollBox1->width() > 0 ? ScrollBox1->width() : width() - 20;
    const auto places = generic::Layout(table_->fields(), shown_, rtl, boxWidth);
    std::vector<std::string> names;
    int bottom = 0;
    for (const generic::Place& p : places) {
        const generic::GenField& f = table_->fields()[static_cast<std::size_t>(p.field)];
        const std::string base = f.name;
        Editor e;
        e.field = p.field;
        if (!f.image)
            names.push_back(f.name);
        bottom = std::max(bottom, p.top + (f.image ? generic::kImageRows * generic::kRowHeight : 30));
        if (f.code != TO::ctLogical) {
            auto* l = new web::Label(ScrollBox1, base + "_lbl", fieldCaption(f.name));
            l->setBounds(p.labelLeft, p.top, 120, 25);
            e.label = l;
        }
        const bool fieldRtl = generic::FieldRightToLeft(f.name, rtl);
        if (f.image) {
            auto* img = new web::Image(ScrollBox1, base + "_pnl");
            img->setBounds(p.editorLeft, p.top, 120, 105);
            img->setStretch(true);
            img->setHint(Text(txt::Picture.ar + ": " + f.name + " - " + txt::PictureHint.ar,
                              txt::Picture.en + ": " + f.name + " - " + txt::PictureHint.en));
            e.editor = img;
            auto* browse = new web::FileUpload(ScrollBox1, base + "_btn2");
            // Under the label and the picture, as wide as both: its button and its drop text
            // need the room.
            browse->setBounds(std::min(p.labelLeft, p.editorLeft), p.top + 110,
                              std::abs(p.labelLeft - p.editorLeft) + 120, 60);
            browse->setAccept("image/*");
            browse->setMaxSize(generic::kMaxPictureBytes);
            browse->setTitle(txt::Browse);
            const std::string name = f.name;
            browse->onUpload = [this, name](const std::vector<web::UploadedFile>& files) {
                UploadPicture(name, files);
            };
            auto* clear = new web::Button(ScrollBox1, base + "_btn4", txt::Clear);
            clear->setBounds(p.labelLeft, p.top + 30, 120, 25);
            clear->onClick = [this, name] { ClearPicture(name); };
            // Copy and Paste from the picture's own menu (the right button on it).
            auto* menu = new web::PopupMenu(this, base + "_pm1");
            menu->add("mCopy1", txt::Copy)->onClick = [this, name](web::MenuItem&) {
                CopyPicture(name);
            };
            menu->add("mPaste1", txt::Paste)->onClick = [this, name](web::MenuItem&) {
                PastePicture(name);
            };
            img->setPopupMenu(menu);
            img->onDblClick = [this, name] { RestorePicture(name); };
            pictureMenus_.push_back(menu);
        } else if (f.code == TO::ctText) {
            auto* ed = new web::Edit(ScrollBox1, base + "_Memo", web::EditMode::Memo);
            ed->setBounds(p.editorLeft, p.top, 120, 25);
            ed->setRightToLeft(fieldRtl);
            e.editor = ed;
        } else if (f.code == TO::ctNumber || f.code == TO::ctAutoNumber) {
            auto* ed = new web::Edit(ScrollBox1, base + "_text", web::EditMode::Number);
            ed->setBounds(p.editorLeft, p.top, 120, 25);
            // The row's number is given when the row is saved.
            ed->setReadOnly(f.code == TO::ctAutoNumber);
            e.editor = ed;
        } else if (f.code == TO::ctDate) {
            auto* d = new web::DatePicker(ScrollBox1, base + "_Date");
            d->setBounds(p.editorLeft, p.top, 120, 25);
            e.editor = d;
        } else if (f.code == TO::ctTime) {
            auto* t = new web::TimePicker(ScrollBox1, base + "_Time");
            t->setBounds(p.editorLeft, p.top, 120, 25);
            e.editor = t;
        } else if (f.code == TO::ctLogical) {
            auto* c = new web::CheckBox(ScrollBox1, base + "_check", fieldCaption(f.name));
            c->setBounds(rtl ? p.editorLeft - 100 : p.labelLeft, p.top, 240, 25);
            e.editor = c;
        } else if (f.code == TO::ctList) {
            auto* c = new web::ComboBox(ScrollBox1, base + "_FixedList");
            c->setBounds(p.editorLeft, p.top, 120, 25);
            c->setRightToLeft(fieldRtl);
            std::vector<std::string> items{"0:"};
            try {
                auto r = CurrentSession().Conn.query(
                    "SELECT Row_ID, Row_data FROM ValueListsD WHERE List_id = ? ORDER BY Row_ID",
                    {f.listId});
                for (std::size_t i = 0; i < r.rowCount(); ++i)
                    items.push_back(r.value(i, 0).toString() + ":" + r.value(i, 1).toString());
            } catch (const std::exception& ex) {
                web::showException(ex);
            }
            c->setItems(std::move(items));
            e.editor = c;
        }
        editors_.push_back(e);
    }
    updatePictureMenus();
    ScrollBox1->setHeight(std::min(std::max(bottom + 10, 40), 300));
    cbFieldName2->setItems(names);
    cbFieldName3->setItems(names);
    cbFieldName2->setItemIndex(names.empty() ? -1 : 0);
    cbFieldName3->setItemIndex(names.empty() ? -1 : 0);
}

void TGeneralTableForm::loadRows()
{
    SessionContext& m = CurrentSession();
    auto src = std::make_unique<web::QueryRowSource>(m.Conn);
    std::string where;
    db::Params params;
    if (listMode_ && parentValue_.empty()) {
        where = "1 = 0"; // no value of the list chosen: no rows
    } else if (listMode_ && table_->field(parentName_)->code == TO::ctList) {
        // A list field keeps the value's text, or its number when the form's list chose it.
        table_->Where(criteria_, where, params);
        const std::string q = table_->quoted(parentName_);
        where += (where.empty() ? "" : " AND ") + ("(" + q + " = ? OR " + q + " = ?)");
        params.emplace_back(parentValue_);
        params.emplace_back(parentId_);
    } else {
        std::vector<generic::Criterion> all = criteria_;
        if (listMode_)
            all.push_back({parentName_, "=", parentValue_});
        table_->Where(all, where, params);
    }
    src->setQuery(gridColumns(), table_->gridFrom(), where, params, table_->keyName());
    std::vector<web::GridColumn> cols;
    if (TO::CompareText(table_->keyName(), "AutoNo"))
        cols.push_back({table_->keyName(), Text("#"), 60});
    for (const generic::GenField& f : table_->fields()) {
        if (f.image || TO::CompareText(f.name, table_->keyName()))
            continue;
        src->allowSort(f.name, table_->quoted(f.name));
        web::GridColumn c;
        c.field = f.name;
        c.title = fieldCaption(f.name);
        c.visible = shown_.empty() ||
                    std::find(shown_.begin(), shown_.end(), f.name) != shown_.end();
        cols.push_back(c);
    }
    const int n = std::max<int>(1, shown_.empty() ? static_cast<int>(cols.size())
                                                  : static_cast<int>(shown_.size()));
    for (auto& c : cols)
        if (c.title.en != "#")
            c.width = std::max({80, kit::TextWidth(c.title) + 16, (width() - 100) / n});
    dbgrd1->setSource(nullptr);
    rows_ = std::move(src);
    dbgrd1->setColumns(std::move(cols));
    dbgrd1->setSource(rows_.get());
    dbgrd1->refresh();
    if (rows_->rowCount() > 0)
        dbgrd1->setRowIndex(0);
    updateCount(false);
    rowToEditors();
}

std::string TGeneralTableForm::gridColumns() const
{
    // A list field keeps the value's number (or, written elsewhere, its text): the grid shows
    // the value's text either way. A field named like a column of the values table would be
    // read from it instead of from the row, so it is shown as stored.
    std::string cols = table_->keyName();
    for (const generic::GenField& f : table_->fields()) {
        if (f.image || TO::CompareText(f.name, table_->keyName()))
            continue;
        const std::string q = table_->quoted(f.name);
        const bool clash = TO::CompareText(f.name, "List_id") || TO::CompareText(f.name, "Row_ID") ||
                           TO::CompareText(f.name, "Row_data");
        if (f.code == TO::ctList && f.listId > 0 && !clash) {
            const std::string stored = "CAST(" + q + " AS VARCHAR(255))";
            cols += ", COALESCE((SELECT MIN(d.Row_data) FROM ValueListsD d WHERE d.List_id = " +
                    std::to_string(f.listId) + " AND CAST(d.Row_ID AS VARCHAR(255)) = " + stored +
                    "), " + stored + ")";
        } else {
            cols += ", " + q;
        }
        cols += " AS " + db::quoteExact(f.name);
    }
    return cols;
}

int TGeneralTableForm::rowCount() const
{
    return rows_ ? rows_->rowCount() : 0;
}

void TGeneralTableForm::updateCount(bool found)
{
    const std::string n = std::to_string(rowCount());
    lblRecordCount->setCaption(found ? Text{"الموجود(" + n + ")", "Found(" + n + ")"}
                                     : Text("#(" + n + ")"));
}

web::Control* TGeneralTableForm::editorOf(const std::string& field) const
{
    if (!table_)
        return nullptr;
    for (const Editor& e : editors_)
        if (table_->fields()[static_cast<std::size_t>(e.field)].name == field)
            return e.editor;
    return nullptr;
}

db::Variant TGeneralTableForm::currentKey() const
{
    if (!rows_ || dbgrd1->rowIndex() < 0 || dbgrd1->rowIndex() >= rows_->rowCount())
        return {};
    return rows_->value(dbgrd1->rowIndex(), table_->keyName());
}

void TGeneralTableForm::rowToEditors()
{
    const db::Variant key = currentKey();
    generic::Values v;
    if (!key.isNullOrEmpty())
        v = table_->Read(key);
    valuesToEditors(v);
    setEditing(false);
    LoadRowImages();
}

std::string TGeneralTableForm::pictureBytes(const generic::GenField& f,
                                            const db::Variant& value, int autoNo)
{
    if (value.isNullOrEmpty())
        return {};
    if (!f.pictureFile) {
        const db::Blob b = value.toBlob();
        return std::string(b.begin(), b.end());
    }
    // The stored file's name is only a key for the store, never a path of ours.
    TModuleStoreContext store(CurrentSession());
    auto in = store.docs().TableFileCopyOutForPreview(
        autoNo, common::detail::loggedInUserId(session()), table_->name(), f.name,
        value.toString());
    if (!in)
        return {}; // the store did not return it: no picture
    return std::string(std::istreambuf_iterator<char>(*in), {});
}

void TGeneralTableForm::LoadRowImages()
{
    const db::Variant key = inserting_ ? db::Variant() : currentKey();
    for (const Editor& e : editors_) {
        const generic::GenField& f = table_->fields()[static_cast<std::size_t>(e.field)];
        auto* img = dynamic_cast<web::Image*>(e.editor);
        if (!img)
            continue;
        img->setUrl("");
        if (key.isNullOrEmpty())
            continue;
        try {
            const std::string bytes = pictureBytes(f, table_->Picture(key, f.name), currentAutoNo());
            if (!bytes.empty())
                img->setUrl(session().cacheFile(bytes, f.name + ".png"));
        } catch (const std::exception& ex) {
            AppendLogLine(std::string("LoadImages:") + ex.what());
        }
    }
}

void TGeneralTableForm::updatePictureMenus()
{
    for (web::PopupMenu* m : pictureMenus_) {
        if (auto* c = m->findItem("mCopy1"))
            c->setEnabled(copied_.empty());
        if (auto* p = m->findItem("mPaste1"))
            p->setEnabled(!copied_.empty());
    }
}

void TGeneralTableForm::CopyPicture(const std::string& field)
{
    requireRight("Open");
    copied_.clear();
    const generic::GenField* f = table_->field(field);
    const db::Variant key = inserting_ ? db::Variant() : currentKey();
    if (f && f->image && !key.isNullOrEmpty())
        copied_ = pictureBytes(*f, table_->Picture(key, f->name), currentAutoNo());
    updatePictureMenus();
}

void TGeneralTableForm::PastePicture(const std::string& field)
{
    requireRight(inserting_ ? "Add" : "Edit");
    const generic::GenField* f = table_->field(field);
    if (!f || !f->image || copied_.empty())
        return;
    const db::Blob png = generic::ToPng(copied_);
    storePicture(*f, std::string(png.begin(), png.end()));
    copied_.clear();
    updatePictureMenus();
}

void TGeneralTableForm::RestorePicture(const std::string& field)
{
    // Nothing to tell the user either way: the picture shown stays the picture kept.
    try {
        if (!table_ || inserting_ || !GetScreenPermission(kScreenKey, "Open") ||
            !GetScreenPermission(kScreenKey, "Edit"))
            return;
        const generic::GenField* f = table_->field(field);
        const db::Variant key = currentKey();
        if (!f || !f->image || key.isNullOrEmpty())
            return;
        const std::string bytes = pictureBytes(*f, table_->Picture(key, f->name), currentAutoNo());
        if (bytes.empty())
            return;
        const db::Blob png = generic::ToPng(bytes);
        storePicture(*f, std::string(png.begin(), png.end()));
    } catch (const std::exception& ex) {
        AppendLogLine(std::string("Upload_Image:") + ex.what());
    }
}

void TGeneralTableForm::cbLockControlClick()
{
    if (cbLockControl->checked())
        ScrollBox1->scrollToStart();
}

int TGeneralTableForm::currentAutoNo() const
{
    if (!table_ || !table_->hasColumn("AutoNo"))
        return 0;
    const db::Variant key = currentKey();
    return key.isNullOrEmpty() ? 0 : static_cast<int>(key.toInt64());
}

void TGeneralTableForm::UploadPicture(const std::string& field,
                                      const std::vector<web::UploadedFile>& files)
{
    // The uploads are ours to remove, whatever happens.
    struct Remove {
        const std::vector<web::UploadedFile>& files;
        ~Remove()
        {
            std::error_code ec;
            for (const auto& f : files)
                std::filesystem::remove(f.path, ec);
        }
    } remove{files};
    requireRight(inserting_ ? "Add" : "Edit");
    if (files.empty())
        return;
    const generic::GenField* f = table_->field(field);
    if (!f || !f->image)
        return;
    const auto& up = files.front();
    if (up.size > generic::kMaxPictureBytes)
        throw platform::UserError("الصورة أكبر من 10 ميجابايت", "The picture is larger than 10 MB");
    std::ifstream in(up.path, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), {}};
    const db::Blob png = generic::ToPng(bytes);
    storePicture(*f, std::string(png.begin(), png.end()));
}

void TGeneralTableForm::storePicture(const generic::GenField& field, const std::string& bytes)
{
    const generic::GenField* f = &field;
    const db::Blob png(bytes.begin(), bytes.end());
    // A new row is saved first, so that the picture has a row (and a number) to belong to.
    if (inserting_)
        btnSaveClick();
    const db::Variant key = currentKey();
    if (key.isNullOrEmpty())
        throw platform::UserError("احفظ السجل أولاً", "Save the row first");
    if (!f->pictureFile) {
        table_->SetPicture(key, f->name, db::Variant(png));
    } else {
        const int autoNo = currentAutoNo();
        if (autoNo == 0)
            throw platform::UserError("لا يمكن حفظ الصورة لسجل بلا رقم",
                                      "A picture cannot be kept for a row without a number");
        std::filesystem::create_directories(temp_);
        const std::filesystem::path tmp = temp_ / (randomDigits() + ".png");
        {
            std::ofstream out(tmp, std::ios::binary);
            out.write(reinterpret_cast<const char*>(png.data()),
                      static_cast<std::streamsize>(png.size()));
        }
        SessionContext& m = CurrentSession();
        TModuleStoreContext store(m);
        std::string stored;
        store.docs().SaveFileToStorage(autoNo, common::detail::loggedInUserId(session()),
                                       table_->name(), f->name, tmp.string(), nullptr,
                                       "GeneralTable", stored);
        std::error_code ec;
        std::filesystem::remove(tmp, ec);
        if (stored.empty())
            throw platform::UserError(m.LastErrorText, m.LastErrorText);
        table_->SetPicture(key, f->name, db::Variant(stored));
    }
    LoadRowImages();
}

void TGeneralTableForm::ClearPicture(const std::string& field)
{
    requireRight("Edit");
    const db::Variant key = currentKey();
    if (key.isNullOrEmpty() || inserting_)
        return;
    web::confirm(pick(txt::ClearImage), [this, key, field](int answer) {
        if (answer != web::mrYes || !table_)
            return;
        table_->SetPicture(key, field, db::Variant::null());
        LoadRowImages();
    });
}

void TGeneralTableForm::valuesToEditors(const generic::Values& v)
{
    for (const Editor& e : editors_) {
        const generic::GenField& f = table_->fields()[static_cast<std::size_t>(e.field)];
        // Names as the design spells them; the defaults name the system's columns their way.
        auto it = v.find(f.name);
        if (it == v.end())
            it = std::find_if(v.begin(), v.end(),
                              [&](const auto& kv) { return TO::CompareText(kv.first, f.name); });
        const db::Variant val = it == v.end() ? db::Variant() : it->second;
        const std::string text = val.isNullOrEmpty() ? std::string() : val.toString();
        if (auto* ed = dynamic_cast<web::Edit*>(e.editor))
            ed->setText(text);
        else if (auto* d = dynamic_cast<web::DatePicker*>(e.editor)) {
            const int di = dateIntOf(val);
            d->setDate(web::DatePicker::validDate(di) ? di : 0);
        } else if (auto* t = dynamic_cast<web::TimePicker*>(e.editor)) {
            const int ti = timeIntOf(val);
            if (ti >= 0 && ti / 100 < 24 && ti % 100 < 60)
                t->setTime(ti);
            else
                t->clear();
        } else if (auto* c = dynamic_cast<web::CheckBox*>(e.editor))
            c->setChecked(!val.isNullOrEmpty() && val.toBool());
        else if (auto* cb = dynamic_cast<web::ComboBox*>(e.editor)) {
            cb->setItemIndex(0);
            for (std::size_t i = 0; i < cb->items().size(); ++i)
                if (beforeColon(cb->items()[i]) == text) {
                    cb->setItemIndex(static_cast<int>(i));
                    break;
                }
        }
    }
}

generic::Values TGeneralTableForm::editorsToValues() const
{
    generic::Values v;
    for (const Editor& e : editors_) {
        const generic::GenField& f = table_->fields()[static_cast<std::size_t>(e.field)];
        std::string text;
        if (auto* ed = dynamic_cast<web::Edit*>(e.editor))
            text = ed->text();
        else if (auto* d = dynamic_cast<web::DatePicker*>(e.editor))
            text = dateTextOf(d->date());
        else if (auto* t = dynamic_cast<web::TimePicker*>(e.editor)) {
            char buf[40];
            std::snprintf(buf, sizeof buf, "%02d:%02d", t->time() / 100, t->time() % 100);
            text = t->isEmpty() ? std::string() : std::string(buf);
        } else if (auto* c = dynamic_cast<web::CheckBox*>(e.editor))
            text = c->checked() ? "True" : "False";
        else if (auto* cb = dynamic_cast<web::ComboBox*>(e.editor))
            text = cb->itemIndex() <= 0 ? std::string() : beforeColon(cb->text());
        else
            continue; // pictures are not written from here
        v[f.name] = table_->Typed(f, text);
    }
    return v;
}

void TGeneralTableForm::setEditing(bool on)
{
    editing_ = on;
    const bool open = table_ != nullptr;
    btnSave_dbTable->setEnabled(open);
    btnCancel_dbTable->setEnabled(open && (inserting_ || editing_));
    btnAdd_dbTable->setEnabled(open && !inserting_);
    btnDelete_dbTable->setEnabled(open && !inserting_ && rowCount() > 0);
    btnEdit_dbTable->setEnabled(open);
    btnSearch->setEnabled(open);
    btn5->setEnabled(open);
    btnPrev->setEnabled(open && rowCount() > 0);
    btnPrint->setEnabled(open && rowCount() > 0);
    btnDesign->setEnabled(open);
}

std::function<std::string(const generic::GenField&, const generic::Values&, const std::string&)>
TGeneralTableForm::storedPictureReader()
{
    return [this](const generic::GenField& f, const generic::Values& row,
                  const std::string& stored) {
        int autoNo = 0;
        for (const auto& [k, v] : row)
            if (TO::CompareText(k, "AutoNo") && !v.isNullOrEmpty())
                autoNo = static_cast<int>(v.toInt64());
        return pictureBytes(f, db::Variant(stored), autoNo);
    };
}

std::vector<db::Variant> TGeneralTableForm::chosenKeys() const
{
    // Several rows chosen in the grid: each of them; else the current row.
    std::vector<db::Variant> keys;
    if (rows_ && dbgrd1->selectedRows().size() >= 2) {
        for (int r : dbgrd1->selectedRows())
            keys.push_back(rows_->value(r, table_->keyName()));
    } else if (db::Variant key = currentKey(); !key.isNullOrEmpty()) {
        keys.push_back(key);
    }
    return keys;
}

void TGeneralTableForm::printRows(const std::string& text, const generic::ReportPictures& pics,
                                  const std::string& name)
{
    const std::vector<db::Variant> keys = chosenKeys();
    if (keys.empty())
        throw platform::UserError(txt::ChooseRow.ar, txt::ChooseRow.en);
    std::vector<generic::Values> rows;
    for (const db::Variant& key : keys) {
        generic::Values row = table_->Read(key);
        if (row.empty())
            throw generic::RowGone();
        rows.push_back(std::move(row));
    }
    generic::ReportPictures pictures = pics;
    pictures.storedPicture = storedPictureReader();
    platform::report::Report report;
    std::string error;
    if (!generic::LoadRowsReport(report, text, *table_, rows, tableName_, pictures, error))
        throw platform::UserError(txt::CantLoad.ar + "\r\n" + error,
                                  txt::CantLoad.en + "\r\n" + error);
    const std::string title = generic::SafeReportName(name);
    report.setName(title.empty() ? "Card" : title);
    // The browser prints the PDF; the user log counts the rows given to print.
    DataFrTools().MyFrxShow(report);
    const int user = common::detail::loggedInUserId(session());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        try {
            WriteSecLog(&CurrentSession().Conn, user, 0, 0, 0, tableName_);
        } catch (const std::exception& e) {
            AppendLogLine(std::string("print:") + e.what());
        }
    }
}

void TGeneralTableForm::btnPrevClick()
{
    requireRight("Open");
    if (currentKey().isNullOrEmpty())
        throw platform::UserError(txt::ChooseRow.ar, txt::ChooseRow.en);
    const auto stored = generic::DefaultReport(generic::LoadReports(CurrentSession().Conn, tableId_));
    const db::Variant key = currentKey();
    const generic::Values row = table_->Read(key);
    if (row.empty())
        throw generic::RowGone();
    generic::ReportPictures pictures = stored ? generic::PicturesOf(*stored)
                                              : generic::ReportPictures{};
    pictures.storedPicture = storedPictureReader();
    platform::report::Report report;
    std::string error;
    const std::string text =
        stored ? stored->text : generic::CardTemplate(*table_, web::Session::current().arabic());
    if (!generic::LoadRowsReport(report, text, *table_, {row}, tableName_, pictures, error))
        throw platform::UserError(txt::CantLoad.ar + "\r\n" + error,
                                  txt::CantLoad.en + "\r\n" + error);
    const std::string title = generic::SafeReportName(stored ? stored->name : tableName_);
    report.setName(title.empty() ? "Card" : title);
    DataFrTools().MyFrxShow(report);
}

void TGeneralTableForm::showReportList(const std::string& use)
{
    reportUse_ = use;
    GValueList->setSource(nullptr);
    reports_ = std::make_unique<web::QueryRowSource>(CurrentSession().Conn);
    reports_->setQuery("Rep_ID, Report_Name", "Table_Reports", "Table_id = ?", {tableId_},
                       "Rep_ID");
    GValueList->setSource(reports_.get());
    GValueList->refresh();
    GValueList->setRowIndex(reports_->rowCount() > 0 ? 0 : -1);
    btnNewRep->setVisible(use == "design");
    btnDelRep->setVisible(use == "design");
    btnDelRep->setEnabled(reports_->rowCount() > 0);
    btnOk->setEnabled(reports_->rowCount() > 0);
    Pform1->setVisible(false);
    pnlEdit->setVisible(false);
    pnlDesign->setVisible(false);
    pnl4->setVisible(true);
}

void TGeneralTableForm::btnPrintClick()
{
    requireRight("Open");
    if (chosenKeys().empty())
        throw platform::UserError(txt::ChooseRow.ar, txt::ChooseRow.en);
    // A table without templates prints its card at once.
    if (generic::LoadReports(CurrentSession().Conn, tableId_).empty()) {
        printRows(generic::CardTemplate(*table_, web::Session::current().arabic()), {},
                  tableName_);
        return;
    }
    showReportList("print");
}

void TGeneralTableForm::btnDesignClick()
{
    requireRight("Edit");
    if (generic::LoadReports(CurrentSession().Conn, tableId_).empty()) {
        btnNewRepClick();
        return;
    }
    showReportList("design");
}

void TGeneralTableForm::btnOkClick()
{
    const bool design = reportUse_ == "design";
    requireRight(design ? "Edit" : "Open");
    if (!reports_ || GValueList->rowIndex() < 0 || GValueList->rowIndex() >= reports_->rowCount())
        throw platform::UserError(txt::ChooseReport.ar, txt::ChooseReport.en);
    const int repId = reports_->value(GValueList->rowIndex(), "Rep_ID").toInt();
    std::optional<generic::StoredReport> chosen;
    for (generic::StoredReport& r : generic::LoadReports(CurrentSession().Conn, tableId_))
        if (r.repId == repId)
            chosen = std::move(r);
    if (!chosen)
        throw generic::RowGone();
    pnl4->setVisible(false);
    if (design)
        openDesign(chosen->repId, chosen->name, chosen->text);
    else
        printRows(chosen->text, generic::PicturesOf(*chosen), chosen->name);
}

void TGeneralTableForm::btnNewRepClick()
{
    requireRight("Edit");
    pnl4->setVisible(false);
    openDesign(0, tableName_, generic::CardTemplate(*table_, web::Session::current().arabic()));
}

void TGeneralTableForm::btnDelRepClick()
{
    requireRight("Delete");
    if (!reports_ || GValueList->rowIndex() < 0 || GValueList->rowIndex() >= reports_->rowCount())
        throw platform::UserError(txt::ChooseReport.ar, txt::ChooseReport.en);
    const int repId = reports_->value(GValueList->rowIndex(), "Rep_ID").toInt();
    web::confirm(pick(txt::ReportWillBeDeleted), [this, repId](int answer) {
        if (answer != web::mrYes || !table_)
            return;
        generic::DeleteReportTemplate(CurrentSession().Conn, tableId_, repId);
        showReportList("design");
    });
}

void TGeneralTableForm::openDesign(int repId, const std::string& name, const std::string& text)
{
    designRepId_ = repId;
    xRepName->setText(name);
    xTemplate->setText(text);
    Pform1->setVisible(false);
    pnlEdit->setVisible(false);
    pnl4->setVisible(false);
    pnlDesign->setVisible(true);
}

void TGeneralTableForm::btnSaveRepClick()
{
    requireRight("Edit");
    designRepId_ = generic::SaveReportTemplate(CurrentSession().Conn, tableId_, designRepId_,
                                               xRepName->text(), xTemplate->text());
    pnlDesign->setVisible(false);
    web::showInfo(web::Session::current().arabic() ? txt::ReportSaved.ar : txt::ReportSaved.en);
}

void TGeneralTableForm::btnAddClick()
{
    requireRight("Add");
    if (filtered_)
        throw platform::UserError(txt::ClearHistoryFirst.ar, txt::ClearHistoryFirst.en);
    generic::Values defaults = table_->NewRowDefaults(
        common::detail::loggedInUserId(web::Session::current()));
    // In list mode a new row belongs to the value chosen in the list.
    if (listMode_ && !parentValue_.empty()) {
        const generic::GenField& pf = *table_->field(parentName_);
        defaults[parentName_] =
            table_->Typed(pf, pf.code == TO::ctList ? parentId_ : parentValue_);
    }
    inserting_ = true;
    dbgrd1->setRowIndex(-1);
    valuesToEditors(defaults);
    newRow_ = defaults;
    LoadRowImages(); // a new row has no pictures yet
    setEditing(true);
}

void TGeneralTableForm::btnSaveClick()
{
    requireRight(inserting_ ? "Add" : "Edit");
    generic::Values v = editorsToValues();
    db::Variant key;
    if (inserting_) {
        // User_Id, AutoNo and the defaults of fields that have no editor here.
        for (const auto& [k, val] : newRow_) {
            const generic::GenField* f = table_->field(k);
            if (!f || !editorOf(f->name))
                v[f ? f->name : k] = val;
        }
    } else {
        key = currentKey();
        if (key.isNullOrEmpty())
            return;
    }
    try {
        key = table_->Save(v, key);
    } catch (const platform::UserError& e) {
        // The refused field gets the focus; the row stays as typed.
        for (const generic::GenField& f : table_->fields())
            if (f.required && std::string(e.english()).ends_with(":" + f.name))
                if (web::Control* c = editorOf(f.name))
                    c->setFocus();
        throw;
    }
    inserting_ = false;
    rows_->reload();
    dbgrd1->refresh();
    const int at = rows_->findLoaded(table_->keyName(), key);
    dbgrd1->setRowIndex(at >= 0 ? at : (rows_->rowCount() > 0 ? 0 : -1));
    updateCount(filtered_);
    rowToEditors();
}

void TGeneralTableForm::btnCancelClick()
{
    inserting_ = false;
    if (rows_ && rows_->rowCount() > 0 && dbgrd1->rowIndex() < 0)
        dbgrd1->setRowIndex(0);
    rowToEditors();
}

void TGeneralTableForm::btnDeleteClick()
{
    requireRight("Delete");
    const db::Variant key = currentKey();
    if (key.isNullOrEmpty())
        return;
    web::confirm(pick(txt::RecordWillBeDeleted), [this, key](int answer) {
        if (answer != web::mrYes || !table_)
            return;
        table_->Delete(key);
        try {
            const int user = common::detail::loggedInUserId(web::Session::current());
            WriteSecLog(&CurrentSession().Conn, user, 0, 0, 0, "Data Delted");
        } catch (const std::exception& e) {
            AppendLogLine(std::string("btnDelete:") + e.what());
        }
        rows_->reload();
        dbgrd1->refresh();
        dbgrd1->setRowIndex(rows_->rowCount() > 0 ? 0 : -1);
        updateCount(filtered_);
        rowToEditors();
    });
}

void TGeneralTableForm::btnSearchClick()
{
    requireRight("Open");
    pnlEdit->setVisible(false);
    cbFieldName2->setItemIndex(cbFieldName2->items().empty() ? -1 : 0);
    xSearchField->setText("");
    lblSQLCria->setCaption(Text(""));
    criteria_.clear();
    Pform1->setVisible(true);
}

void TGeneralTableForm::btn1Click()
{
    if (!table_ || cbFieldName2->itemIndex() < 0)
        return;
    const std::string value = xSearchField->text();
    if (value.find_first_not_of(" \t") == std::string::npos)
        return;
    generic::Criterion c{cbFieldName2->text(), cmbOperator->text(), value};
    // Checked now, so that a wrong operator or value is said at once.
    std::string where;
    db::Params params;
    table_->Where({c}, where, params);
    criteria_.push_back(c);
    std::string shown;
    for (const auto& k : criteria_)
        shown += (shown.empty() ? "" : " and ") + ("(" + k.field + " " + k.op + " " + k.value + ")");
    lblSQLCria->setCaption(Text(shown));
}

void TGeneralTableForm::btn3Click()
{
    if (!table_)
        return;
    if (criteria_.empty() && xSearchField->text().find_first_not_of(" \t") != std::string::npos)
        btn1Click();
    filtered_ = !criteria_.empty();
    loadRows();
    Pform1->setVisible(false);
    updateCount(filtered_);
    if (filtered_ && rowCount() == 0)
        web::showInfo(pick(txt::NotFound));
}

void TGeneralTableForm::btn5Click()
{
    if (!table_)
        return;
    criteria_.clear();
    filtered_ = false;
    lblSQLCria->setCaption(Text(""));
    loadRows();
}

void TGeneralTableForm::btnUpdateClick()
{
    requireRight("Edit");
    if (cbFieldName3->itemIndex() < 0)
        return;
    std::vector<db::Variant> keys;
    for (int r : dbgrd1->selectedRows())
        keys.push_back(rows_->value(r, table_->keyName()));
    if (keys.empty())
        throw platform::UserError(txt::ChooseRows.ar, txt::ChooseRows.en);
    table_->BulkUpdate(cbFieldName3->text(), xEdit->text(), keys);
    rows_->reload();
    dbgrd1->refresh();
    rowToEditors();
    web::showInfo(pick(txt::Updated));
}

void ShowGeneralTableForms()
{
    ShowTableSearch([](TTableSearch& picker, int result) {
        if (result != web::mrOk || picker.TableId == 0)
            return;
        TGeneralTableForm& f = GeneralTableForm();
        if (f.closed())
            return;
        f.SetParams(picker.TableId, picker.TableName, picker.SchemaFile, picker.ParentField);
        f.show();
        f.OpenTable();
    });
}

void ShowGeneralTableFormOn(int tableId)
{
    TGeneralTableForm& f = GeneralTableForm();
    if (f.closed())
        return;
    auto r = CurrentSession().Conn.query(
        "SELECT Table_Name, ParentField FROM Table_List WHERE Table_id = ?", {tableId});
    f.show();
    if (r.rowCount() == 0)
        return;
    f.SetParams(tableId, r.value(0, 0).toString(), "",
                r.value(0, 1).isNullOrEmpty() ? "" : r.value(0, 1).toString());
    f.OpenTable();
}
