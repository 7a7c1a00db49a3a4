/*
 * Builds a two-language demo screen: a form with a tool bar, status bar, folder tree and three tab
 * pages (input controls with dialog actions, a large row grid, and file upload with preview), plus
 * a small modal dialog form. The constructor creates each control under its parent with a name,
 * lays it out, and attaches lambdas that mostly write feedback into shared labels (lblEcho_,
 * lblAnswer_, lblGrid_, lblUpload_) or the status bar panels. Text pairs and session().choose take
 * the Arabic string first and the English second. Some handlers use members assigned later in the
 * constructor, such as sbMain_ in btnNew's click and grdDocs_ in cbRows' change, so those members
 * must be set before such events fire. The action buttons call member methods that open confirm,
 * prompt and modal dialogs, start a download, or toggle a timer whose ticks drive a progress bar.
 */
#include "DemoForm.h"

#include "GeneratedRows.h"
#include "platform/web/Button.h"
#include "platform/web/CheckBox.h"
#include "platform/web/ComboBox.h"
#include "platform/web/DatePicker.h"
#include "platform/web/Dialogs.h"
#include "platform/web/Edit.h"
#include "platform/web/FileUpload.h"
#include "platform/web/Frame.h"
#include "platform/web/Grid.h"
#include "platform/web/GroupBox.h"
#include "platform/web/Image.h"
#include "platform/web/Label.h"
#include "platform/web/PageControl.h"
#include "platform/web/Panel.h"
#include "platform/web/PopupMenu.h"
#include "platform/web/ProgressBar.h"
#include "platform/web/RadioGroup.h"
#include "platform/web/ScrollBox.h"
#include "platform/web/Session.h"
#include "platform/web/SpeedButton.h"
#include "platform/web/StatusBar.h"
#include "platform/web/TabSheet.h"
#include "platform/web/TimePicker.h"
#include "platform/web/Timer.h"
#include "platform/web/ToolBar.h"
#include "platform/web/TreeView.h"
#include "platform/web/UrlFrame.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

using namespace platform::web;

