#include "archive/TDocCopy.h"

#include "common/AppTexts.h"
#include "common/DecorateForm.h"
#include "common/Permissions.h"
#include "common/ScreenKit.h"
#include "common/TFormUrlView.h"
#include "common/detail/SessionAccess.h"
#include "common/detail/SessionDialog.h"
#include "domain/documents/DocStoreServices.h"
#include "platform/web/Button.h"
#include "platform/web/Label.h"
#include "platform/web/Panel.h"
#include "platform/web/Session.h"
#include "platform/web/UrlFrame.h"
#include "session/SessionContext.h"

namespace web = platform::web;
using web::Text;

namespace {

namespace txt {
const Text Caption{"اخراج مستند من الأرشيف", "Check-out document"};
const Text Description{"سيتم إخراج المستندات التالية من الأرشيف باسمك وفتحها للعرض.",
                       "The following documents are checked out to you and opened."};
const Text FileName{"اسم المستند:", "Filename:"};
const Text NoRight{"ليس لديك الصلاحية لعمل هذه الوظيفة", "You do not have permission to do this task"};
} // namespace txt

// Cuts the next item off s at delim.
std::string cut(std::string& s, char delim)
{
    const auto p = s.find(delim);
    std::string item = s.substr(0, p);
    s = p == std::string::npos ? std::string() : s.substr(p + 1);
    return item;
}

} // namespace

TDocCopy::TDocCopy(web::Session& session) : Form(session, kFormName)
{
    setCaption(txt::Caption);
    setWidth(480);
    setHeight(220);
    setAutoSize(true);
    new kit::CaptionFrame(this, "pnlCaption", txt::Caption, txt::Description);
    const kit::OkCancel bar = kit::AddOkCancel(this);
    btnOk = bar.ok;
    btnOk->onClick = [this] { btnOkClick(); };
    btnCancel = bar.cancel;
    auto* body = kit::AddContent(this, "pnlBody", 8);
    auto* rows = new kit::FieldRows(body, "pnlFields");
    rows->setWidth(kit::kWholeLine);
    web::Panel* row = rows->addRow(txt::FileName, "lblxFilename");
    xFilename = new web::Label(row, "xFilename");
    xFilename->setAlign(web::Align::Client);
    xFilename->setWordWrap(true);

    DecorateForm(this, bsSizeable, fsNormal, poScreenCenter, {});
    if (common::detail::loggedInUserId(session) == 0)
        close();
}

bool TDocCopy::CopyOutList()
{
    web::Session& s = session();
    SessionContext& m = CurrentSession();
    std::string list = DocList;
    try {
        for (;;) {
            std::string entry = cut(list, '|');
            const std::string id = cut(entry, ':');
            if (id.empty())
                break;
            const std::string name = cut(entry, ':');
            std::string url;
            const auto path = s.cachePath(name, url);
            TModuleStoreContext mc(m);
            TDocStore store = mc.docs();
            if (!store.CopyOutVersion(std::stoi(id), m.LoginUserInfo.User_id, path.string(),
                                      !Preview, "cache")) {
                ShowMainErrorMsg(store.lastError());
                continue;
            }
            LastUrl = url;
            auto* view = s.create<TFormUrlView>();
            if (view->closed())
                continue;
            view->setCaption(Text(name));
            view->URLFrame->setUrl(url);
            view->show();
        }
    } catch (const std::exception& e) {
        web::showException(e);
        return false;
    }
    return true;
}

void TDocCopy::btnOkClick()
{
    if (CopyOutList())
        close(web::mrOk);
}

namespace {

TDocCopy* copyForm(bool preview)
{
    web::Session& s = web::Session::current();
    TDocCopy* f = common::detail::sessionDialog<TDocCopy>(s);
    if (f->closed())
        return nullptr;
    f->Preview = preview;
    f->LastUrl.clear();
    return f;
}

bool openCopyForm()
{
    web::Session& s = web::Session::current();
    if (auto* open = dynamic_cast<TDocCopy*>(s.findForm(TDocCopy::kFormName));
        open && open->showing()) {
        open->bringToFront();
        return false;
    }
    return true;
}

web::DialogCallback answer(archive::ResultCallback cb)
{
    return [cb = std::move(cb)](int result) {
        if (cb)
            cb(result);
    };
}

} // namespace

void ShowDocCopy(archive::ResultCallback callBack, int folderId, int docId,
                 const std::string& docName, const std::string&)
{
    if (!openCopyForm())
        return;
    if (!GetScreenPermission("Doc_Copy", "Open"))
        RaiseErrorMsg(ChooseText(txt::NoRight.ar, txt::NoRight.en));
    TDocCopy* f = copyForm(false);
    if (!f)
        return;
    f->DocList = std::to_string(docId) + ":" + docName;
    f->FolderId = folderId;
    f->xFilename->setCaption(Text(docName));
    f->showModal(answer(std::move(callBack)));
}

void ShowDocCopyList(archive::ResultCallback callBack, int folderId, const std::string&,
                     const std::string& docList, const std::string&,
                     const std::string& namesForView)
{
    if (!openCopyForm())
        return;
    TDocCopy* f = copyForm(false);
    if (!f)
        return;
    f->DocList = docList;
    f->FolderId = folderId;
    f->xFilename->setCaption(Text(namesForView));
    f->showModal(answer(std::move(callBack)));
}

void ShowDocPreview(int folderId, int docId, const std::string& docName)
{
    if (!GetScreenPermission("Doc_Preview", "Open"))
        RaiseErrorMsg(ChooseText(txt::NoRight.ar, txt::NoRight.en));
    TDocCopy* f = copyForm(true);
    if (!f)
        return;
    f->DocList = std::to_string(docId) + ":" + docName;
    f->FolderId = folderId;
    f->xFilename->setCaption(Text(docName));
    f->CopyOutList(); // the preview runs the form's work without showing it
}

namespace {
const bool registered = [] {
    archive::Dialogs().ShowDocCopy = ShowDocCopy;
    archive::Dialogs().ShowDocCopyList = ShowDocCopyList;
    archive::Dialogs().ShowDocPreview = ShowDocPreview;
    return true;
}();
} // namespace
