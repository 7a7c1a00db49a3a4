#include "shell/TMainForm.h"

#include "common/AppSettings.h"
#include "common/AppTexts.h"
#include "common/DecorateForm.h"
#include "common/Permissions.h"
#include "common/ScreenKit.h"
#include "library/IntDates.h"
#include "library/Tx11AdoConnection.h"
#include "platform/web/Button.h"
#include "platform/web/CheckBox.h"
#include "platform/web/GroupBox.h"
#include "platform/web/Image.h"
#include "platform/web/Label.h"
#include "platform/web/Panel.h"
#include "platform/web/Session.h"
#include "platform/web/Timer.h"
#include "platform/web/ToolBar.h"
#include "security/TSecLogin.h"
#include "shell/TAppAbout.h"
#include "database/TOvikAdoConnection.h"
#include "shell/TUniMainModule.h"

#include <filesystem>

using namespace platform::web;

namespace {

// A box of screen buttons: fills the body under the bars, its buttons as tiles that wrap
// with the page's width. Only one box shows at a time.
Panel* makeBox(Control* parent, const char* name, Text caption)
{
    auto* p = new GroupBox(parent, name, std::move(caption));
    p->setAlign(Align::Client);
    p->setChildLayout(ChildLayout::Grid, 16);
    p->hide();
    return p;
}

// Tiles: at least this wide and this high; the grid widens them to fill each row.
constexpr int tileWidth = 220;
constexpr int tileHeight = 92;

void tile(Button* b, const char* glyph)
{
    b->setWidth(tileWidth);
    b->setHeight(tileHeight);
    b->setGlyph(glyph);
}

const Text kSwitchLanguageHint{"التبديل إلى الإنجليزية", "Switch to Arabic"};
// The root folder question: the title is the folder's name as the archive calls it; the text
// says what the name is for.
const Text kRootFolderTitle{"اسم الارشيف الاساسى", "Main Archive name "};
const Text kRootFolderText{
    "الأرشيف لا يحتوي على أي مجلد بعد. اكتب اسم المجلد الرئيسي الذي ستُنشأ بداخله كل مجلدات "
    "الأرشيف، مثل اسم المؤسسة.",
    "The archive has no folder yet. Type the name of its main folder, which will hold all "
    "other folders (for example, your organisation's name)."};

const Text notAvailableHint{"غير متاح بعد", "Not available yet"};
const Text noRightHint{"ليس لديك الصلاحية لعمل هذه الوظيفة",
                       "You do not have permission to do this task"};

} // namespace

