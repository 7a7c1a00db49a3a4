#include "customdata/TMainSetup.h"

#include "common/AppTexts.h"
#include "common/DecorateForm.h"
#include "common/MainPageScreens.h"
#include "common/Permissions.h"
#include "common/detail/SessionAccess.h"
#include "customdata/TMigrateDb.h"
#include "customdata/TSetupClasses.h"
#include "customdata/TSetupProperitiesForm.h"
#include "customdata/TSetupValueList.h"
#include "platform/web/Button.h"
#include "platform/web/Dialogs.h"
#include "platform/web/Frame.h"
#include "platform/web/FrameRegistry.h"
#include "platform/web/PageControl.h"
#include "platform/web/Session.h"
#include "platform/web/TabSheet.h"

namespace web = platform::web;
using web::Text;

namespace {

namespace txt {
const Text Caption{"الاعدادات الاساسية ", "Main Setup "};
const Text Title{"الاعدادات الاساسية ", "Main Setup"};
const Text Description{"تعريفات الفئات والحقول والقوائم والجداول وخرائط التدفق وبيانات المعاملات.",
                       "The definitions of classes, fields, lists, tables, workflows and "
                       "correspondence data."};
const Text Workflow{"اعدادات خريطة التدفق والفئات ", "Work flow and classes setup"};
const Text Treatments{"اعداد بيانات المعاملات ", "Treatments setup data"};
const Text NoRight{"ليس لديك الصلاحية لعمل هذه الوظيفة", "You do not have permission to do this task"};
} // namespace txt

const bool registered = [] {
    RegisterMainPageScreen("ShowMainSetup", ShowMainSetup, "Main_Setup");
    return true;
}();

} // namespace

const std::vector<TMainSetup::TabEntry>& TMainSetup::WorkflowTabs()
{
    static const std::vector<TabEntry> tabs = {
        {"Page_1", {"القوائم قائمة مخصصة ", "Value Lists"}, "TSetupValueList", "Setup_Value_List",
         "Setup_Value_List"},
        {"Page_2", {"حقول مختارة", "Custom Fields"}, "TSetupProperitiesForm",
         "Setup_Properities_form", "Setup_Properities_form"},
        {"Page_3", {"اعداد تصنيف", "Setup Classes"}, "TSetupClasses", "Setup_Classes",
         "Setup_Classes"},
        {"Page_4", {"الموضوعات", "Objects Data"}, "TMigrateDb", "Migrate_Form", "Migrate_Form"},
        {"Page_5", {"تحرير الحالة", "State  Edit"}, "TStateEdit", "State_Edit", "State_Edit"},
        {"Page_6", {"خريطة التدفق ", "Workflow "}, "TWorkFlowEdit", "Migrate_Form",
         "WorkFlow_Edit"},
    };
    return tabs;
}

const std::vector<TMainSetup::TabEntry>& TMainSetup::TreatmentTabs()
{
    static const std::vector<TabEntry> tabs = {
        {"Pgg1", {"نوع المعاملة", "Treatment type"}, "TTreattypeEdit", "Treat_type", "Treat_type"},
        {"pgg2", {"جهات المعاملة ", "Treatment  Entity"}, "TTreatEntityEdit", "Treat_Entity",
         "Treat_Entity"},
        {"pgg3", {"اولوية المعاملات ", "Treatment priority level"}, "TTreatpriorityleveledit",
         "Treat_priority_level", "Treat_priority_level"},
        {"pgg4", {"ملفات حفظ المعاملة ", "Treatment File OF Saved"}, "TTreatFileOFSavededit",
         "Treat_File_OF_Saved", "Treat_File_OF_Saved"},
        {"pgg5", {"نوع مصدر المعاملة", "Treatment Source Type"}, "TTreatSourcetypeEdit",
         "Treat_Source_type", "Treat_Source_type"},
        {"pgg6", {"اتجاه المعاملة", "Treatment Direction"}, "TTreatDirectionEdit",
         "Treat_Direction", "Treat_Direction"},
        {"pgg7", {"انواع العلاقات بين المعاملات", "Treatment Relationships"}, "TTreatRelationships",
         "Treat_Relationships", "Treat_Relationships"},
    };
    return tabs;
}

