#include "common/TUniFormSelectUser.h"

#include "common/AppTexts.h"
#include "common/DecorateForm.h"
#include "common/SessionData.h"
#include "common/detail/SessionAccess.h"
#include "common/detail/SessionDialog.h"
#include "library/Tx60ADODataSet.h"
#include "platform/web/Button.h"
#include "platform/web/DatasetRowSource.h"
#include "platform/web/Grid.h"
#include "platform/web/Panel.h"
#include "platform/web/Session.h"

namespace web = platform::web;
namespace detail = common::detail;

TUniFormSelectUser::TUniFormSelectUser(web::Session& session)
    : Form(session, kFormName), Msg1("Msg1", kFormName), Fx("Fx", kFormName)
{
    Msg1.LoadItems({{1, "Select * From secUsers", "Select * From secUsers"}});
    Fx.LoadItems(
        {{1, "لاتوجد بيانات مسجلة.", "No records."}, {2, "بحث", "Find"}, {3, "الاسم", "Name"}});
    setCaption(web::Text("اختيار مستخدم", "Select user"));
    setWidth(480);
    setHeight(420);
    setKeyPreview(true);
    db_ = std::make_unique<Tx60ADODataSet>(nullptr, this, "db_");

    auto* pnlButtons = new web::Panel(this, "pnlButtons");
    pnlButtons->setAlign(web::Align::Bottom);
    pnlButtons->setHeight(44);
    btnOk = new web::Button(pnlButtons, "btnOk", web::Text("موافق", "Ok"));
    btnOk->setHint(web::Text("F12/ُEnter  موافق"));
    btnOk->setBounds(8, 8, 100, 28);
    btnOk->onClick = [this] { btnOkClick(); };
    btnCancel = new web::Button(pnlButtons, "btnCancel", web::Text("إهمال", "Cancel"));
    btnCancel->setHint(web::Text("Pause/Esc  إهمال"));
    btnCancel->setBounds(116, 8, 100, 28);
    btnCancel->setModalResult(web::mrCancel);
    G = new web::Grid(this, "G");
    G->setAlign(web::Align::Client);
    G->setReadOnly(true);
    G->setSource(std::make_unique<web::DatasetRowSource>(db_.get()));
    std::vector<web::GridColumn> cols(2);
    cols[0].field = "User_id";
    cols[0].title = web::Text("رقم المستخدم", "User Id");
    cols[0].width = 148;
    cols[1].field = "User_name";
    cols[1].title = web::Text("اسم المستخدم", "User Name");
    cols[1].width = 304;
    G->setColumns(std::move(cols));
    G->onDblClickRow = [this](int row) {
        G->setRowIndex(row);
        btnOkClick();
    };
    onKeyDown = [this](web::Key& k) {
        if (k.shift || k.ctrl || k.alt)
            return;
        if (k.key == "Enter") {
            k.handled = true;
            btnOkClick();
        } else if (k.key == "Escape") {
            k.handled = true;
            setModalResult(web::mrCancel);
        }
    };

    DecorateForm(this, bsSizeable, fsNormal, poScreenCenter, {&Msg1, &Fx});
    if (detail::loggedInUserId(session) == 0) {
        close();
        return;
    }
    FormCreate();
}

TUniFormSelectUser::~TUniFormSelectUser() = default;

void TUniFormSelectUser::FormCreate()
{
    try {
        OpenQueryWhere(this, *db_, "TUniFormSelectUser", Msg1.GetStrE(1), "", true);
        G->refresh();
        if (!db_->active() || db_->isEmpty()) {
            ShowErrorMsg(nullptr, ChooseText(Fx.GetStrA(1), Fx.GetStrE(1)));
            close();
            return;
        }
        G->setRowIndex(0);
    } catch (const std::exception& e) {
        ShowErrorMsg(this, name() + ": " + e.what());
    }
}

void TUniFormSelectUser::btnOkClick()
{
    SelectedUserId = 0;
    SelectedUserName.clear();
    if (db_->active() && !db_->isEmpty()) {
        // Read whole: ids above the 16-bit range come back as they are.
        SelectedUserId = FieldAsInt(db_->findField("User_id"));
        FieldAsTrimText(db_->findField("User_name"), SelectedUserName);
    }
    setModalResult(web::mrOk);
}

namespace {

void ShowUserList(TUniFormSelectUserCallback callBack)
{
    web::Session& s = web::Session::current();
    TUniFormSelectUser* f = detail::sessionDialog<TUniFormSelectUser>(s);
    f->showModal([f, cb = std::move(callBack)](int result) {
        if (cb)
            cb(*f, result);
    });
}

} // namespace

void ShowUniFormSelectUser(TUniFormSelectUserCallback callBack, int&, std::string&)
{
    ShowUserList(std::move(callBack));
}

void ShowUniFormSelectUserForReport(TUniFormSelectUserCallback callBack, int&,
                                    std::string& userName)
{
    userName.clear();
    ShowUserList(std::move(callBack));
}