TMainForm::TMainForm(Session& s) : Form(s, "MainForm")
{
    setCaption("كواريميل", "Quarrimel");
    setPosition(FormPosition::Full);
    setClosable(false);

    // The page: bars along the top (header, categories, tool bar), the footer along the
    // bottom, the chosen box in between. The bars and the footer flow and wrap, so every
    // width down to a phone's keeps them usable; right-to-left mirrors all of it.
    auto* header = new Panel(this, "pnlHeader");
    header->setAlign(Align::Top);
    header->setChildLayout(ChildLayout::Flow, 12);
    header->setColor("#1d4f91");
    header->setFontColor("#ffffff");
    ImgLogo = new Image(header, "ImgLogo");
    ImgLogo->setWidth(44);
    ImgLogo->setHeight(44);
    ImgLogo->setStretch(true);
    xappName = new Label(header, "xappName",
                         Text("نظام الأرشفة ومتابعة المراسلات", "Archive and correspondence"));
    xappName->setAlign(Align::Client); // takes the free width, pushing the rest to the end
    xappName->setFontBold(true);
    xLogedin = new Label(header, "xLogedin");
    xFirmName = new Label(header, "xFirmName", Text(" Firm name"));
    UniSpeedButton1 = new Button(header, "UniSpeedButton1", Text("English", "عربى"));
    UniSpeedButton1->setHint(kSwitchLanguageHint);
    UniSpeedButton1->setGlyph("language");
    UniSpeedButton1->onClick = [this] { SwitchLanguage(); };
    btnLogin = new Button(header, "btnLogin", Text("دخول ", "Log  in "));
    btnLogin->setHint(Text("دخول ", "Log in"));
    btnLogin->setGlyph("user");
    btnLogin->onClick = [this] { MakeLoginHR(); };

    // Category bar
    PF1 = new Panel(this, "PF1");
    PF1->setAlign(Align::Top);
    PF1->setChildLayout(ChildLayout::Flow, 8);
    PF1->setColor("#ffffff");
    PF1->hide();
    struct Cat {
        Button** field;
        const char *name, *en, *ar, *glyph;
        Panel** box;
    } cats[] = {
        {&btnc_Setupdata, "btnc_Setupdata", "Setup data", "التجهيز", "settings", &scr2},
        {&btnc_Systemcontrol, "btnc_Systemcontrol", "System control", "اعدادت عامة", "lock", &scr4},
        {&btnc_Transactions, "btnc_Transactions", "Transactions", "الاجراءات", "document", &scr3},
        {&btnc_Utils, "btnc_Utils", "Utils", "وظائف اخرى", "refresh", &scr5},
        {&btn_Reports, "btn_Reports", "Reports", "التقارير", "report", &Scf5},
    };
    for (const auto& c : cats) {
        *c.field = new Button(PF1, c.name, Text(c.ar, c.en));
        (*c.field)->setHint(Text(c.ar, c.en));
        (*c.field)->setGlyph(c.glyph);
        Panel** box = c.box;
        (*c.field)->onClick = [this, box] { ShowBox(*box); };
    }
    xShowToolBar = new CheckBox(PF1, "xShowToolBar", Text("اظهار شريط المهام", "Show ToolBar"));
    xShowToolBar->setAlign(Align::Right);
    xShowToolBar->onChange = [this] { ToolBar->setVisible(xShowToolBar->checked()); };
    UniImage1 = new Button(PF1, "UniImage1", Text("خروج", "Log off"));
    UniImage1->setAlign(Align::Right);
    UniImage1->setGlyph("exit");
    UniImage1->onClick = [] { UniMainModule().Restart(); };

    // Tool bar (hidden until login)
    ToolBar = new platform::web::ToolBar(this, "ToolBar");
    ToolBar->setChildLayout(ChildLayout::Flow, 6);
    ToolBar->hide();

    // Footer
    auto* footer = new Panel(this, "pnlFooter");
    footer->setAlign(Align::Bottom);
    footer->setChildLayout(ChildLayout::Flow, 8);
    footer->setColor("#ffffff");
    footer->setFontColor("#667383");
    xFirmName2 = new Label(footer, "xFirmName2", Text(" Firm name"));
    Adress = new Label(footer, "Adress", Text(" Address"));
    Phone = new Label(footer, "Phone", Text(" Phone"));
    Fax = new Label(footer, "Fax", Text(" Fax"));
    for (Label* l : {xFirmName2, Adress, Phone, Fax})
        l->setWidth(220);

    // Body: the five boxes, captioned like their category buttons
    scr2 = makeBox(this, "scr2", Text("التجهيز", "Setup data"));
    scr3 = makeBox(this, "scr3", Text("الاجراءات", "Transactions"));
    scr4 = makeBox(this, "scr4", Text("اعدادت عامة", "System control"));
    scr5 = makeBox(this, "scr5", Text("وظائف اخرى", "Utils"));
    Scf5 = makeBox(this, "Scf5", Text("التقارير", "Reports"));

    // Before login the body says what the page is and offers the login.
    pnlWelcome = new Panel(this, "pnlWelcome");
    pnlWelcome->setAlign(Align::Client);
    pnlWelcome->setChildLayout(ChildLayout::Flow, 48);
    auto* card = new GroupBox(pnlWelcome, "gbWelcome");
    card->setWidth(520);
    card->setChildLayout(ChildLayout::Flow, 16);
    auto* welcome = new kit::CaptionFrame(
        card, "capWelcome", Text("مرحباً بك", "Welcome"),
        Text("أرشفة الوثائق ومتابعة المراسلات في مكان واحد. قم بالدخول باسم المستخدم وكلمة "
             "المرور للبدء.",
             "Archive documents and track correspondence in one place. Log in with your user "
             "name and password to start."));
    welcome->setAlign(Align::None);
    welcome->setWidth(kit::kWholeLine);
    auto* btnWelcomeLogin = new Button(card, "btnWelcomeLogin", Text("دخول", "Log in"));
    btnWelcomeLogin->setGlyph("user");
    btnWelcomeLogin->setDefault(true);
    btnWelcomeLogin->setWidth(140);
    btnWelcomeLogin->onClick = [this] { MakeLoginHR(); };

    addScreenButton(scr2, "btncOptions", "Options", "الاعدادات", "ShowSetupOptionGeneral",
                    "Options_Edit", "settings");
    addScreenButton(scr2, "btncUsers", "Users and security", "المستخدمين والصلاحيات",
                    "ShowGroupsUsersSec", "Group_Sec", "users");
    addScreenButton(scr2, "btnProgramList", "Program lists", "قوائم البرنامج", "ShowSetupListForm",
                    "Setup_list_Form", "document", true);
    addScreenButton(scr2, "btn_Departments", "Departments", "الادارات", "ShowDepTree", "Dep_Tree",
                    "folder");
    addScreenButton(scr2, "btn_WorkFlowEdit", "Workflow Design", "خرائط التدفق ",
                    "ShowWorkFlowEdit", "WorkFlow_Edit", "forward");
    addScreenButton(scr2, "btn_StateEdit", "Workflow states", "حالات خرائط التدفق", "ShowStateEdit",
                    "State_Edit", "forward");
    addScreenButton(scr2, "btn_Employees", "Employees", "الموظفين", "ShowEmpList", "Emp_List",
                    "user");
    addScreenButton(scr2, "btn__MainSetup", "Main Setup", "الاعدادات الاساسية ", "ShowMainSetup",
                    "Main_Setup", "settings");

    addScreenButton(scr3, "btnAssignedtome", "Assigned to me", "الموجهه الى ",
                    "ShowAssignmentListEdit", "Assignment_List_Edit", "user", true);
    addScreenButton(scr3, "btnNotifications", "Notifications", "تنبيهات",
                    "ShowNotificationViewEdit", "Notification_View_Edit", "info", true);
    addScreenButton(scr3, "btnc_Sender", "Mail Sender ", "مرسل البريد", "ShowMailSender",
                    "Mail_Sender", "mail");
    addScreenButton(scr3, "btn_TreatmentBarcodePrinting", "Treatment Barcode Printing",
                    "طباعة الباركود لمعاملة", "ShowTreatmentBarcodePrint",
                    "Treatment_Barcode_Print", "print");
    addScreenButton(scr3, "btn_Barcodeprinting", "Barcode printing ", "طباعة الباركود لوثيقة",
                    "ShowDocBarcodePrint", "Doc_Barcode_Print", "print");
    addScreenButton(scr3, "btn_Treatmentslate", "Treatments late", "المعاملات المتأخرة",
                    "ShowTreatmentLate", "Treatment_Late", "warning");
    addScreenButton(scr3, "btn_Treatments", "Treatments", "المعاملات", "ShowDocTreatmentAdmin",
                    "Doc_Treatment_Admin", "mail");
    addScreenButton(scr3, "btn_TreatmentSearch", "Treatment search", "البحث عن معاملة",
                    "ShowTreatmentSearch", "Treatment_search", "search");
    addScreenButton(scr3, "btn_ShowGeneralTableForms", "Objects Data Entry", "ادخال بيانات عامة",
                    "ShowGeneralTableForms", "", "edit");
    addScreenButton(scr3, "btnc_TreatmentAssigned", "Treatment Assigned", "المعاملات الموجة لى ",
                    "ShowDocTreatmentAssigned", "Doc_Treatment_Admin", "user");
    addScreenButton(scr3, "btnc_Archive", "Archive", "الارشيف", "ShowDocAdminForm",
                    "Doc_Admin_Form", "folder");

    auto* btncAbout = new Button(scr4, "btncAbout", Text("عن البرنامج", "About Program"));
    btncAbout->setHint(Text("عن البرنامج", "About Program"));
    tile(btncAbout, "info");
    btncAbout->onClick = [this] {
        scr4->hide();
        ShowAppAbout();
    };
    auto* btncChangeUser =
        new Button(scr4, "btncChangeUser", Text("تغيير المستخدم الحالى", "Change Current User"));
    btncChangeUser->setHint(Text("تغيير المستخدم الحالى", "Change Current User"));
    tile(btncChangeUser, "user");
    btncChangeUser->hide();
    auto* btncLang = new Button(scr4, "btncLang", Text("English", "عربى"));
    btncLang->setHint(kSwitchLanguageHint);
    tile(btncLang, "language");
    btncLang->onClick = [this] {
        scr4->hide();
        SwitchLanguage();
    };

    auto* btnRepair = new Button(scr5, "btn_RepairDB", Text("اصلاح قاعدة البانات ", "Repair DB"));
    btnRepair->setHint(Text("اصلاح قاعدة البانات ", "Repair DB"));
    tile(btnRepair, "settings");
    btnRepair->hide();
    btnRepair->onClick = [this] {
        scr5->hide();
        confirm(ChooseText("سيتم اصلاح قاعدة البيانات ", "Database will be repaired"), [](int r) {
            if (r == mrYes)
                UniMainModule().RepairDB();
        });
    };
    auto* btnFix =
        new Button(scr5, "BtnFixAranic", Text("ضبط العربى فى الداتا", "Fix arabic in db"));
    btnFix->setHint(Text("ضبط العربى فى الداتا", "Fix arabic in db"));
    tile(btnFix, "refresh");
    btnFix->onClick = [this] {
        scr5->hide();
        confirm(ChooseText("سيتم اعادة ضبط اللغة فى قاعدة البيانات ", "Fix arbic in database"),
                [](int r) {
                    if (r != mrYes)
                        return;
                    confirm(ChooseText("ستم ازالة الترحيل للبيانات", "All post will be canceled "),
                            [](int) {
                                UniMainModule().ShrinkDatabase();
                                showInfo(ChooseText("تم الاجراء", "Process done"));
                            });
                });
    };

    addScreenButton(Scf5, "btn_Folderdetails", "Folder details", "تفاصيل الملفات",
                    "ShowRepFolderDocuments", "Rep_Folder_Documents", "report");
    addScreenButton(Scf5, "btn_UserPerformance", "User Performance", "اداء الموظفين على المعاملات",
                    "ShowRepUserPerformance", "Rep_User_Performance", "report");
    addScreenButton(Scf5, "btn_LateDocument", "Late Document ", "الوثائق المتأخرة",
                    "ShowRepLateDocument", "Rep_Late_Document", "report");
    addScreenButton(Scf5, "btn_AssignedDocumenttouser", "Assigned Document to user",
                    "وثائق مخصصة لمستخدم خلال فترة ", "ShowRepAssignmentDocuments",
                    "Rep_Assignment_Documents", "report");

    addScreenButton(ToolBar, "btnMain", "Main", "الرئيسية", "ShowDocAdminForm", "Doc_Admin_Form",
                    "home");
    addScreenButton(ToolBar, "btnNotification", "Notifications", "تنبيهات ",
                    "ShowNotificationViewEdit", "Notification_View_Edit", "info");
    addScreenButton(ToolBar, "UniSpeedButton2", "Doc Assigned to me", " الملفات الموجة لى ",
                    "ShowAssignmentListEdit", "Assignment_List_Edit", "document");
    addScreenButton(ToolBar, "btnTreatement", "Treatments", "المعاملات", "ShowDocTreatmentAdmin",
                    "Doc_Treatment_Admin", "mail");
    addScreenButton(ToolBar, "btnTreatmentAssignedtoMe", "Treatment Assigned",
                    "المعاملات الموجة لى ", "ShowDocTreatmentAssigned", "Doc_Treatment_Admin",
                    "user");
    addScreenButton(ToolBar, "btnTreatmentLate", "Treatment Late", "المعاملات المتأخرة",
                    "ShowTreatmentLate", "Treatment_Late", "warning");

    Timer1 = new Timer(this, "Timer1", 1000, false);
    Timer1->onTimer = [this] { Timer1Timer(); };
    WorkflowT = new Timer(this, "WorkflowT", 50000, false);
    WorkflowT->onTimer = [this] { WorkflowTTimer(); };

    UniFormCreate();
    onShow = [this] { UniFormShow(); };
}

