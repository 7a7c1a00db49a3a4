#include "archive/TDocAddOne.h"

#include "archive/DocUploadSteps.h"
#include "archive/UploadDialogKit.h"
#include "common/AppTexts.h"
#include "common/DecorateForm.h"
#include "common/Permissions.h"
#include "common/ScreenKit.h"
#include "common/detail/SessionAccess.h"
#include "common/detail/SessionDialog.h"
#include "library/LibUtils.h"
#include "platform/web/Button.h"
#include "platform/web/Edit.h"
#include "platform/web/FileUpload.h"
#include "platform/web/Label.h"
#include "platform/web/Panel.h"
#include "platform/web/ProgressBar.h"
#include "platform/web/Session.h"
#include "session/SessionContext.h"

namespace web = platform::web;
using web::Text;

namespace {

namespace txt {
const Text Caption{"إضافة مستند جديد", "Add new document"};
const Text Description{"اختر ملفاً من جهازك، ثم راجع اسم المستند واضغط موافق لحفظه في المجلد.",
                       "Choose a file from your computer, check the document's name and press "
                       "Ok to store it in the folder."};
const Text NoRight{"ليس لديك الصلاحية لعمل هذه الوظيفة", "You do not have permission to do this task"};
} // namespace txt

} // namespace

TDocAddOne::TDocAddOne(web::Session& session)
    : UploadDialog(session, kFormName, txt::Caption, txt::Description, 420)
{
    btnOk->onClick = [this] { btnOkClick(); };
    UniFileUpload1->onUpload = [this](const std::vector<web::UploadedFile>& f) {
        UniFileUpload1Completed(f);
    };
    xDocName = Fields->addEdit("xDocName", archive::uploads::FileNameCaption);
    addPathRow();
    addProgressBar();

    DecorateForm(this, bsSizeable, fsNormal, poScreenCenter, {});
    if (common::detail::loggedInUserId(session) == 0)
        close();
    else
        Bar->setPosition(0);
}

void TDocAddOne::Reset()
{
    discard();
    DocId = 0;
    xDocName->setText("");
    xDocPath->setCaption(Text(""));
    Bar->setPosition(0);
    btnOk->setEnabled(true);
}

void TDocAddOne::UniFileUpload1Completed(const std::vector<web::UploadedFile>& files)
{
    discard(); // a new upload replaces the one before
    xDocName->setText("");
    xDocPath->setCaption(Text(""));
    if (files.empty())
        return;
    SessionContext& m = CurrentSession();
    TModuleStoreContext mc(m);
    TDocStore store = mc.docs();
    archive::uploads::Arrival a = archive::uploads::Receive(
        store, files.front(), FolderId, m.LoginUserInfo.User_id, session().arabic());
    // Any further file of the same post is not ours to keep.
    archive::uploads::DropFurtherFiles(files);
    if (!a.refusal.empty())
        RaiseErrorMsg(a.refusal, this);
    prepared_ = a.prepared;
    ext_ = a.ext;
    xDocName->setText(a.proposed);
    xDocPath->setCaption(Text(archive::uploads::kUploadFolder));
}

void TDocAddOne::btnOkClick()
{
    if (!prepared_.pending() || IsBlank(xDocName->text()))
        RaiseErrorMsg(ChooseText(archive::uploads::NoUploadedFiles.ar,
                                 archive::uploads::NoUploadedFiles.en),
                      this);
    const std::string docName = archive::uploads::TypedDocName(xDocName->text(), ext_);
    Bar->setRange(0, 100);
    Bar->setPosition(0);
    SessionContext& m = CurrentSession();
    TModuleStoreContext mc(m);
    TDocStore store = mc.docs();
    DocId = store.CommitNewDoc(prepared_, docName, archive::uploads::kUploadFolder, TreatmentId,
                               m.LoginUserInfo.User_id);
    Bar->setPosition(100);
    if (DocId != 0) {
        close(web::mrOk);
        return;
    }
    ShowMainErrorMsg(store.lastError());
    close(web::mrCancel);
}

namespace {

void showAddOne(archive::ResultCallback callBack, int folderId, TCurrencyId treatmentId)
{
    web::Session& s = web::Session::current();
    TDocAddOne* f = common::detail::sessionDialog<TDocAddOne>(s);
    if (f->closed())
        return; // nobody logged in
    if (!f->showing())
        f->Reset();
    f->FolderId = folderId;
    f->TreatmentId = treatmentId;
    f->showModal([cb = std::move(callBack)](int result) {
        if (cb)
            cb(result);
    });
}

} // namespace

void ShowDocAddOne(archive::ResultCallback callBack, int folderId, const std::string&,
                   TCurrencyId treatmentId)
{
    web::Session& s = web::Session::current();
    if (auto* open = dynamic_cast<TDocAddOne*>(s.findForm(TDocAddOne::kFormName));
        open && open->showing()) {
        open->bringToFront();
        return;
    }
    if (!GetScreenPermission("Doc_Add_One", "Open"))
        RaiseErrorMsg(ChooseText(txt::NoRight.ar, txt::NoRight.en));
    showAddOne(std::move(callBack), folderId, treatmentId);
}

void ShowDocAddOneInFolder(archive::ResultCallback callBack, int folderId)
{
    showAddOne(std::move(callBack), folderId, 0);
}

namespace {
const bool registered = [] {
    archive::Dialogs().ShowDocAddOneInFolder = ShowDocAddOneInFolder;
    return true;
}();
} // namespace
