#include "customdata/TTableSearch.h"

#include "common/DecorateForm.h"
#include "common/SessionData.h"
#include "common/detail/SessionAccess.h"
#include "library/LibUtils.h"
#include "library/Tx60ADODataSet.h"
#include "platform/db/Field.h"
#include "platform/web/Grid.h"
#include "platform/web/Session.h"
#include "session/SessionContext.h"

#include <filesystem>
#include <fstream>

namespace web = platform::web;

namespace {
namespace txt {
const web::Text Caption{"بحث", "Search"};
const web::Text Title{"اختيار جدول", "Select table"};
const web::Text Name{"الاسم", "Name"};
const web::Text Cancel{"إهمال", "Cancel"};
} // namespace txt
} // namespace

TTableSearch::TTableSearch(web::Session& session)
    : TGridPicker(session, {kFormName, "GValueList", "DB", true}, txt::Caption, txt::Cancel)
{
    FormCap->setText(txt::Title);
    std::vector<web::GridColumn> cols(2);
    cols[0].field = "Table_id";
    cols[0].title = web::Text("#");
    cols[0].width = 80;
    cols[1].field = "Table_Name";
    cols[1].title = txt::Name;
    cols[1].width = 360;
    List->setColumns(std::move(cols));
    DecorateForm(this, bsSizeable, fsNormal, poScreenCenter, {});
    if (common::detail::loggedInUserId(session) == 0) {
        close();
        return;
    }
    OpenQueryWhere(this, *Data, "GeneralSearch",
                   "Select Table_id, Table_Name, Class_ID, CustomSQL, ParentField, Lists, "
                   "TableSchemab From Table_List Order By Table_Name",
                   "", true);
    List->refresh();
    if (Data->active() && !Data->isEmpty())
        List->setRowIndex(0);
}

TTableSearch::~TTableSearch() = default;

void TTableSearch::Accept()
{
    if (!Data->active() || Data->isEmpty()) {
        setModalResult(web::mrCancel);
        return;
    }
    TableId = FieldAsInt(Data->findField("Table_id"));
    FieldAsTrimText(Data->findField("Table_Name"), TableName);
    ClassId = FieldAsInt(Data->findField("Class_ID"));
    FieldAsTrimText(Data->findField("CustomSQL"), CustomSQL);
    FieldAsTrimText(Data->findField("ParentField"), ParentField);
    FieldAsTrimText(Data->findField("Lists"), Lists);
    SchemaFile.clear();
    const platform::db::Field* schema = Data->findField("TableSchemab");
    if (schema && !schema->isNull()) {
        const platform::db::Blob bytes = schema->value().toBlob();
        if (!bytes.empty()) {
            SessionContext& m = CurrentSession();
            const std::filesystem::path dir =
                (m.DataFolder.empty() ? m.StartFolder : m.DataFolder) + "Temp/";
            std::filesystem::create_directories(dir);
            const std::filesystem::path file = dir / (NewGuidDigits() + ".Xml");
            std::ofstream out(file, std::ios::binary);
            out.write(reinterpret_cast<const char*>(bytes.data()),
                      static_cast<std::streamsize>(bytes.size()));
            out.close();
            if (!out)
                throw std::runtime_error("cannot write " + file.string());
            SchemaFile = file.string();
        }
    }
    setModalResult(web::mrOk);
}

void ShowTableSearch(TTableSearchCallback callBack)
{
    auto* f = web::Session::current().create<TTableSearch>();
    if (f->closed())
        return;
    f->showModal([f, cb = std::move(callBack)](int result) {
        if (cb)
            cb(*f, result);
    });
}
