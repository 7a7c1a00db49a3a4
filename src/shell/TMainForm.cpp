#include "shell/TMainForm.h"

#include "common/AppSettings.h"
#include "common/AppTexts.h"
#include "common/DecorateForm.h"
#include "common/Permissions.h"
#include "library/IntDates.h"
#include "library/Tx11AdoConnection.h"
#include "platform/web/Button.h"
#include "platform/web/CheckBox.h"
#include "platform/web/Image.h"
#include "platform/web/Label.h"
#include "platform/web/Panel.h"
#include "platform/web/Session.h"
#include "platform/web/Timer.h"
#include "platform/web/ToolBar.h"
#include "security/TSecLogin.h"
#include "shell/TAppAbout.h"
#include "shell/TOvikAdoConnection.h"
#include "shell/TUniMainModule.h"

#include <filesystem>
#include <mutex>

using namespace platform::web;

namespace {

struct Opener {
    std::function<void()> show;
    std::string screenKey;
};

// Written while the program starts, read by every session.
std::mutex openersMutex;
std::map<std::string, Opener>& openers()
{
    static std::map<std::string, Opener> m;
    return m;
}

const Opener* findOpener(const std::string& procName)
{
    std::lock_guard lock(openersMutex);
    const auto it = openers().find(procName);
    return it == openers().end() ? nullptr : &it->second;
}

Panel* makeBox(Control* parent, const char* name)
{
    auto* p = new Panel(parent, name);
    p->setAlign(Align::Top);
    p->setHeight(120);
    p->hide();
    return p;
}

} // namespace

void RegisterMainPageScreen(const std::string& procName, std::function<void()> show,
                            const std::string& screenKey)
{
    std::lock_guard lock(openersMutex);
    openers()[procName] = Opener{std::move(show), screenKey};
}

void ClearMainPageScreens()
{
    std::lock_guard lock(openersMutex);
    openers().clear();
}