TMainSetup::TMainSetup(web::Session& session) : Form(session, kFormName)
{
    setCaption(txt::Caption);
    setWidth(1120);
    setHeight(720);
    FormCap = new kit::CaptionFrame(this, "FormCap", txt::Title, txt::Description);
    auto* bar = new kit::ButtonBar(this);
    btnExit = bar->addCancel("btnExit", kit::texts::Close);
    btnExit->onClick = [this] { close(); };
    pgc2 = new web::PageControl(this, "pgc2");
    pgc2->setAlign(web::Align::Client);
    Pg1 = new web::TabSheet(pgc2, "Pg1", txt::Workflow);
    Pg2 = new web::TabSheet(pgc2, "Pg2", txt::Treatments);
    pg = new web::PageControl(Pg1, "pg");
    pg->setAlign(web::Align::Client);
    for (const TabEntry& e : WorkflowTabs())
        new web::TabSheet(pg, e.name, e.caption);
    x11PageControl1 = new web::PageControl(Pg2, "x11PageControl1");
    x11PageControl1->setAlign(web::Align::Client);
    for (const TabEntry& e : TreatmentTabs())
        new web::TabSheet(x11PageControl1, e.name, e.caption);
    // What one tab defines the next one chooses from: a tab shown again reads its rows afresh.
    pg->onChange = [this] {
        web::TabSheet* tab = pg->activePage();
        if (!tab)
            return;
        for (web::Control* c : tab->children()) {
            if (auto* f = dynamic_cast<TSetupValueList*>(c))
                f->btnRefreshClick();
            else if (auto* f = dynamic_cast<TSetupProperitiesForm*>(c))
                f->btnRefreshClick();
            else if (auto* f = dynamic_cast<TSetupClasses*>(c))
                f->btnRefreshClick();
            else if (auto* f = dynamic_cast<TMigrateDb*>(c))
                f->loadLists();
        }
    };
    DecorateForm(this, bsSizeable, fsNormal, poScreenCenter, {});
    if (common::detail::loggedInUserId(session) == 0) {
        close();
        return;
    }
    FormCreate();
}

TMainSetup::~TMainSetup() = default;

void TMainSetup::fill(web::TabSheet* tab, const TabEntry& e)
{
    // A frame the program does not have, or a tab the user may not see, is left out.
    if (!web::frameClassRegistered(e.frameClass) || !GetScreenPermission(e.tabRight, "Open")) {
        tab->hide();
        return;
    }
    tab->setCaption(e.caption);
    tab->setHint(e.caption);
    // Without the frame's own right the tab stays, empty.
    if (!GetScreenPermission(e.frameRight, "Open"))
        return;
    web::Frame* f = web::createFrame(e.frameClass, tab, e.frameClass.substr(1));
    f->setAlign(web::Align::Client);
    if (web::Control* cap = f->find("FormCap"); cap && !cap->captionText().empty())
        tab->setCaption(cap->captionText());
}

void TMainSetup::FormCreate()
{
    const auto& work = WorkflowTabs();
    const auto& treat = TreatmentTabs();
    const auto tabOf = [](web::PageControl* pc, const std::string& name) {
        for (web::TabSheet* t : pc->pages())
            if (t->name() == name)
                return t;
        return static_cast<web::TabSheet*>(nullptr);
    };
    try {
        // Custom fields, value lists, classes, state names and workflows, the lookup tables,
        // and last the object tables.
        for (int i : {1, 0, 2, 4, 5})
            fill(tabOf(pg, work[i].name), work[i]);
        for (const TabEntry& e : treat)
            fill(tabOf(x11PageControl1, e.name), e);
        fill(tabOf(pg, work[3].name), work[3]);
    } catch (const std::exception& e) {
        web::showException(e); // the tabs after the failing one stay unfilled
    }
    const auto firstVisible = [](web::PageControl* pc, int preferred) {
        const auto pages = pc->pages();
        if (preferred < static_cast<int>(pages.size()) && pages[preferred]->visible())
            return preferred;
        for (std::size_t i = 0; i < pages.size(); ++i)
            if (pages[i]->visible())
                return static_cast<int>(i);
        return -1;
    };
    const int work0 = firstVisible(pg, 0);
    const int treat0 = firstVisible(x11PageControl1, 3);
    if (work0 >= 0)
        pg->setActivePageIndex(work0);
    else
        Pg1->hide();
    if (treat0 >= 0)
        x11PageControl1->setActivePageIndex(treat0);
    else
        Pg2->hide();
    // The correspondence data first, as the window always opened; the other group when the
    // correspondence data has nothing to show.
    pgc2->setActivePage(treat0 >= 0 ? Pg2 : Pg1);
}

void ShowMainSetup()
{
    web::Session& s = web::Session::current();
    if (auto* f = dynamic_cast<TMainSetup*>(s.findForm(TMainSetup::kFormName)); f && !f->closed()) {
        f->bringToFront();
        return;
    }
    if (!GetScreenPermission("Main_Setup", "Open"))
        RaiseErrorMsg(ChooseText(txt::NoRight.ar, txt::NoRight.en));
    auto* f = s.create<TMainSetup>();
    if (!f->closed())
        f->show();
}