Button* TMainForm::addScreenButton(Control* parent, const std::string& name, const std::string& en,
                                   const std::string& ar, const std::string& procName,
                                   const std::string& screenKey, const char* glyph, bool hidden)
{
    Button* b = new Button(parent, name, Text(ar, en));
    if (parent == ToolBar)
        b->setGlyph(glyph);
    else
        tile(b, glyph);
    if (hidden)
        b->hide();
    screenButtons_.push_back({b, procName, screenKey, Text(ar, en)});
    // Disabled until a login finds the screen built and open to the user.
    updateScreenButton(screenButtons_.back(), false);
    b->onClick = [this, parent, procName] {
        if (parent != ToolBar)
            parent->hide();
        if (const TMainPageScreen* o = FindMainPageScreen(procName))
            o->show();
    };
    return b;
}

void TMainForm::UniFormCreate()
{
    TUniMainModule& m = UniMainModule();
    DecorateForm(this, bsNone, fsNormal, poDesigned);
    setPosition(FormPosition::Full); // the application form is the whole page
    setRightToLeft(m.LangRTL);
    ImgLogo->setUrl(AppLogoUrl(session()));
}

namespace {

// The firm data the last login read, shown on every visitor's page: a visitor's page opens no
// database connection of its own.
std::mutex firmMutex;
TFirmInfo& lastFirmInfo()
{
    static TFirmInfo firm;
    return firm;
}

} // namespace

