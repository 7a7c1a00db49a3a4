#include "customdata/TSetupList.h"

#include "common/AppTexts.h"
#include "common/DecorateForm.h"
#include "common/MainPageScreens.h"
#include "common/Permissions.h"
#include "common/detail/SessionAccess.h"
#include "library/Tx11AdoConnection.h"
#include "platform/db/Transaction.h"
#include "platform/web/Button.h"
#include "platform/web/Dialogs.h"
#include "platform/web/Edit.h"
#include "platform/web/GroupBox.h"
#include "platform/web/Session.h"
#include "session/SessionContext.h"

namespace web = platform::web;
namespace db = platform::db;
using namespace customdata;
using web::Text;

namespace {

namespace txt {
const Text Caption{"اعداد قوائم البرنامج ", "Setup programs lists"};
const Text Description{"بنود قوائم البرنامج الثابتة، باسم عربي واسم إنجليزي لكل بند.",
                       "The items of the program's fixed lists, each with an Arabic and an "
                       "English name."};
const Text Lists{"القوائم", "Lists"};
const Text Items{"بنود القائمة المختارة", "Items of the chosen list"};
const Text ArabicName{"الاسم العربي", "Arabic name"};
const Text EnglishName{"الاسم الانجليزي", "English Name"};
const Text ArabicItem{"الاسم العربي", "Arabic Name"};
const Text Add{"إضافة", "Add"};
const Text NameRequired{"مطلوب اسم القائمة", " Lis name  required"};
const Text NoRight{"ليس لديك الصلاحية لعمل هذه الوظيفة", "You do not have permission to do this task"};
const Text DeleteThis{"حذف هذا السجل ", "Delete this record"};
const Text CloseHint{"خروج [ESC]", "Exit [ESC]"};
const Text ChooseList{"من فضلك اختر قائمة أولاً.", "Please choose a list first."};
} // namespace txt

const bool registered = [] {
    RegisterMainPageScreen("ShowSetupListForm", ShowSetupListForm, TSetupList::kScreenKey);
    return true;
}();

void requireEdit()
{
    // Adding and editing an item both need both rights.
    if (!GetScreenPermission(TSetupList::kScreenKey, "Edit") ||
        !GetScreenPermission(TSetupList::kScreenKey, "Add"))
        Refuse(txt::NoRight);
}
} // namespace

void TSetupList::SeedLists()
{
    auto& c = Db();
    db::Transaction tx(c, db::TransactionMode::Immediate);
    if (c.scalar("Select Count(*) From List_Names").toInt() == 0) {
        const struct {
            int id;
            const char *ar, *en;
            int fixed;
        } names[] = {{1, "المسميات الوظيفية", "Job titles", -1},
                     {2, "المهام", "Task titles", -1},
                     {6, "أسماء الشهور", "Months", 0}};
        for (const auto& n : names)
            c.execute("Insert Into List_Names (List_Id, Name_a, Name_e, Is_system, Is_Fixed) "
                      "Values (?, ?, ?, 0, ?)",
                      {n.id, n.ar, n.en, n.fixed});
    }
    if (c.scalar("Select Count(*) From Lists").toInt() == 0) {
        const char* ar[] = {"يناير", "فبراير", "مارس",   "أبريل",  "مايو",   "يونيو",
                            "يوليو", "أغسطس",  "سبتمبر", "أكتوبر", "نوفمبر", "ديسمبر"};
        const char* en[] = {"January", "February", "March",     "April",   "May",      "June",
                            "July",    "August",   "September", "October", "November", "December"};
        for (int i = 0; i < 12; ++i)
            c.execute("Insert Into Lists (List_Id, Item_Id, Name_a, Name_e, Can_Del, Can_Edit) "
                      "Values (6, ?, ?, ?, -1, 0)",
                      {i + 1, ar[i], en[i]});
    }
    tx.commit();
}