TMainForm::TMainForm(Session& s) : Form(s, "MainForm")
{
    setCaption("كواريميل", "Quarrimel");
    setPosition(FormPosition::Full);
    setClosable(false);

    // Header
    auto* header = new Panel(this, "pnlHeader");
    header->setAlign(Align::Top);
    header->setHeight(64);
    ImgLogo = new Image(header, "ImgLogo");
    ImgLogo->setBounds(8, 4, 56, 56);
    ImgLogo->setStretch(true);
    UniSpeedButton1 = new Button(header, "UniSpeedButton1", Text("English", "عربى"));
    UniSpeedButton1->setHint(Text("English"));
    UniSpeedButton1->setBounds(72, 16, 80, 30);
    UniSpeedButton1->onClick = [this] { SwitchLanguage(); };
    xappName = new Label(header, "xappName",
                         Text("نظام الأرشفة ومتابعة المراسلات", "Archive and correspondence"));
    xappName->setBounds(164, 18, 300, 28);
    xappName->setFontBold(true);
    btnLogin = new Button(header, "btnLogin", Text("دخول ", "Log  in "));
    btnLogin->setHint(Text("دخول "));
    btnLogin->setBounds(480, 16, 100, 30);
    btnLogin->onClick = [this] { MakeLoginHR(); };
    xLogedin = new Label(header, "xLogedin");
    xLogedin->setBounds(590, 22, 260, 22);
    xFirmName = new Label(header, "xFirmName", Text(" Firm name"));
    xFirmName->setBounds(860, 22, 260, 22);

    // Category bar
    PF1 = new Panel(this, "PF1");
    PF1->setAlign(Align::Top);
    PF1->setHeight(40);
    PF1->hide();
    struct Cat {
        Button** field;
        const char *name, *en, *ar;
        Panel** box;
    } cats[] = {
        {&btnc_Setupdata, "btnc_Setupdata", "Setup data", "التجهيز", &scr2},
        {&btnc_Systemcontrol, "btnc_Systemcontrol", "System control", "اعدادت عامة", &scr4},
        {&btnc_Transactions, "btnc_Transactions", "Transactions", "الاجراءات", &scr3},
        {&btnc_Utils, "btnc_Utils", "Utils", "وظائف اخرى", &scr5},
        {&btn_Reports, "btn_Reports", "Reports", "التقارير", &Scf5},
    };
    int left = 8;
    for (const auto& c : cats) {
        *c.field = new Button(PF1, c.name, Text(c.ar, c.en));
        (*c.field)->setHint(Text(c.ar));
        (*c.field)->setBounds(left, 4, 130, 32);
        left += 136;
        Panel** box = c.box;
        (*c.field)->onClick = [this, box] { ShowBox(*box); };
    }
    UniImage1 = new Button(PF1, "UniImage1", Text("خروج", "Log off"));
    UniImage1->setBounds(left, 4, 90, 32);
    UniImage1->onClick = [] { UniMainModule().Restart(); };
    xShowToolBar = new CheckBox(PF1, "xShowToolBar", Text("اظهار شريط المهام", "Show ToolBar"));
    xShowToolBar->setBounds(left + 100, 10, 160, 22);
    xShowToolBar->onChange = [this] { ToolBar->setVisible(xShowToolBar->checked()); };

    // Tool bar (hidden until login)
    ToolBar = new platform::web::ToolBar(this, "ToolBar");
    ToolBar->hide();

    // Body: the five boxes
    scr2 = makeBox(this, "scr2");
    scr3 = makeBox(this, "scr3");
    scr4 = makeBox(this, "scr4");
    scr5 = makeBox(this, "scr5");
    Scf5 = makeBox(this, "Scf5");

    addScreenButton(scr2, "btncOptions", "Options", "الاعدادات", "ShowSetupOptionGeneral",
                    "Options_Edit");
    addScreenButton(scr2, "btncUsers", "Users and security", "المستخدمين والصلاحيات",
                    "ShowGroupsUsersSec", "Group_Sec");
    addScreenButton(scr2, "btnProgramList", "Program lists", "قوائم البرنامج", "ShowSetupListForm",
                    "Setup_list_Form", true);
    addScreenButton(scr2, "btn_Departments", "Departments", "الادارات", "ShowDepTree", "Dep_Tree");
    addScreenButton(scr2, "btn_WorkFlowEdit", "Workflow Design", "خرائط التدفق ",
                    "ShowWorkFlowEdit", "WorkFlow_Edit");
    addScreenButton(scr2, "btn_Employees", "Employees", "الموظفين", "ShowEmpList", "Emp_List");
    addScreenButton(scr2, "btn__MainSetup", "Main Setup", "الاعدادات الاساسية ", "ShowMainSetup",
                    "Main_Setup");

    addScreenButton(scr3, "btnAssignedtome", "Assigned to me", "الموجهه الى ",
                    "ShowAssignmentListEdit", "Assignment_List_Edit", true);
    addScreenButton(scr3, "btnNotifications", "Notifications", "تنبيهات",
                    "ShowNotificationViewEdit", "Notification_View_Edit", true);
    addScreenButton(scr3, "btnc_Sender", "Mail Sender ", "مرسل البريد", "ShowMailSender",
                    "Mail_Sender");
    addScreenButton(scr3, "btn_TreatmentBarcodePrinting", "Treatment Barcode Printing",
                    "طباعة الباركود لمعاملة", "ShowTreatmentBarcodePrint",
                    "Treatment_Barcode_Print");
    addScreenButton(scr3, "btn_Barcodeprinting", "Barcode printing ", "طباعة الباركود لوثيقة",
                    "ShowDocBarcodePrint", "Doc_Barcode_Print");
    addScreenButton(scr3, "btn_Treatmentslate", "Treatments late", "المعاملات المتأخرة",
                    "ShowTreatmentLate", "Treatment_Late");
    addScreenButton(scr3, "btn_Treatments", "Treatments", "المعاملات", "ShowDocTreatmentAdmin",
                    "Doc_Treatment_Admin");
    addScreenButton(scr3, "btn_ShowGeneralTableForms", "Objects Data Entry", "ادخال بيانات عامة",
                    "ShowGeneralTableForms", "");
    addScreenButton(scr3, "btnc_TreatmentAssigned", "Treatment Assigned", "المعاملات الموجة لى ",
                    "ShowDocTreatmentAssigned", "Doc_Treatment_Admin");
    addScreenButton(scr3, "btnc_Archive", "Archive", "الارشيف", "ShowDocAdminForm",
                    "Doc_Admin_Form");

    auto* btncAbout = new Button(scr4, "btncAbout", Text("عن البرنامج", "About Program"));
    btncAbout->setBounds(8, 8, 180, 40);
    btncAbout->onClick = [this] {
        scr4->hide();
        ShowAppAbout();
    };
    auto* btncChangeUser =
        new Button(scr4, "btncChangeUser", Text("تغيير المستخدم الحالى", "Change Current User"));
    btncChangeUser->hide();
    auto* btncLang = new Button(scr4, "btncLang", Text("English", "عربى"));
    btncLang->setBounds(196, 8, 180, 40);
    btncLang->onClick = [this] {
        scr4->hide();
        SwitchLanguage();
    };

    auto* btnRepair = new Button(scr5, "btn_RepairDB", Text("اصلاح قاعدة البانات ", "Repair DB"));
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
    btnFix->setBounds(8, 8, 180, 40);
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
                    "ShowRepFolderDocuments", "Rep_Folder_Documents");
    addScreenButton(Scf5, "btn_UserPerformance", "User Performance", "اداء الموظفين على المعاملات",
                    "ShowRepUserPerformance", "Rep_User_Performance");
    addScreenButton(Scf5, "btn_LateDocument", "Late Document ", "الوثائق المتأخرة",
                    "ShowRepLateDocument", "Rep_Late_Document");
    addScreenButton(Scf5, "btn_AssignedDocumenttouser", "Assigned Document to user",
                    "وثائق مخصصة لمستخدم خلال فترة ", "ShowRepAssignmentDocuments",
                    "Rep_Assignment_Documents");

    addScreenButton(ToolBar, "btnMain", "Main", "الرئيسية", "ShowDocAdminForm", "Doc_Admin_Form");
    addScreenButton(ToolBar, "btnNotification", "Notifications", "تنبيهات ",
                    "ShowNotificationViewEdit", "Notification_View_Edit");
    addScreenButton(ToolBar, "UniSpeedButton2", "Doc Assigned to me", " الملفات الموجة لى ",
                    "ShowAssignmentListEdit", "Assignment_List_Edit");
    addScreenButton(ToolBar, "btnTreatement", "Treatments", "المعاملات", "ShowDocTreatmentAdmin",
                    "Doc_Treatment_Admin");
    addScreenButton(ToolBar, "btnTreatmentAssignedtoMe", "Treatment Assigned",
                    "المعاملات الموجة لى ", "ShowDocTreatmentAssigned", "Doc_Treatment_Admin");
    addScreenButton(ToolBar, "btnTreatmentLate", "Treatment Late", "المعاملات المتأخرة",
                    "ShowTreatmentLate", "Treatment_Late");

    // Footer
    auto* footer = new Panel(this, "pnlFooter");
    footer->setAlign(Align::Bottom);
    footer->setHeight(30);
    xFirmName2 = new Label(footer, "xFirmName2", Text(" Firm name"));
    xFirmName2->setBounds(8, 4, 300, 22);
    Adress = new Label(footer, "Adress", Text(" Address"));
    Adress->setBounds(316, 4, 300, 22);
    Phone = new Label(footer, "Phone", Text(" Phone"));
    Phone->setBounds(624, 4, 200, 22);
    Fax = new Label(footer, "Fax", Text(" Fax"));
    Fax->setBounds(832, 4, 200, 22);

    Timer1 = new Timer(this, "Timer1", 1000, false);
    Timer1->onTimer = [this] { Timer1Timer(); };
    WorkflowT = new Timer(this, "WorkflowT", 50000, false);
    WorkflowT->onTimer = [this] { WorkflowTTimer(); };

    UniFormCreate();
    onShow = [this] { UniFormShow(); };
}

