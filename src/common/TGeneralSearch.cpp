#include "common/TGeneralSearch.h"

#include "common/AppTexts.h"
#include "common/DecorateForm.h"
#include "common/SessionConnection.h"
#include "common/detail/SessionAccess.h"
#include "common/detail/SessionDialog.h"
#include "library/Tx60ADODataSet.h"
#include "platform/web/Grid.h"
#include "platform/web/Session.h"
#include "session/SessionContext.h"

#include <cmath>

namespace web = platform::web;
namespace detail = common::detail;

namespace {
constexpr int kGridWidth = 460;
}

TGeneralSearch::TGeneralSearch(web::Session& session)
    : TGridPicker(session, {kFormName, "GValueList", "dbgen"},
                  web::Text("شاشة البحث", "General search")),
      dbgen(Data.get()), GValueList(List)
{
    GValueList->setWidth(kGridWidth);
    DecorateForm(this, bsSizeable, fsNormal, poScreenCenter);
    if (detail::loggedInUserId(session) == 0)
        close();
}

// The grid's row source only refers to dbgen; neither touches the other while they go.
TGeneralSearch::~TGeneralSearch() = default;

void TGeneralSearch::OpenSearch()
{
    try {
        SessionContext& m = CurrentSession();
        if (m.Conn.isOpen()) {
            dbgen->close();
            dbgen->setConnection(&m.Conn);
            dbgen->setCommandText(SearchSQL);
            dbgen->setParams(SearchParams);
            dbgen->setReadOnly(true);
            try {
                dbgen->open();
            } catch (const std::exception& e) {
                // The dialog still opens, empty; the statement is for the log, not the user.
                web::showException(e);
            }
        }
        std::vector<web::GridColumn> cols;
        for (int i = 0; dbgen->active() && i < dbgen->fieldCount(); ++i) {
            web::GridColumn c;
            c.field = dbgen->field(i).name();
            c.title = web::Text(c.field);
            c.fontColor = "";
            c.color = "#ffffff";
            cols.push_back(std::move(c));
        }
        if (cols.size() > 0)
            cols[0].title = web::Text(KeyTitle);
        if (cols.size() > 1)
            cols[1].title = web::Text(NameTitle);
        if (!cols.empty()) {
            const int w =
                static_cast<int>(std::lround(double(GValueList->width()) / double(cols.size())));
            for (auto& c : cols)
                c.width = w;
        }
        GValueList->setColumns(std::move(cols));
        GValueList->refresh();
        if (dbgen->active() && !dbgen->isEmpty())
            GValueList->setRowIndex(0);
    } catch (const std::exception& e) {
        web::showException(e);
    }
}

void TGeneralSearch::Accept()
{
    SelectedKey = 0;
    SelectedName = "0";
    if (dbgen->active() && !dbgen->isEmpty()) {
        if (auto* key = dbgen->findField(KeyField); key && !key->isNull())
            try {
                SelectedKey = static_cast<int>(key->value().toDouble());
            } catch (const std::exception&) {
                SelectedKey = 0; // not a number: as good as none
            }
        if (auto* name = dbgen->findField(NameField); name && !name->isNull())
            SelectedName = name->asString();
    }
    setModalResult(web::mrOk);
}

void ShowGeneralSearch(TGeneralSearchCallback callBack, const std::string& sql,
                       const std::string& keyField, const std::string& nameField,
                       const std::string& keyTitle, const std::string& nameTitle)
{
    ShowGeneralSearch(std::move(callBack), platform::db::Query{sql, {}}, keyField, nameField,
                      keyTitle, nameTitle);
}

void ShowGeneralSearch(TGeneralSearchCallback callBack, const platform::db::Query& query,
                       const std::string& keyField, const std::string& nameField,
                       const std::string& keyTitle, const std::string& nameTitle)
{
    web::Session& s = web::Session::current();
    TGeneralSearch* f = detail::sessionDialog<TGeneralSearch>(s);
    f->SearchSQL = query.sql;
    f->SearchParams = query.params;
    f->KeyField = keyField;
    f->NameField = nameField;
    f->KeyTitle = keyTitle;
    f->NameTitle = nameTitle;
    f->OpenSearch();
    f->showModal([f, cb = std::move(callBack)](int result) {
        if (cb)
            cb(*f, result);
    });
}