void TMainForm::UniFormShow()
{
    TUniMainModule& m = UniMainModule();
    if (m.Conn.Connected() || connectTried_)
        return;
    connectTried_ = true;
    {
        std::lock_guard lock(firmMutex);
        m.AppSettings.FirmInfo = lastFirmInfo();
    }
    FillFirmLabels();
    // The database is opened at login. Only a fresh program folder needs the connection
    // service now: its wizard makes the first database.
    if (!IsFreshProgramFolder(m.DataFolder))
        return;
    m.ConnectionService = std::make_shared<TOvikAdoConnection>();
    m.ConnectionService->BiDiMode = m.LangRTL;
    m.ConnectionService->DoConnectDB();
}

void TMainForm::FillFirmLabels()
{
    const auto& firm = UniMainModule().AppSettings.FirmInfo;
    xFirmName->setCaption(Text(firm.FirmName));
    xFirmName2->setCaption(Text(ChooseText("اسم الشركة :", "Firm name :") + firm.FirmName));
    Adress->setCaption(Text(ChooseText("العنوان :", "Adress :") + firm.Address));
    Phone->setCaption(Text(ChooseText("الهاتف :", "Phone :") + firm.Phone));
    Fax->setCaption(Text(ChooseText("الفاكس :", "Fax :") + firm.Fax));
}