Button* TMainForm::addScreenButton(Control* parent, const std::string& name, const std::string& en,
                                   const std::string& ar, const std::string& procName,
                                   const std::string& screenKey, bool hidden)
{
    const int index = static_cast<int>(parent->children().size());
    Button* b = new Button(parent, name, Text(ar, en));
    b->setHint(Text(ar));
    if (parent == ToolBar)
        b->setBounds(4 + index * 150, 2, 146, 30);
    else
        b->setBounds(8 + (index % 5) * 188, 8 + (index / 5) * 48, 180, 40);
    if (hidden)
        b->hide();
    b->setEnabled(false); // until a login finds the screen open to the user
    b->onClick = [this, parent, procName] {
        if (parent != ToolBar)
            parent->hide();
        if (const Opener* o = findOpener(procName))
            o->show();
    };
    screenButtons_.push_back({b, procName, screenKey});
    return b;
}

void TMainForm::UniFormCreate()
{
    TUniMainModule& m = UniMainModule();
    DecorateForm(this, bsNone, fsNormal, poDesigned);
    setRightToLeft(m.LangRTL);
    const std::filesystem::path logo = std::filesystem::path(m.StartFolder) / "Imgs/LOGO.GIF";
    std::error_code ec;
    if (std::filesystem::is_regular_file(logo, ec))
        ImgLogo->setUrl(session().cacheFileFrom(logo, "LOGO.GIF"));
}

void TMainForm::UniFormShow()
{
    TUniMainModule& m = UniMainModule();
    if (m.Conn.Connected() || connectTried_)
        return;
    connectTried_ = true;
    m.ConnectionService = std::make_shared<TOvikAdoConnection>();
    m.ConnectionService->BiDiMode = m.LangRTL;
    m.ConnectionService->DoConnectDB();
    m.UpgradeDB();
    LoadAppSettings(0, 0);
    FillFirmLabels();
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
        xLogedin->setCaption(Text(""));
        return;
    }
    if (m.IsEmployeeLogin) {
        xLogedin->setCaption(Text(ChooseText("تم دخول الموظف :", "Employee logged in :") +
                                  std::to_string(m.LoginEmp.Emp_ID)));
        return;
    }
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
    const std::string text = ChooseText("اسم الارشيف الاساسى", "Main Archive name ");
    promptText(text, text, "", [](int result, const std::string& value) {
        if (result != mrOk || value.find_first_not_of(" \t") == std::string::npos)
            return; // asked again at the next login
        TUniMainModule& m = UniMainModule();
        if (!m.CreateRootFolder(value))
            showError(m.LastErrorText);
    });
}

void TMainForm::RefreshScreenButtons()
{
    for (const auto& sb : screenButtons_) {
        const Opener* o = findOpener(sb.procName);
        const std::string key = o && !o->screenKey.empty() ? o->screenKey : sb.screenKey;
        sb.button->setEnabled(o && o->show && (key.empty() || GetScreenPermission(key, "Open")));
    }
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