TSetupList::TSetupList(web::Session& session) : Form(session, kFormName)
{
    setCaption(txt::Caption);
    setWidth(760);
    setHeight(680);
    FormCap = new kit::CaptionFrame(this, "FormCap", txt::Caption, txt::Description);
    auto* bar = new kit::ButtonBar(this);
    btnClose = bar->addCancel("btnClose", kit::texts::Close);
    btnClose->setHint(txt::CloseHint);
    btnClose->onClick = [this] { close(); };
    web::Panel* content = AddScrollContent(this, "pnlContent");

    web::GroupBox* lists = kit::AddGroup(content, "grpLists", txt::Lists);
    G = std::make_unique<RowsGrid>(
        lists, "G", std::vector<std::string>{"List_Id", "Name_a", "Name_e"},
        std::vector<web::GridColumn>{Column("List_Id", Text("#"), 60, web::ColumnKind::Text, false),
                                     Column("Name_a", txt::ArabicName, 260),
                                     Column("Name_e", txt::EnglishName, 260)});
    G->size(160);

    web::GroupBox* items = kit::AddGroup(content, "grpItems", txt::Items);
    G2 = std::make_unique<RowsGrid>(
        items, "G2", std::vector<std::string>{"Item_Id", "Name_a", "Name_e"},
        std::vector<web::GridColumn>{Column("Item_Id", Text("#"), 60),
                                     Column("Name_a", txt::ArabicItem, 240),
                                     Column("Name_e", txt::EnglishName, 240)});
    G2->size(200);
    auto* rows = new kit::FieldRows(items, "fldItem");
    xName_a = rows->addEdit("xName_a", txt::ArabicItem, web::EditMode::Text, 50);
    xName_e = rows->addEdit("xName_e", txt::EnglishName, web::EditMode::Text, 50);
    web::Panel* buttons = AddButtonLine(items, "pnlItemButtons");
    btnAdd = AddLineButton(buttons, "btnAdd", txt::Add);
    btnSave = AddLineButton(buttons, "btnSave", kit::texts::Save);
    btnCancel = AddLineButton(buttons, "btnCancel", kit::texts::Cancel);
    btnDel = AddLineButton(buttons, "btnDel", kit::texts::Delete);

    G->grid->onSelect = [this] { loadItems(0); };
    ShowStoredRowOn(*G2, btnCancel, new_, [this] { showItem(); });
    btnAdd->onClick = [this] {
        requireEdit();
        if (currentList() == 0)
            Refuse(txt::ChooseList);
        new_ = true;
        xName_a->setText("");
        xName_e->setText("");
        updateButtons();
    };
    btnSave->onClick = [this] { save(); };
    btnDel->onClick = [this] { remove(); };

    DecorateForm(this, bsSizeable, fsNormal, poScreenCenter, {});
    if (common::detail::loggedInUserId(session) == 0) {
        close();
        return;
    }
    FormCreate();
}

void TSetupList::FormCreate()
{
    try {
        SeedLists();
        G->load(QueryTexts("Select List_Id, Name_a, Name_e From List_Names Where Is_system=0 "
                           "Order By List_Id"));
        loadItems(0);
    } catch (const std::exception& e) {
        web::showException(e); // the grids stay empty
        updateButtons();
    }
}

int TSetupList::currentList() const
{
    return ToInt(G->cell(G->current(), "List_Id"));
}

void TSetupList::loadItems(int keepItem)
{
    new_ = false;
    const int list = currentList();
    G2->loadAt(DetailRows(list, "Select Item_Id, Name_a, Name_e From Lists Where List_Id=? "
                                "Order By Item_Id"),
               "Item_Id", keepItem);
    showItem();
}

void TSetupList::showItem()
{
    const int r = G2->current();
    xName_a->setText(G2->cell(r, "Name_a"));
    xName_e->setText(G2->cell(r, "Name_e"));
    updateButtons();
}

void TSetupList::updateButtons()
{
    const bool hasList = currentList() != 0;
    const bool hasItem = G2->current() >= 0;
    btnAdd->setEnabled(hasList && !new_);
    btnDel->setEnabled(hasList && hasItem && !new_);
    btnSave->setEnabled(new_ || hasItem);
    btnCancel->setEnabled(new_);
}

void TSetupList::save()
{
    requireEdit();
    const int list = currentList();
    if (list == 0)
        Refuse(txt::ChooseList);
    std::string ar = TrimText(xName_a->text());
    std::string en = TrimText(xName_e->text());
    if (ar.empty() && en.empty())
        RaiseErrorMsg(InLanguage(txt::NameRequired), this);
    if (ar.empty())
        ar = en;
    if (en.empty())
        en = ar;
    int item = new_ ? 0 : ToInt(G2->cell(G2->current(), "Item_Id"));
    if (item == 0) {
        item = Db().InsertWithNextID(
                       "Lists", "Item_Id",
                       [&](const db::Variant& key) {
                           Db().execute("Insert Into Lists (List_Id, Item_Id, Name_a, Name_e, "
                                        "Can_Del, Can_Edit) Values (?, ?, ?, ?, 0, 0)",
                                        {list, key, ar, en});
                       },
                       "List_Id=?", {list})
                   .toInt();
    } else {
        Db().execute("Update Lists Set Name_a=?, Name_e=? Where List_Id=? And Item_Id=?",
                     {ar, en, list, item});
    }
    new_ = false;
    loadItems(item);
}

void TSetupList::remove()
{
    const int list = currentList();
    const int item = ToInt(G2->cell(G2->current(), "Item_Id"));
    if (list == 0 || item == 0)
        Refuse(txt::ChooseList);
    // The items of list 1 are never deleted here.
    if (list == 1 || !GetScreenPermission(kScreenKey, "Delete"))
        RaiseErrorMsg(InLanguage(txt::NoRight), this);
    web::confirm(InLanguage(txt::DeleteThis), [this, list, item](int answer) {
        if (answer != web::mrYes)
            return;
        if (!GetScreenPermission(kScreenKey, "Delete"))
            Refuse(txt::NoRight);
        Db().execute("Delete From Lists Where List_Id=? And Item_Id=?", {list, item});
        loadItems(0);
    });
}

void ShowSetupListForm()
{
    if (!GetScreenPermission(TSetupList::kScreenKey, "Open"))
        return;
    web::Session& s = web::Session::current();
    if (auto* f = dynamic_cast<TSetupList*>(s.findForm(TSetupList::kFormName)); f && !f->closed()) {
        f->bringToFront();
        return;
    }
    auto* f = s.create<TSetupList>();
    if (!f->closed())
        f->show();
}
