#include "common/GridPicker.h"

#include "library/Tx60ADODataSet.h"
#include "platform/web/Button.h"
#include "platform/web/DatasetRowSource.h"
#include "platform/web/Grid.h"

namespace web = platform::web;

TGridPicker::TGridPicker(web::Session& session, const Names& names, const web::Text& title,
                         const web::Text& cancelCaption)
    : Form(session, names.form)
{
    setCaption(title);
    setWidth(480);
    setHeight(420);
    Data = std::make_unique<Tx60ADODataSet>(nullptr, this, names.data);
    if (names.captionFrame)
        FormCap = new kit::CaptionFrame(this, "FormCap", title);
    const kit::OkCancel bar =
        kit::AddOkCancel(this, "btnOk", "btnCancel", kit::texts::Ok, cancelCaption);
    btnOk = bar.ok;
    btnOk->onClick = [this] { Accept(); };
    btnCancel = bar.cancel;
    List = new web::Grid(this, names.grid);
    List->setAlign(web::Align::Client);
    List->setReadOnly(true);
    List->setEmptyText(kit::texts::NoRecords);
    List->setSource(std::make_unique<web::DatasetRowSource>(Data.get()));
    List->onDblClickRow = [this](int row) {
        List->setRowIndex(row);
        Accept();
    };
}

TGridPicker::~TGridPicker() = default;
