#include "common/TClassSearch.h"

#include "common/DecorateForm.h"
#include "common/SessionData.h"
#include "common/detail/SessionAccess.h"
#include "common/detail/SessionDialog.h"
#include "library/Tx60ADODataSet.h"
#include "platform/web/Grid.h"
#include "session/SessionContext.h"

namespace web = platform::web;
namespace detail = common::detail;

namespace {
namespace txt {
const web::Text Caption{"قائمة الفئات", "Class list"};
const web::Text Title{"البحث في قائمة الفئات", "Search Class list"};
const web::Text Id("#");
const web::Text Name{"الاسم", "Name"};
} // namespace txt
} // namespace

TClassSearch::TClassSearch(web::Session& session)
    : TGridPicker(session, {kFormName, "GValueList", "db", true}, txt::Caption),
      db(Data.get()), GValueList(List)
{
    FormCap->setText(txt::Title);
    std::vector<web::GridColumn> cols(2);
    cols[0].field = "Class_id";
    cols[0].title = txt::Id;
    cols[0].width = 80;
    cols[1].field = "Class_name";
    cols[1].title = txt::Name;
    cols[1].width = 360;
    GValueList->setColumns(std::move(cols));
    DecorateForm(this, bsSizeable, fsNormal, poScreenCenter, {});
    if (detail::loggedInUserId(session) == 0) {
        close();
        return;
    }
    FormCreate();
}

TClassSearch::~TClassSearch() = default;

void TClassSearch::FormCreate() { FxBeforeOpen(); }

void TClassSearch::FxBeforeOpen()
{
    std::string sql;
    CurrentSession().GetProvSQL("Doc_Classes", sql);
    // A failed open shows the error box and leaves the list empty; Ok then answers no class.
    OpenQueryWhere(this, *db, "TClassSearch", sql, "", true);
    GValueList->refresh();
    if (db->active() && !db->isEmpty())
        GValueList->setRowIndex(0);
}

void TClassSearch::Accept()
{
    ClassId = 0;
    ClassName.clear();
    if (db->active() && !db->isEmpty()) {
        ClassId = FieldAsInt(db->findField("Class_id"));
        FieldAsTrimText(db->findField("Class_name"), ClassName);
    }
    setModalResult(web::mrOk);
}

void ShowClassSearch(TClassSearchCallback callBack)
{
    detail::showSessionDialog<TClassSearch>(std::move(callBack));
}