void TMainForm::ShowBox(Panel* box)
{
    for (Panel* p : {scr2, scr3, scr4, scr5, Scf5})
        p->hide();
    box->show();
}

void TMainForm::MakeLoginHR()
{
    SecLogin()->showModal([this](int result) { LoginDone(result); });
}

void TMainForm::LoginDone(int result)
{
    TUniMainModule& m = UniMainModule();
    if (result != mrOk) {
        // Whoever logged in before stays logged in, and the page keeps saying so.
        if (m.LoginUserInfo.User_id == 0 && !m.IsEmployeeLogin)
            xLogedin->setCaption(Text(""));
        return;
    }
    btnLogin->hide();
    pnlWelcome->hide();
    if (m.IsEmployeeLogin) {
        xLogedin->setCaption(Text(ChooseText("تم دخول الموظف :", "Employee logged in :") +
                                  std::to_string(m.LoginEmp.Emp_ID)));
        return;
    }
    {
        std::lock_guard lock(firmMutex);
        lastFirmInfo() = m.AppSettings.FirmInfo;
    }
    FillFirmLabels();
    PF1->show();
    xLogedin->setCaption(
        Text(ChooseText("تم دخول المستخدم :", "User logged in :") + m.LoginUserInfo.User_name));
    if (m.DCount_1("Folders", "") == 0)
        AskRootFolder();
    xShowToolBar->setChecked(true);
    ToolBar->show();
    RefreshScreenButtons();
    Timer1->start();
    WorkflowT->start();
    WorkflowTTimer();
}

