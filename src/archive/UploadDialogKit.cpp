#include "archive/UploadDialogKit.h"

#include "archive/DocUploadSteps.h"
#include "common/ScreenKit.h"
#include "platform/web/Button.h"
#include "platform/web/FileUpload.h"
#include "platform/web/Label.h"
#include "platform/web/Panel.h"
#include "platform/web/ProgressBar.h"
#include "session/SessionContext.h"

#include <filesystem>
#include <unistd.h>

namespace web = platform::web;
using web::Text;

namespace archive::uploads {

namespace {
namespace txt {
const Text Upload{"تحميل", "Upload"};
const Text Path{"المسار:", "Path:"};
const Text Progress{"التقدم", "Progress"};
} // namespace txt
} // namespace

const Text FileNameCaption{"اسم الملف:", "Filename:"};

void DropFurtherFiles(const std::vector<web::UploadedFile>& files)
{
    for (std::size_t i = 1; i < files.size(); ++i) {
        std::error_code ec;
        std::filesystem::remove(files[i].path, ec);
    }
}

UploadDialog::UploadDialog(web::Session& session, const char* name, const Text& caption,
                           const Text& description, int height)
    : Form(session, name)
{
    setCaption(caption);
    setWidth(560);
    setHeight(height);
    setAutoSize(true);
    new kit::CaptionFrame(this, "pnlCaption", caption, description);
    const kit::OkCancel bar = kit::AddOkCancel(this);
    btnOk = bar.ok;
    btnCancel = bar.cancel;
    body_ = kit::AddContent(this, "pnlBody", 10);
    UniFileUpload1 = new web::FileUpload(body_, "UniFileUpload1");
    UniFileUpload1->setWidth(kit::kWholeLine);
    UniFileUpload1->setTitle(txt::Upload);
    UniFileUpload1->setMaxSize(kMaxUploadBytes);
    Fields = new kit::FieldRows(body_, "pnlFields");
    Fields->setWidth(kit::kWholeLine);
    onClose = [this](web::Control&) { discard(); };
}

UploadDialog::~UploadDialog()
{
    discard();
}

void UploadDialog::addPathRow()
{
    web::Panel* pathRow = Fields->addRow(txt::Path, "lblxDocPath");
    xDocPath = new web::Label(pathRow, "xDocPath");
    xDocPath->setAlign(web::Align::Client);
}

void UploadDialog::addProgressBar()
{
    Bar = new web::ProgressBar(body_, "Bar");
    Bar->setWidth(kit::kWholeLine);
    Bar->setCaption(txt::Progress);
}

void UploadDialog::discard()
{
    if (!prepared_.pending())
        return;
    if (SessionContext* m = CurrentSessionOrNull()) {
        TModuleStoreContext mc(*m);
        mc.docs().DiscardFile(prepared_);
    } else {
        ::unlink(prepared_.tmpPath().c_str());
        prepared_ = TPreparedFile{};
    }
}

} // namespace archive::uploads
