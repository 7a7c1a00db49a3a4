#include "archive/TAddManyDocs.h"

#include "archive/DocUploadSteps.h"
#include "common/AppTexts.h"
#include "common/DecorateForm.h"
#include "common/FileNames.h"
#include "common/Permissions.h"
#include "common/ScreenKit.h"
#include "common/detail/SessionAccess.h"
#include "common/detail/SessionDialog.h"
#include "platform/web/Button.h"
#include "platform/web/FileUpload.h"
#include "platform/web/Grid.h"
#include "platform/web/Panel.h"
#include "platform/web/Session.h"
#include "platform/web/VectorRowSource.h"
#include "session/SessionContext.h"

#include <filesystem>
#include <set>

namespace web = platform::web;
using web::Text;

namespace {

namespace txt {
const Text Caption{"إضافة مجموعة مستندات", "Add multiple documents"};
const Text Description{
    "اختر عدة ملفات من جهازك. تظهر في القائمة بعد رفعها؛ يحفظ موافق الملفات المعلمة في المجلد.",
    "Choose several files from your computer. They are listed once uploaded; Ok stores the "
    "ticked ones in the folder."};
const Text Upload{"تحميل الملفات", "Upload the files"};
const Text File{"الملف", "File"};
const Text Size{"الحجم", "Size"};
const Text Result{"النتيجة", "Result"};
const Text Ready{"جاهز للحفظ", "Ready to store"};
const Text NotChosen{"لم يتم اختياره", "Not chosen"};
const Text StoredAs{"تم الحفظ", "Stored"};
const Text Empty{"لم يتم رفع أي ملف بعد", "No file uploaded yet"};
const Text Close{"إغلاق", "Close"};
const Text NoRight{"ليس لديك الصلاحية لعمل هذه الوظيفة", "You do not have permission to do this task"};
} // namespace txt

} // namespace

TAddManyDocs::TAddManyDocs(web::Session& session) : Form(session, kFormName)
{
    setCaption(txt::Caption);
    setWidth(720);
    setHeight(520);
    new kit::CaptionFrame(this, "pnlCaption", txt::Caption, txt::Description);
    const kit::OkCancel bar = kit::AddOkCancel(this);
    btnOk = bar.ok;
    btnOk->onClick = [this] { btnOkClick(); };
    btnCancel = bar.cancel;
    auto* top = new web::Panel(this, "pnlUpload");
    top->setAlign(web::Align::Top);
    top->setChildLayout(web::ChildLayout::Flow, 8);
    UniFileUpload1 = new web::FileUpload(top, "UniFileUpload1");
    UniFileUpload1->setWidth(kit::kWholeLine);
    UniFileUpload1->setMultiple(true);
    UniFileUpload1->setTitle(txt::Upload);
    UniFileUpload1->setMaxSize(archive::uploads::kMaxUploadBytes);
    UniFileUpload1->onUpload = [this](const std::vector<web::UploadedFile>& f) { Uploaded(f); };
    List = new web::Grid(this, "List");
    List->setAlign(web::Align::Client);
    auto src = std::make_unique<web::VectorRowSource>(
        std::vector<std::string>{"No", "File", "Size", "Result"});
    rows_ = src.get();
    List->setSource(std::move(src));
    List->addColumn("File", txt::File, 240);
    List->addColumn("Size", txt::Size, 90);
    List->addColumn("Result", txt::Result, 320);
    List->setCheckColumn(true);
    List->setEmptyText(txt::Empty);
    onClose = [this](web::Control&) { discardAll(); };

    DecorateForm(this, bsSizeable, fsNormal, poScreenCenter, {});
    if (common::detail::loggedInUserId(session) == 0)
        close();
}

TAddManyDocs::~TAddManyDocs()
{
    discardAll();
}

void TAddManyDocs::Reset()
{
    discardAll();
    entries_.clear();
    Stored = false;
    btnOk->setCaption(kit::texts::Ok);
    btnCancel->setVisible(true);
    UniFileUpload1->setEnabled(true);
    fillList();
}

void TAddManyDocs::discardAll()
{
    bool any = false;
    for (auto& e : entries_)
        any = any || e.prepared.pending();
    if (!any)
        return;
    if (SessionContext* m = CurrentSessionOrNull()) {
        TModuleStoreContext mc(*m);
        TDocStore store = mc.docs();
        for (auto& e : entries_)
            store.DiscardFile(e.prepared);
    } else {
        for (auto& e : entries_)
            if (e.prepared.pending()) {
                ::unlink(e.prepared.tmpPath().c_str());
                e.prepared = TPreparedFile{};
            }
    }
}