namespace e2e {

namespace {

// Default grid size; cbRows index 0 selects this count and index 1 selects a million.
constexpr int kRows = 100000;
// A PNG embedded as a data URL, so the logo Image loads without a separate file.
constexpr const char* kIcon =
    "data:image/png;base64,"
    "iVBORw0KGgoAAAANSUhEUgAAADAAAAAwCAYAAABXAvmHAAAAmElEQVR42u3a2w2AIAyFYRZxNkd1NB3A"
    "YLQ9oRf/JjySnC/AC+0YL2vbj3PlGt5aHVgGyhb8EyR7+EdElfBTRGlAtfA3BICKAGvJAdbNnpIiIgBK"
    "RBhAhQgFKBDhAC8iBcCDAAAAAABbAE4AAAAeMScAAACPmCsEAAAAN2D1564SQH8AwJ/7ZP3arOUb3S1G"
    "DVoMe1Qbt7kA1AKxscFOcTIAAAAASUVORK5CYII=";

// A caption label at the start of a form row.
Label* rowLabel(Control* parent, const char* name, Text caption, int top)
{
    // Left edge 16 and width 110 are fixed; the top is moved down 4 so the caption lines up with
    // the 34-high editors placed at the same top, whose rows step by 42 (8, 50, 92, 134).
    auto* l = new Label(parent, name, std::move(caption));
    l->setBounds(16, top + 4, 110, 24);
    return l;
}

// Returns at most limit bytes; gcount gives the bytes actually read, so a shorter file is trimmed
// to its real length and an unopenable file yields an empty string.
std::string readFile(const std::filesystem::path& p, std::size_t limit)
{
    std::ifstream in(p, std::ios::binary);
    // Preallocates limit bytes so read can write straight into the string's buffer.
    std::string s(limit, '\0');
    in.read(s.data(), static_cast<std::streamsize>(limit));
    s.resize(static_cast<std::size_t>(in.gcount()));
    return s;
}

} // namespace

DemoForm::DemoForm(Session& session, std::function<void(bool)> switchLanguage)
    : Form(session, "frmDemo"), switchLanguage_(std::move(switchLanguage))
{
    // Read once and used where a setter takes one plain string or a string list instead of a Text
    // pair, such as combo items and Hijri text.
    const bool ar = session.arabic();
    setCaption("عرض عناصر الواجهة", "Toolkit demo");
    setAlign(Align::Client);
    setCenter(false);
    setClosable(false);

    // Tool bar and status bar.
    auto* tbMain = new ToolBar(this, "tbMain");
    tbMain->setHeight(48);
    auto* btnNew = new SpeedButton(tbMain, "btnNew", Text("جديد", "New"));
    btnNew->setWidth(90);
    btnNew->setGlyph("add");
    btnNew->onClick = [this] {
        // The copies edit has no change handler: its value arrives with this click.
        auto* copies = findAs<Edit>("edCopies");
        // Panel 0 is the 260-wide message panel; the copies value is appended as raw text from the
        // digits-only edit.
        sbMain_->setPanelText(
            0, this->session().choose("مستند جديد، النسخ: ", "New document, copies: ") +
                   copies->text());
    };
    // The caption names the other language, so an Arabic session shows "English" and an English
    // session shows the Arabic word.
    auto* btnLanguage = new SpeedButton(tbMain, "btnLanguage", Text("English", "العربية"));
    btnLanguage->setWidth(100);
    // Passes the negation of the current language, so each click requests the other one; what the
    // switch does is up to the callback supplied by the form's creator.
    btnLanguage->onClick = [this] { switchLanguage_(!this->session().arabic()); };

    sbMain_ = new StatusBar(this, "sbMain");
    sbMain_->setAlign(Align::Bottom);
    sbMain_->setHeight(28);
    sbMain_->addPanel(260, session.choose("جاهز", "Ready"));
    // Panel 1 is the page indicator that pcMain's change handler rewrites.
    sbMain_->addPanel(0, session.choose("الصفحة ١", "Page 1"));

    // Folder tree on the start side.
    auto* pnlSide = new Panel(this, "pnlSide");
    pnlSide->setAlign(Align::Left);
    pnlSide->setWidth(250);
    lblTree_ = new Label(pnlSide, "lblTree", Text("لا شيء محدد", "Nothing selected"));
    lblTree_->setAlign(Align::Bottom);
    lblTree_->setHeight(34);
    auto* tvFolders = new TreeView(pnlSide, "tvFolders");
    tvFolders->setAlign(Align::Client);
    // A nullptr parent makes a top-level node, so the tree has two roots: this one and the
    // deleted-items node.
    auto* root = tvFolders->add(nullptr, session.choose("الأرشيف", "Archive"), 1);
    auto* incoming = tvFolders->add(root, session.choose("الوارد", "Incoming"), 2);
    auto* outgoing = tvFolders->add(root, session.choose("الصادر", "Outgoing"), 3);
    tvFolders->add(outgoing, session.choose("عقود", "Contracts"), 4);
    tvFolders->add(outgoing, session.choose("فواتير", "Invoices"), 5);
    tvFolders->add(nullptr, session.choose("المحذوفات", "Deleted items"), 6);
    // Expanding the root keeps the Incoming node, selected next, visible.
    root->setExpanded(true);
    tvFolders->setSelected(incoming);
    tvFolders->onChange = [this](TreeNode* n) {
        // Both language variants embed the node's own text, so the label shows whichever text the
        // node was given.
        lblTree_->setCaption(Text("المحدد: " + n->text(), "Selected: " + n->text()));
    };
    tvFolders->onDblClickNode = [this](TreeNode* n) {
        lblTree_->setCaption(Text("فُتح: " + n->text(), "Opened: " + n->text()));
    };

    auto* pcMain = new PageControl(this, "pcMain");
    pcMain->setAlign(Align::Client);
    pcMain->onChange = [this, pcMain] {
        // activePageIndex counts from zero, so the first page shows "Page 1", matching the panel's
        // initial text.
        const auto n = std::to_string(pcMain->activePageIndex() + 1);
        sbMain_->setPanelText(1, this->session().choose("الصفحة ", "Page ") + n);
    };

    // ---- page 1: input controls and actions ----
    auto* tsControls = pcMain->addPage("tsControls", Text("عناصر الإدخال", "Controls"));
    auto* grpDoc = new GroupBox(tsControls, "grpDoc", Text("المستند", "Document"));
    grpDoc->setBounds(16, 16, 470, 430);

    rowLabel(grpDoc, "lblName", Text("الاسم", "Name"), 8);
    auto* edName = new Edit(grpDoc, "edName");
    edName->setBounds(130, 8, 320, 34);
    edName->setPlaceholder(Text("اكتب اسم المستند", "Type the document name"));
    edName->onKeyDown = [this](Key& key) {
        // Only Up and Down are consumed and echoed; every other key is left unhandled and reaches
        // the edit normally.
        if (key.key == "Up" || key.key == "Down") {
            lblEcho_->setCaption(Text("مفتاح: " + key.key, "Key: " + key.key));
            key.handled = true;
        }
    };
    edName->onChange = [this, edName] {
        lblEcho_->setCaption(Text("مرحباً، " + edName->text(), "Hello, " + edName->text()));
    };

    rowLabel(grpDoc, "lblDate", Text("التاريخ", "Date"), 50);
    auto* dtDate = new DatePicker(grpDoc, "dtDate");
    dtDate->setBounds(130, 50, 320, 34);
    dtDate->setDate(20240301);
    // The Hijri text is set as a separate string; nothing here derives it from the date value.
    dtDate->setHijriText(ar ? "٢٠ شعبان ١٤٤٥" : "20 Shaban 1445");
    dtDate->onChange = [this, dtDate] {
        lblEcho_->setCaption(Text("التاريخ: " + std::to_string(dtDate->date()),
                                  "Date: " + std::to_string(dtDate->date())));
    };

    rowLabel(grpDoc, "lblTime", Text("الوقت", "Time"), 92);
    auto* tmTime = new TimePicker(grpDoc, "tmTime");
    tmTime->setBounds(130, 92, 140, 34);
    tmTime->setTime(930);

    rowLabel(grpDoc, "lblKind", Text("النوع", "Kind"), 134);
    auto* cbKind = new ComboBox(grpDoc, "cbKind");
    cbKind->setBounds(130, 134, 320, 34);
    // The item list is chosen once from the session language at construction.
    cbKind->setItems(ar ? std::vector<std::string>{"وارد", "صادر", "داخلي"}
                        : std::vector<std::string>{"Incoming", "Outgoing", "Internal"});
    cbKind->setItemIndex(0);
    cbKind->onChange = [this, cbKind] {
        lblEcho_->setCaption(Text("النوع: " + cbKind->text(), "Kind: " + cbKind->text()));
    };

    auto* chkSecret = new CheckBox(grpDoc, "chkSecret", Text("سري", "Confidential"));
    chkSecret->setBounds(130, 176, 320, 28);
    chkSecret->onChange = [this, chkSecret] {
        lblEcho_->setCaption(chkSecret->checked() ? Text("سري: نعم", "Confidential: yes")
                                                  : Text("سري: لا", "Confidential: no"));
    };

    auto* rgPriority = new RadioGroup(grpDoc, "rgPriority", Text("الأولوية", "Priority"));
    rgPriority->setBounds(130, 210, 320, 70);
    rgPriority->setItems(
        {Text("عادي", "Normal"), Text("عاجل", "Urgent"), Text("عاجل جداً", "Very urgent")});
    rgPriority->setColumns(3);
    rgPriority->setItemIndex(0);
    rgPriority->onChange = [this, rgPriority] {
        // at() throws std::out_of_range for an index outside the three items; setItemIndex(0)
        // above gives a valid starting selection.
        const auto& item = rgPriority->items().at(rgPriority->itemIndex());
        lblEcho_->setCaption(Text("الأولوية: " + item.ar, "Priority: " + item.en));
    };

    rowLabel(grpDoc, "lblCopies", Text("النسخ", "Copies"), 290);
    auto* edCopies = new Edit(grpDoc, "edCopies", EditMode::Digits);
    edCopies->setBounds(130, 290, 100, 34);
    edCopies->setText("1");
    auto* edSecret = new Edit(grpDoc, "edSecret", EditMode::Password);
    edSecret->setBounds(240, 290, 210, 34);
    edSecret->setPlaceholder(Text("كلمة المرور", "Password"));

    rowLabel(grpDoc, "lblNotes", Text("ملاحظات", "Notes"), 332);
    auto* edNotes = new Edit(grpDoc, "edNotes", EditMode::Memo);
    edNotes->setBounds(130, 332, 320, 64);

    // Actions on the end side.
    auto* grpActions = new GroupBox(tsControls, "grpActions", Text("إجراءات", "Actions"));
    grpActions->setBounds(506, 16, 360, 430);
    // Buttons are 156 by 36; the columns sit at left 16 and 184 (16 + 156 + a 12 gap) and the rows
    // step by 44.
    auto button = [&](const char* name, Text caption, int left, int top) {
        auto* b = new Button(grpActions, name, std::move(caption));
        b->setBounds(left, top, 156, 36);
        return b;
    };
    auto* btnClick = button("btnClick", Text("اضغط هنا", "Click me"), 16, 8);
    btnClick->onClick = [this] { btnClickClick(); };
    auto* btnConfirm = button("btnConfirm", Text("حذف…", "Delete…"), 184, 8);
    btnConfirm->onClick = [this] { btnConfirmClick(); };
    btnConfirm->setGlyph("delete");
    auto* btnPrompt = button("btnPrompt", Text("إعادة تسمية…", "Rename…"), 16, 52);
    btnPrompt->onClick = [this] { btnPromptClick(); };
    auto* btnModal = button("btnModal", Text("نافذة حوار…", "Dialog…"), 184, 52);
    btnModal->onClick = [this] { btnModalClick(); };
    auto* btnDownload = button("btnDownload", Text("تنزيل ملف", "Download"), 16, 96);
    btnDownload->onClick = [this] { btnDownloadClick(); };
    btnDownload->setGlyph("download");
    btnTimer_ = button("btnTimer", Text("تشغيل المؤقت", "Start timer"), 184, 96);
    btnTimer_->onClick = [this] { btnTimerClick(); };

    // Tab goes down the first column of buttons, then down the second.
    int order = 0;
    for (auto* b : {btnClick, btnPrompt, btnDownload, btnConfirm, btnModal, btnTimer_})
        b->setTabIndex(order++);

    lblClicks_ = new Label(grpActions, "lblClicks", Text("لم يُضغط بعد", "Not clicked yet"));
    lblClicks_->setBounds(16, 146, 324, 24);
    lblAnswer_ = new Label(grpActions, "lblAnswer", Text("لا إجابة", "No answer"));
    lblAnswer_->setBounds(16, 174, 324, 24);
    // Starts empty in both languages and is filled by the change handlers of the page-1 controls.
    lblEcho_ = new Label(grpActions, "lblEcho", Text("", ""));
    lblEcho_->setBounds(16, 202, 324, 24);
    lblTicks_ = new Label(grpActions, "lblTicks", Text("النبضات: 0", "Ticks: 0"));
    lblTicks_->setBounds(16, 230, 324, 24);
    pbTicks_ = new ProgressBar(grpActions, "pbTicks");
    pbTicks_->setBounds(16, 262, 324, 10);
    // tmrTickTimer feeds ticks_ % 11, which always falls within this 0 to 10 range.
    pbTicks_->setRange(0, 10);

    auto* imgLogo = new Image(grpActions, "imgLogo");
    imgLogo->setBounds(16, 290, 48, 48);
    imgLogo->setUrl(kIcon);
    imgLogo->onClick = [this] { lblAnswer_->setCaption(Text("الشعار", "Logo clicked")); };
    auto* lblMenu = new Label(grpActions, "lblMenu",
                              Text("انقر بالزر الأيمن هنا للقائمة", "Right-click here for a menu"));
    lblMenu->setBounds(80, 292, 260, 44);
    lblMenu->setWordWrap(true);
    // The menu is owned by the form and only attached to the label through setPopupMenu below.
    auto* pmActions = new PopupMenu(this, "pmActions");
    pmActions->add("miCopy", Text("نسخ", "Copy"))->onClick = [this](MenuItem&) {
        lblAnswer_->setCaption(Text("القائمة: نسخ", "Menu: Copy"));
    };
    pmActions->add("miPaste", Text("لصق", "Paste"))->onClick = [this](MenuItem&) {
        lblAnswer_->setCaption(Text("القائمة: لصق", "Menu: Paste"));
    };
    lblMenu->setPopupMenu(pmActions);

    // A date without a value; its calendar button asks the server (here: a fixed pick).
    auto* lblDue = new Label(grpActions, "lblDue", Text("الاستحقاق", "Due"));
    lblDue->setBounds(16, 358, 60, 24);
    auto* dtDue = new DatePicker(grpActions, "dtDue");
    dtDue->setBounds(80, 354, 260, 34);
    // Every pick sets the same fixed date and Hijri text, whatever the user asked for.
    dtDue->onPick = [dtDue] {
        dtDue->setDate(20241231);
        dtDue->setHijriText(dtDue->session().choose("٢٩ جمادى الآخرة ١٤٤٦", "29 Jumada II 1446"));
    };

    // btnTimerClick starts and stops it through setRunning; each tick calls tmrTickTimer.
    tmrTick_ = new Timer(this, "tmrTick", 300, false);
    tmrTick_->onTimer = [this] { tmrTickTimer(); };

    // ---- page 2: a grid of 100,000 rows ----
    auto* tsGrid = pcMain->addPage("tsGrid", Text("الجدول", "Grid"));
    auto* pnlGridTop = new Panel(tsGrid, "pnlGridTop");
    pnlGridTop->setAlign(Align::Top);
    pnlGridTop->setHeight(48);
    lblGrid_ = new Label(pnlGridTop, "lblGrid", Text("لا صف محدد", "No row selected"));
    lblGrid_->setBounds(12, 12, 360, 24);
    // Up to a million rows: the page still holds only the rows in view.
    auto* cbRows = new ComboBox(pnlGridTop, "cbRows");
    cbRows->setBounds(380, 7, 220, 34);
    cbRows->setItems(ar ? std::vector<std::string>{"١٠٠٬٠٠٠ صف", "١٬٠٠٠٬٠٠٠ صف"}
                        : std::vector<std::string>{"100,000 rows", "1,000,000 rows"});
    cbRows->setItemIndex(0);
    cbRows->onChange = [this, cbRows] {
        // Rebuilds the whole source for the chosen count and reapplies the grid's current sort, so
        // changing the count keeps the column order the user picked.
        auto rows = std::make_unique<GeneratedRows>(cbRows->itemIndex() == 1 ? 1000000 : kRows,
                                                    this->session().arabic());
        if (!grdDocs_->sortField().empty())
            rows->sortBy(grdDocs_->sortField(), grdDocs_->sortDescending());
        // The raw pointer is taken before the move, because the unique_ptr is empty afterwards;
        // rows_ stays valid only while the grid holds this source.
        rows_ = rows.get();
        grdDocs_->setSource(std::move(rows));
    };
    grdDocs_ = new Grid(tsGrid, "grdDocs");
    grdDocs_->setAlign(Align::Client);
    // The first source is installed before the columns are added; the handlers below read row data
    // through rows_.
    auto rows = std::make_unique<GeneratedRows>(kRows, ar);
    rows_ = rows.get();
    grdDocs_->setSource(std::move(rows));
    grdDocs_->addColumn("id", Text("#"), 90);
    grdDocs_->addColumn("name", Text("الاسم", "Name"), 220);
    grdDocs_->addColumn("date", Text("التاريخ", "Date"), 120);
    grdDocs_->addColumn("done", Text("منجز", "Done"), 80, ColumnKind::Bool);
    // addColumn returns the column, whose color field tints the amount column's cells.
    grdDocs_->addColumn("amount", Text("المبلغ", "Amount"), 120).color = "#fff8e1";
    grdDocs_->setCheckColumn(true);
    grdDocs_->setMultiSelect(true);
    grdDocs_->onSelect = [this] {
        // The grid's row position is mapped through rows_->numberAt, so the label shows the row's
        // document number rather than its position.
        const auto n = std::to_string(rows_->numberAt(grdDocs_->rowIndex()));
        lblGrid_->setCaption(Text("الصف المحدد: " + n, "Selected row: " + n));
    };
    grdDocs_->onDblClickRow = [this](int row) {
        const auto n = std::to_string(rows_->numberAt(row));
        lblGrid_->setCaption(Text("فُتح المستند " + n, "Opened document " + n));
    };
    grdDocs_->onCheck = [this](int, bool) {
        // Reports how many rows selectedRows returns, since the grid has both a check column and
        // multi-selection.
        const auto n = std::to_string(grdDocs_->selectedRows().size());
        lblGrid_->setCaption(Text("المؤشَّر: " + n, "Checked: " + n));
    };

    // ---- page 3: upload and preview ----
    auto* tsFiles = pcMain->addPage("tsFiles", Text("الملفات", "Files"));
    auto* upFiles = new FileUpload(tsFiles, "upFiles");
    upFiles->setBounds(16, 16, 520, 110);
    upFiles->setMultiple(true);
    // 1 << 20 evaluates to 1,048,576.
    upFiles->setMaxSize(1 << 20);
    upFiles->setTitle(Text("أفلت الملفات هنا أو اخترها", "Drop files here or choose them"));
    lblUpload_ = new Label(tsFiles, "lblUpload", Text("لم يُرفع شيء", "Nothing uploaded"));
    lblUpload_->setBounds(16, 136, 520, 24);
    ufPreview_ = new UrlFrame(tsFiles, "ufPreview");
    ufPreview_->setBounds(16, 170, 520, 200);
    // A frame (its own name scope) with an editable combo and a scroll box of many lines.
    auto* fraNotes = new Frame(tsFiles, "fraNotes");
    fraNotes->setBounds(556, 16, 300, 354);
    auto* cbTag = new ComboBox(fraNotes, "cbTag", ComboStyle::Edit);
    cbTag->setAlign(Align::Top);
    cbTag->setHeight(34);
    cbTag->setItems(ar ? std::vector<std::string>{"عاجل", "مالي", "إداري"}
                       : std::vector<std::string>{"Urgent", "Finance", "Admin"});
    cbTag->onChange = [this, cbTag] {
        lblUpload_->setCaption(Text("الوسم: " + cbTag->text(), "Tag: " + cbTag->text()));
    };
    auto* sbLines = new ScrollBox(fraNotes, "sbLines");
    sbLines->setAlign(Align::Client);
    sbLines->setBorder(true);
    for (int i = 1; i <= 30; ++i) {
        auto* l = new Label(sbLines, "lblLine" + std::to_string(i),
                            Text("السطر " + std::to_string(i), "Line " + std::to_string(i)));
        l->setBounds(12, 8 + (i - 1) * 26, 240, 24);
    }

    upFiles->onUpload = [this](const std::vector<UploadedFile>& files) {
        std::string list;
        for (auto& f : files) {
            // The separator is added only before the second and later entries, giving "a (10), b
            // (20)".
            if (!list.empty())
                list += ", ";
            list += f.originalName + " (" + std::to_string(f.size) + ")";
        }
        lblUpload_->setCaption(Text("استُلم: " + list, "Received: " + list));
        if (!files.empty()) {
            // Only the first file is previewed: up to 4096 bytes are cached as preview.txt and the
            // frame is pointed at the URL the session returns.
            ufPreview_->setUrl(
                this->session().cacheFile(readFile(files.front().path, 4096), "preview.txt"));
            for (auto& f : files) {
                // The error_code overload of remove reports failure through ec instead of
                // throwing, so one undeletable file does not abort the handler.
                std::error_code ec;
                std::filesystem::remove(f.path, ec);
            }
        }
    };
}

void DemoForm::btnClickClick()
{
    // clicks_ persists across clicks, so the caption shows the running total.
    ++clicks_;
    const auto n = std::to_string(clicks_);
    lblClicks_->setCaption(Text("عدد الضغطات: " + n, "Clicked " + n + " times"));
}

void DemoForm::btnConfirmClick()
{
    // Any result other than mrYes, including closing the box, is reported as No.
    confirm(session().choose("هل تريد حذف المستند؟", "Delete the document?"), [this](int r) {
        lblAnswer_->setCaption(r == mrYes ? Text("الإجابة: نعم", "Answer: Yes")
                                          : Text("الإجابة: لا", "Answer: No"));
    });
}

void DemoForm::btnPromptClick()
{
    // The prompt is prefilled with report.pdf; the entered value is used only when the result is
    // mrOk.
    promptText(session().choose("إعادة التسمية", "Rename"),
               session().choose("الاسم الجديد:", "New name:"), "report.pdf",
               [this](int r, const std::string& value) {
                   if (r == mrOk)
                       lblAnswer_->setCaption(Text("الاسم: " + value, "Name: " + value));
                   else
                       lblAnswer_->setCaption(Text("أُلغي", "Cancelled"));
               });
}

void DemoForm::btnModalClick()
{
    // The lambda keeps dlg and reads edValue after the dialog returns, so the dialog must still
    // exist when the callback runs.
    auto* dlg = session().create<DemoDialog>();
    dlg->showModal([this, dlg](int r) {
        if (r == mrOk)
            lblAnswer_->setCaption(Text("الحوار: موافق، " + dlg->edValue->text(),
                                        "Dialog: OK, " + dlg->edValue->text()));
        else
            lblAnswer_->setCaption(Text("الحوار: إلغاء", "Dialog: Cancel"));
    });
}

void DemoForm::btnDownloadClick()
{
    // The body is built in memory (a header line plus three numbered lines) and sent as demo.txt.
    std::string body = session().choose("ملف تجريبي\n", "Demo file\n");
    for (int i = 1; i <= 3; ++i)
        body += "line " + std::to_string(i) + "\n";
    session().download(body, "demo.txt");
}

void DemoForm::btnTimerClick()
{
    // Toggles based on the timer's current state, and the caption then names the opposite action.
    const bool run = !tmrTick_->running();
    tmrTick_->setRunning(run);
    btnTimer_->setCaption(run ? Text("إيقاف المؤقت", "Stop timer")
                              : Text("تشغيل المؤقت", "Start timer"));
}

void DemoForm::tmrTickTimer()
{
    ++ticks_;
    const auto n = std::to_string(ticks_);
    lblTicks_->setCaption(Text("النبضات: " + n, "Ticks: " + n));
    // Modulo 11 makes the bar fill over ticks 0 to 10 and restart: tick 10 shows 10 and tick 11
    // shows 0.
    pbTicks_->setPosition(ticks_ % 11);
}

// Builds the value dialog; OK and Cancel carry mrOk and mrCancel as their modal results, which
// btnModalClick's callback tests, and they are also registered as the form's default and cancel
// buttons.
DemoDialog::DemoDialog(Session& session) : Form(session, "frmDialog")
{
    setCaption("إدخال قيمة", "Enter a value");
    setBounds(0, 0, 420, 210);
    auto* lbl = new Label(this, "lblValue", Text("القيمة", "Value"));
    lbl->setBounds(20, 24, 100, 24);
    edValue = new Edit(this, "edValue");
    edValue->setBounds(120, 20, 276, 34);
    auto* btnOk = new Button(this, "btnOk", Text("موافق", "OK"));
    btnOk->setBounds(196, 110, 96, 36);
    btnOk->setDefault(true);
    btnOk->setModalResult(mrOk);
    auto* btnCancel = new Button(this, "btnCancel", Text("إلغاء", "Cancel"));
    btnCancel->setBounds(300, 110, 96, 36);
    btnCancel->setCancel(true);
    btnCancel->setModalResult(mrCancel);
    setDefaultButton(btnOk);
    setCancelButton(btnCancel);
    // Focus starts in the value edit so the user can type at once.
    edValue->setFocus();
}

} // namespace e2e
