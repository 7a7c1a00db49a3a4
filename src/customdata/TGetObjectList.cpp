#include "customdata/TGetObjectList.h"

#include "common/AppTexts.h"
#include "common/DecorateForm.h"
#include "common/ScreenKit.h"
#include "common/detail/SessionAccess.h"
#include "customdata/SetupKit.h"
#include "customdata/TTableSearch.h"
#include "library/Tx11AdoConnection.h"
#include "platform/db/Catalog.h"
#include "platform/web/Button.h"
#include "platform/web/ComboBox.h"
#include "platform/web/Label.h"
#include "platform/web/Panel.h"
#include "platform/web/Session.h"

namespace web = platform::web;
using web::Text;

namespace {
namespace txt {
const Text Caption{"قوائم الموضوعات", "Object  Lists"};
const Text Description{"اختر جدول الموضوعات، ثم العمود الذي يعطي رقم البند والعمود الذي يعطي نصه.",
                       "Choose the object table, then the column that gives an item's number and "
                       "the column that gives its text."};
const Text ObjectName{"اسم الموضوع", "Object  Name"};
const Text ListKey{"مفتاح القائمة", "List Key"};
const Text ListText{"نص القائمة", "List text"};
const Text NoTable{"لم يتم اختيار جدول", "No table chosen"};
const Text ChooseTable{"اختيار جدول", "Choose a table"};
const Text NotCompleted{"البيانات غير مكتملة", "Data not completed"};
} // namespace txt
} // namespace

TGetObjectList::TGetObjectList(web::Session& session) : Form(session, kFormName)
{
    setCaption(txt::Caption);
    setWidth(520);
    setHeight(320);
    new kit::CaptionFrame(this, "FormCap", txt::Caption, txt::Description);
    const kit::OkCancel bar = kit::AddOkCancel(this);
    btnOk = bar.ok;
    btnCancel = bar.cancel;
    web::Panel* content = kit::AddContent(this, "pnlContent");
    auto* rows = new kit::FieldRows(content, "fldObject");
    web::Panel* tableRow = rows->addRow(txt::ObjectName, "lblxTableName");
    Button1 = new web::Button(tableRow, "Button1", Text("..."));
    Button1->setHint(txt::ChooseTable);
    Button1->setCaption(Text("...", "..."));
    Button1->setWidth(48);
    Button1->setAlign(web::Align::Right);
    xTableName = new web::Label(tableRow, "xTableName", txt::NoTable);
    xTableName->setAlign(web::Align::Client);
    LsListKey = rows->addCombo("LsListKey", txt::ListKey);
    LsListText = rows->addCombo("LsListText", txt::ListText);
    setAutoSize(true);

    Button1->onClick = [this] { Button1Click(); };
    btnOk->onClick = [this] { btnOkClick(); };
    DecorateForm(this, bsSizeable, fsNormal, poScreenCenter, {});
    if (common::detail::loggedInUserId(session) == 0)
        close();
}

TGetObjectList::~TGetObjectList() = default;

void TGetObjectList::Button1Click()
{
    ShowTableSearch([this](TTableSearch& f, int result) {
        if (result == web::mrOk && f.TableId > 0)
            SetTable(f.TableId, f.TableName);
    });
}

void TGetObjectList::SetTable(int tableId, const std::string& tableName)
{
    TableId = tableId;
    TableName = tableName;
    xTableName->setCaption(Text(tableName));
    std::vector<std::string> names;
    for (const auto& c : platform::db::Catalog(customdata::Db()).columns(tableName))
        names.push_back(c.name);
    LsListKey->setItems(names);
    LsListText->setItems(names);
}

void TGetObjectList::btnOkClick()
{
    ListKey = LsListKey->text();
    ListText = LsListText->text();
    if (TableId <= 0 || customdata::TrimText(ListKey).empty() ||
        customdata::TrimText(ListText).empty())
        RaiseLocalizedError(ChooseText(txt::NotCompleted.ar, txt::NotCompleted.en), this);
    setModalResult(web::mrOk);
}

void ShowGetObjectList(TGetObjectListCallback callBack)
{
    auto* f = web::Session::current().create<TGetObjectList>();
    if (f->closed())
        return;
    f->showModal([f, cb = std::move(callBack)](int result) {
        if (cb)
            cb(*f, result);
    });
}