void TMainForm::AskRootFolder()
{
    const bool ar = session().arabic();
    promptText(kRootFolderTitle.pick(ar), kRootFolderText.pick(ar), "", [](int result, const std::string& value) {
        if (result != mrOk || value.find_first_not_of(" \t") == std::string::npos)
            return; // asked again at the next login
        TUniMainModule& m = UniMainModule();
        if (!m.CreateRootFolder(value))
            showError(m.LastErrorText);
    });
}

void TMainForm::RefreshScreenButtons()
{
    for (const auto& sb : screenButtons_)
        updateScreenButton(sb, true);
}

// A disabled button says why in its hint: the screen is not built yet, or the user may not
// open it; an enabled one keeps the layout's hint.
void TMainForm::updateScreenButton(const ScreenButton& sb, bool checkRight)
{
    const TMainPageScreen* o = FindMainPageScreen(sb.procName);
    if (!o || !o->show) {
        sb.button->setEnabled(false);
        sb.button->setHint(notAvailableHint);
        return;
    }
    const std::string key = !o->screenKey.empty() ? o->screenKey : sb.screenKey;
    const bool allowed = checkRight && (key.empty() || GetScreenPermission(key, "Open"));
    sb.button->setEnabled(allowed);
    sb.button->setHint(allowed || !checkRight ? sb.hint : noRightHint);
}

void TMainForm::Timer1Timer()
{
    jobs_.DailyMailJob(Now());
}

void TMainForm::WorkflowTTimer()
{
    const TDateTime now = Now();
    jobs_.OverduePass(now);
    const TMainPageCounters c = jobs_.Counters(DateToInt(now));
    const std::pair<const char*, platform::web::Text> captions[] = {
        {"btnAssignedtome", CounterCaption(2, c.AssignedToMe)},
        {"btnNotification", CounterCaption(3, c.Notifications)},
        {"btnTreatmentAssignedtoMe", CounterCaption(5, c.TreatmentAssigned)},
        {"btnTreatmentLate", CounterCaption(6, c.TreatmentLate)},
    };
    for (const auto& [name, caption] : captions)
        if (Control* b = find(name))
            b->setCaption(caption);
}

void TMainForm::SwitchLanguage()
{
    TUniMainModule& m = UniMainModule();
    const bool rtl = !m.LangRTL;
    m.siLangDispatcher1.ActiveIndex = rtl ? 1 : 0;
    setRightToLeft(rtl);
    m.LangRTL = rtl;
    m.SaveLanguageAndRestart(rtl);
}

TMainForm* MainForm()
{
    Session* s = Session::currentOrNull();
    return s ? dynamic_cast<TMainForm*>(s->mainForm()) : nullptr;
}

void MainFormSession(Session& s)
{
    CreateSessionModule(s);
    auto* f = s.create<TMainForm>();
    s.setMainForm(f);
    f->show();
}
