#include "security/TGroupDetails.h"

#include "common/AppLog.h"
#include "common/AppTexts.h"
#include "common/DecorateForm.h"
#include "common/Permissions.h"
#include "common/ScreenKit.h"
#include "common/SessionData.h"
#include "library/LibUtils.h"
#include "library/Tx11AdoConnection.h"
#include "platform/db/ErrorText.h"
#include "platform/db/Transaction.h"
#include "platform/web/Button.h"
#include "platform/web/CheckBox.h"
#include "platform/web/Edit.h"
#include "platform/web/GroupBox.h"
#include "platform/web/Label.h"
#include "platform/web/Panel.h"
#include "platform/web/Session.h"
#include "security/AccountNames.h"
#include "security/TUserSecurity.h"
#include "session/SessionContext.h"

using namespace platform::web;
namespace db = platform::db;

namespace {

constexpr const char* kFormName = "GroupDetails";
constexpr const char* kScreenKey = "Group_Details";
constexpr int kNewGroupFeatures = 4095;
constexpr std::size_t kNameLength = 50; // secUsers.User_name

} // namespace

TGroupDetails::TGroupDetails(Session& session) : Form(session, kFormName), Fx("Fx", kFormName)
{
    Fx.LoadItems({{1, "اسم المجموعة موجود مسبقا", "Group name already Exist"},
                  {2, "اسم المجموعة غير صحيح", "Invalid group name"}});
    setCaption("بيانات مجموعة", "Group  details");
    setBounds(0, 0, 440, 480);
    setAutoSize(true);

    // The bar first, so that it takes the bottom edge before the content fills the rest.
    const kit::OkCancel bar =
        kit::AddOkCancel(this, "btnSave", "btnCancel", kit::texts::Save, Text("اهمال", "Cancel"));
    pnlButtons = bar.bar;
    btnSave = bar.ok;
    btnCancel = bar.cancel;
    btnSave->onClick = [this] { btnSaveClick(); };
    btnCancel->onClick = [this] { btnCancelClick(); };

    auto* content = new Panel(this, "pnlContent");
    content->setAlign(Align::Client);
    content->setChildLayout(ChildLayout::Flow, 12);
    auto* rows = new kit::FieldRows(content, "rowsName");
    xUser_name = rows->addEdit("xUser_name", Text("اسم المجموعة", "Group name"), EditMode::Text,
                               static_cast<int>(kNameLength), "lbUser_name");
    lbUser_name = dynamic_cast<Label*>(find("lbUser_name"));

    gbAdmin = kit::AddGroup(content, "gbAdmin", Text("الادارة", "Administration"));
    AdminFlags.Add(gbAdmin, true, [this](CheckBox* c) { FlagClicked(c); });

    setKeyPreview(true);
    onKeyDown = [this](Key& k) {
        if (k.key == "Escape" && !k.shift && !k.ctrl && !k.alt) {
            k.handled = true;
            close(mrCancel);
        }
    };

    DecorateForm(this, bsSizeable, fsNormal, poScreenCenter, {&Fx});
    if (CurrentSession().LoginUserInfo.User_id == 0)
        close();
}

std::string TGroupDetails::Msg(int item) const
{
    return ChooseText(Fx.GetStrA(item), Fx.GetStrE(item));
}

TzSecUsersPreviliges TGroupDetails::Flags() const
{
    return AdminFlags.Flags();
}

void TGroupDetails::LoadGroup()
{
    SessionContext& m = CurrentSession();
    isNew_ = true;
    features_ = kNewGroupFeatures;
    loadedName_.clear();
    if (GroupId != 0) {
        // Only a group: a user's row is never edited here.
        const auto r = m.Conn.query(
            "Select User_name, Features From secUsers Where User_id = ? And Parent_id = 0",
            {GroupId});
        if (r.rowCount() > 0) {
            isNew_ = false;
            loadedName_ = r.value(0, 0).toString();
            features_ = r.value(0, 1).toInt();
        } else {
            GroupId = 0; // gone meanwhile: the editor makes a new group
        }
    }
    xUser_name->setText(loadedName_);
    AdminFlags.Show(features_);
    if (isNew_)
        xUser_name->setFocus();
}

