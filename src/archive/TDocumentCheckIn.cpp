#include "archive/TDocumentCheckIn.h"

#include "archive/DocUploadSteps.h"
#include "archive/UploadDialogKit.h"
#include "common/AppTexts.h"
#include "common/DecorateForm.h"
#include "common/Permissions.h"
#include "common/ScreenKit.h"
#include "common/detail/SessionAccess.h"
#include "common/detail/SessionDialog.h"
#include "library/Tx11AdoConnection.h"
#include "platform/db/QueryResult.h"
#include "platform/web/Button.h"
#include "platform/web/Dialogs.h"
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
const Text Caption{"ادخال مستند", "Check in document"};
const Text Description{"ارفع النسخة الجديدة من المستند واكتب ملاحظة، ثم اضغط موافق لحفظها.",
                       "Upload the new version of the document, write a remark and press Ok "
                       "to store it."};
const Text Remarks{"ملاحظات", "Remarks"};
const Text NoRight{"ليس لديك الصلاحية لعمل هذه الوظيفة", "You do not have permission to do this task"};
} // namespace txt

} // namespace

TDocumentCheckIn::TDocumentCheckIn(web::Session& session)
    : UploadDialog(session, kFormName, txt::Caption, txt::Description, 480)
{
    btnOk->onClick = [this] { btnOkClick(); };
    UniFileUpload1->onUpload = [this](const std::vector<web::UploadedFile>& f) {
        UniFileUpload1Completed(f);
    };
    web::Panel* nameRow = Fields->addRow(archive::uploads::FileNameCaption, "lblxDocName");
    xDocName = new web::Label(nameRow, "xDocName");
    xDocName->setAlign(web::Align::Client);
    addPathRow();
    xRemarks = Fields->addEdit("xRemarks", txt::Remarks, web::EditMode::Memo, 250);
    addProgressBar();

    DecorateForm(this, bsSizeable, fsNormal, poScreenCenter, {});
    if (common::detail::loggedInUserId(session) == 0)
        close();
}

void TDocumentCheckIn::Reset()
{
    discard();
    docName_.clear();
    xDocName->setCaption(Text(""));
    xDocPath->setCaption(Text(""));
    xRemarks->setText("");
    Bar->setPosition(0);
    btnOk->setEnabled(true);
}

void TDocumentCheckIn::UniFileUpload1Completed(const std::vector<web::UploadedFile>& files)
{
    discard();
    docName_.clear();
    xDocName->setCaption(Text(""));
    xDocPath->setCaption(Text(""));
    if (files.empty())
        return;
    archive::uploads::DropFurtherFiles(files);
    SessionContext& m = CurrentSession();
    // The version goes into the folder the document is in now.
    platform::db::Variant folder =
        m.Conn.scalar("Select Folder_id From Doc_Store Where Doc_id=?", {DocId});
    const int folderId = folder.isNullOrEmpty() ? FolderId : folder.toInt();
    TModuleStoreContext mc(m);
    TDocStore store = mc.docs();
    archive::uploads::Arrival a = archive::uploads::Receive(
        store, files.front(), folderId, m.LoginUserInfo.User_id, session().arabic());
    if (!a.refusal.empty())
        RaiseErrorMsg(a.refusal, this);
    prepared_ = a.prepared;
    docName_ = a.proposed;
    xDocName->setCaption(Text(docName_));
    xDocPath->setCaption(Text(archive::uploads::kUploadFolder));
}

void TDocumentCheckIn::btnOkClick()
{
    if (!prepared_.pending() || docName_.empty())
        RaiseErrorMsg(ChooseText(archive::uploads::NoUploadedFiles.ar,
                                 archive::uploads::NoUploadedFiles.en),
                      this);
    Bar->setFocus();
    btnOk->setEnabled(false);
    Bar->setPosition(0);
    bool stored = false;
    std::string error;
    try {
        SessionContext& m = CurrentSession();
        TModuleStoreContext mc(m);
        TDocStore store = mc.docs();
        stored = store.CommitCheckIn(prepared_, DocId, TreatmentId, m.LoginUserInfo.User_id,
                                     xRemarks->text());
        if (!stored)
            error = store.lastError();
    } catch (const std::exception& e) {
        // The form stays usable: Ok again, the coded upload gone, the error shown.
        discard();
        btnOk->setEnabled(true);
        web::showException(e);
        return;
    }
    discard();
    Bar->setPosition(100);
    btnOk->setEnabled(true);
    if (!stored)
        ShowMainErrorMsg(error);
    // A refusal too makes the caller refresh the list.
    close(web::mrOk);
}

void ShowDocCheckIn(archive::ResultCallback callBack, int docId, int folderId,
                    TCurrencyId treatmentId, const std::string&)
{
    web::Session& s = web::Session::current();
    if (auto* open = dynamic_cast<TDocumentCheckIn*>(s.findForm(TDocumentCheckIn::kFormName));
        open && open->showing()) {
        open->bringToFront();
        return;
    }
    if (!GetScreenPermission("Doc_Check_IN", "Open"))
        RaiseErrorMsg(ChooseText(txt::NoRight.ar, txt::NoRight.en));
    TDocumentCheckIn* f = common::detail::sessionDialog<TDocumentCheckIn>(s);
    if (f->closed())
        return;
    f->Reset();
    f->DocId = docId;
    f->FolderId = folderId;
    f->TreatmentId = treatmentId;
    f->showModal([cb = std::move(callBack)](int result) {
        if (cb)
            cb(result);
    });
}

namespace {
const bool registered = [] {
    archive::Dialogs().ShowDocCheckIn = ShowDocCheckIn;
    return true;
}();
} // namespace
