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
    : TGridPicker(session, {kFormName, "G", "db_", false},
                  web::Text("اختيار مستخدم", "Select user"), web::Text("إهمال", "Cancel")),
      db_(Data.get()), Msg1("Msg1", kFormName), Fx("Fx", kFormName), G(List)
{
    Msg1.LoadItems({{1, "Select * From secUsers", "Select * From secUsers"}});
    Fx.LoadItems(
        {{1, "لاتوجد بيانات مسجلة.", "No records."}, {2, "بحث", "Find"}, {3, "الاسم", "Name"}});
    setKeyPreview(true);
    btnOk->setHint(web::Text("F12/Enter موافق", "F12/Enter Ok"));
    btnCancel->setHint(web::Text("Pause/Esc إهمال", "Pause/Esc Cancel"));
    std::vector<web::GridColumn> cols(2);
    cols[0].field = "User_id";
    cols[0].title = web::Text("رقم المستخدم", "User Id");
    cols[0].width = 148;
    cols[1].field = "User_name";
    cols[1].title = web::Text("اسم المستخدم", "User Name");
    cols[1].width = 304;
    G->setColumns(std::move(cols));
    onKeyDown = [this](web::Key& k) {
        if (k.shift || k.ctrl || k.alt) {
            // Only the plain keys answer: not the default or cancel button either.
            k.handled = k.key == "Enter" || k.key == "Escape";
            return;
        }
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
        platform::web::showException(e); // the list stays empty; the details are logged
    }
}

void TUniFormSelectUser::Accept()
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
    detail::showSessionDialog<TUniFormSelectUser>(std::move(callBack));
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