void TGroupDetails::FlagClicked(CheckBox* box)
{
    if (CurrentSession().LoginUserInfo.secUser.CanEditPerm)
        return;
    box->setChecked(!box->checked());
    RaiseErrorMsg(
        ChooseText("ليس لديك الصلاحية لتنفيذ هذا الامر", "You have no premission to do this task"),
        this);
}

void TGroupDetails::btnSaveClick()
{
    SessionContext& m = CurrentSession();
    const bool ar = IsArabicSession();
    if (!m.LoginUserInfo.secUser.CanEditPerm)
        RaiseErrorMsg(ChooseText("ليس لديك الصلاحيات لاداء هذه الوظيفة",
                                 "You don't have permission to do this task"),
                      this);
    // Any save of an existing group changes it (its name, or the flags its members receive).
    if (!isNew_ && !GetScreenPermission(kScreenKey, "Edit"))
        RaiseErrorMsg(ChooseText("ليس لديك الصلاحية لعمل هذه الوظيفة",
                                 "You do not have permission to do this task"),
                      this);
    const std::string name = xUser_name->text();
    if (Trim(name).empty() || NameLength(name) > kNameLength)
        RaiseErrorMsg(Msg(2), this);
    if (NameHasBar(name))
        RaiseErrorMsg(NameHasBarText.pick(ar), this);

    TUserSecurity sec(m.Conn);
    if (!sec.IsUserNameValid(m.Conn, isNew_ ? 0 : GroupId, name))
        RaiseErrorMsg(Msg(1), this);

    TzSecUserInfo info;
    info.secUser = AdminFlags.Flags();
    int features = 0;
    GetUserFeatureBits(info, features);

    int id = GroupId;
    try {
        // The group and the flags its members receive change together or not at all; a new
        // group's key is taken inside the same write transaction.
        db::Transaction tx(m.Conn, db::TransactionMode::Immediate);
        if (isNew_) {
            id = m.Conn
                     .InsertWithNextID("secUsers", "User_ID",
                                       [&](const db::Variant& key) {
                                           m.Conn.execute("Insert Into secUsers (User_id, "
                                                          "Parent_id, User_name, Features) "
                                                          "Values (?, 0, ?, ?)",
                                                          {key, name, features});
                                       })
                     .toInt();
        } else {
            m.Conn.execute("Update secUsers Set User_name = ?, Features = ? Where User_id = ? "
                           "And Parent_id = 0",
                           {name, features, GroupId});
            m.Conn.execute("Update secUsers Set Features = ? Where Parent_id = ?",
                           {features, GroupId});
        }
        tx.commit();
    } catch (const std::exception& e) {
        AppendLogLine("TGroupDetails: " + platform::db::logText(e));
        RaiseErrorMsg(ChooseText("تعذر حفظ المجموعة: ", "The group could not be saved: ") +
                          platform::db::userText(e, ar),
                      this);
    }
    GroupId = id;
    isNew_ = false;
    loadedName_ = name;
    features_ = features;
    close(mrOk);
}

void TGroupDetails::btnCancelClick()
{
    close(mrCancel);
}

TGroupDetails& GroupDetails()
{
    Session& s = Session::current();
    if (auto* f = dynamic_cast<TGroupDetails*>(s.findForm(kFormName)); f && !f->closed())
        return *f;
    return *s.create<TGroupDetails>();
}

void ShowGroupDetailsModal(std::function<void(int, TGroupDetails&)> Callback, int GroupId,
                           int /*Features*/)
{
    if (!GetScreenPermission(kScreenKey, "Open"))
        return;
    TGroupDetails& f = GroupDetails();
    if (f.closed())
        return; // nobody logged in: the editor closed itself
    f.GroupId = GroupId;
    f.LoadGroup();
    TGroupDetails* fp = &f;
    f.showModal([fp, cb = std::move(Callback)](int result) {
        if (cb)
            cb(result, *fp);
    });
}

void ShowGroupDetails(int GroupId)
{
    ShowGroupDetailsModal({}, GroupId);
}