void TAddManyDocs::fillList()
{
    const bool ar = session().arabic();
    rows_->clear();
    std::set<int> ticked;
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        const Entry& e = entries_[i];
        rows_->addRow({std::to_string(i), e.name, FileSizeText(static_cast<double>(e.size)),
                       e.result.empty() ? txt::Ready.pick(ar) : e.result});
        if (e.prepared.pending())
            ticked.insert(static_cast<int>(i));
    }
    List->refresh();
    List->setSelectedRows(ticked);
}

void TAddManyDocs::Uploaded(const std::vector<web::UploadedFile>& files)
{
    if (Stored)
        Reset();
    SessionContext& m = CurrentSession();
    TModuleStoreContext mc(m);
    TDocStore store = mc.docs();
    for (const auto& f : files) {
        archive::uploads::Arrival a = archive::uploads::Receive(
            store, f, FolderId, m.LoginUserInfo.User_id, session().arabic());
        Entry e;
        e.name = a.userName;
        e.docName = a.proposed;
        e.size = static_cast<std::int64_t>(f.size);
        e.prepared = a.prepared;
        e.result = a.refusal;
        entries_.push_back(std::move(e));
    }
    fillList();
}

void TAddManyDocs::btnOkClick()
{
    if (Stored) {
        close(web::mrOk);
        return;
    }
    const bool ar = session().arabic();
    // The ticked rows, by their entry number (the list may have been sorted).
    std::set<std::size_t> chosen;
    for (int row : List->selectedRows())
        chosen.insert(static_cast<std::size_t>(std::stoul(rows_->cellText(row, 0))));
    std::vector<TNewDocRequest> requests;
    std::vector<Entry*> sent;
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        Entry& e = entries_[i];
        if (!e.prepared.pending())
            continue;
        if (!chosen.count(i)) {
            e.result = txt::NotChosen.pick(ar);
            continue;
        }
        TNewDocRequest r;
        r.file = &e.prepared;
        r.docName = e.docName;
        r.docPath = archive::uploads::kUploadFolder;
        r.treatmentId = TreatmentId;
        requests.push_back(std::move(r));
        sent.push_back(&e);
    }
    if (requests.empty()) {
        fillList();
        RaiseErrorMsg(archive::uploads::AlreadyStored.pick(ar), this);
    }
    SessionContext& m = CurrentSession();
    TModuleStoreContext mc(m);
    TDocStore store = mc.docs();
    store.CommitNewDocs(requests, m.LoginUserInfo.User_id);
    discardAll(); // what was not chosen
    for (std::size_t i = 0; i < requests.size(); ++i) {
        sent[i]->docId = requests[i].docId;
        sent[i]->result = requests[i].docId ? txt::StoredAs.pick(ar) : requests[i].error;
    }
    Stored = true;
    fillList(); // the list is refreshed once, at the end
    List->clearSelection();
    UniFileUpload1->setEnabled(false);
    btnCancel->setVisible(false);
    btnOk->setCaption(txt::Close);
}

void ShowAddManyDocs(archive::ResultCallback callBack, int folderId, TCurrencyId treatmentId)
{
    web::Session& s = web::Session::current();
    if (auto* open = dynamic_cast<TAddManyDocs*>(s.findForm(TAddManyDocs::kFormName));
        open && open->showing()) {
        open->bringToFront();
        return;
    }
    if (!GetScreenPermission("Add_Many_Docs", "Open"))
        RaiseErrorMsg(ChooseText(txt::NoRight.ar, txt::NoRight.en));
    TAddManyDocs* f = common::detail::sessionDialog<TAddManyDocs>(s);
    if (f->closed())
        return;
    f->Reset();
    f->FolderId = folderId;
    f->TreatmentId = treatmentId;
    f->showModal([f, cb = std::move(callBack)](int result) {
        // Documents stored make the caller refresh, however the dialog was closed.
        if (cb)
            cb(f->Stored ? web::mrOk : result);
    });
}

namespace {
const bool registered = [] {
    archive::Dialogs().ShowAddManyDocs = ShowAddManyDocs;
    return true;
}();
} // namespace
