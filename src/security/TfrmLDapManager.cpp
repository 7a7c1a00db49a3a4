#include "security/TfrmLDapManager.h"

#include "common/AppLog.h"
#include "common/AppTexts.h"
#include "common/DecorateForm.h"
#include "common/Permissions.h"
#include "common/ScreenKit.h"
#include "common/SessionData.h"
#include "common/TGeneralSearch.h"
#include "ldap/TADSI.h"
#include "library/LibUtils.h"
#include "library/Tx11AdoConnection.h"
#include "platform/db/ErrorText.h"
#include "platform/db/Transaction.h"
#include "platform/web/Button.h"
#include "platform/web/CheckBox.h"
#include "platform/web/Edit.h"
#include "platform/web/GroupBox.h"
#include "platform/web/Label.h"
#include "platform/web/PageControl.h"
#include "platform/web/Panel.h"
#include "platform/web/ProgressBar.h"
#include "platform/web/RadioGroup.h"
#include "platform/web/ScrollBox.h"
#include "platform/web/Session.h"
#include "platform/web/TabSheet.h"
#include "platform/web/TreeView.h"
#include "security/TGroupDetails.h"
#include "session/SessionContext.h"

#include <algorithm>
#include <cstdlib>

using namespace platform::web;
namespace db = platform::db;

namespace {

constexpr const char* kFormName = "frmLDapManager";
constexpr const char* kScreenKey = "L_Dap_Manager";

std::string lowerAscii(std::string s)
{
    for (char& c : s)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return s;
}

std::vector<std::string> splitGroups(const std::string& groups)
{
    std::vector<std::string> out;
    std::string::size_type start = 0;
    while (start <= groups.size() && !groups.empty()) {
        const auto end = groups.find(',', start);
        out.push_back(groups.substr(start, end == std::string::npos ? end : end - start));
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return out;
}

} // namespace

TfrmLDapManager::TfrmLDapManager(Session& session) : Form(session, kFormName), MSg("MSg", kFormName)
{
    MSg.LoadItems(
        {{1, "اسم المجموعة", "Group Name"}, {2, "اسم المجموعة مكرر", "Group name already exist"}});
    setCaption("مدير الدليل النشط", "Active Directory manager");
    setBounds(0, 0, 940, 640);

    // The bar: the progress of an import at the start, Cancel and Close at the reading end.
    auto* bar = new kit::ButtonBar(this, "pnlButtons");
    pbProgress = new ProgressBar(bar, "pbProgress");
    pbProgress->setWidth(300);
    pbProgress->setHeight(12);
    pbProgress->setHint(Text("تقدم الاستيراد", "Import progress"));
    btnCancel = bar->add("btnCancel", Text("إهمال", "Cancel"));
    btnCancel->onClick = [this] { btnCancelClick(); };
    btnClose = bar->add("btnClose", Text("إغلاق", "Close"));
    btnClose->onClick = [this] { btnCloseClick(); };

    pcPages = new PageControl(this, "pcPages");
    pcPages->setAlign(Align::Client);
    tsConnection = pcPages->addPage("tsConnection", Text("اعدادات الاتصال", "Connection setting"));
    tsUsers = pcPages->addPage("tsUsers", Text("المجموعات والمستخدمين", "Groups and Users"));

    // --- Connection: where to connect, as whom, which users to show ----------------------------
    tsConnection->setChildLayout(ChildLayout::Flow, 12);
    gbConnectTo = kit::AddGroup(tsConnection, "gbConnectTo", Text("الاتصال بـ", "Connect To"));
    edtDomain = new Edit(gbConnectTo, "edtDomain");
    edtDomain->setWidth(kit::kWholeLine);
    edtDomain->setHint(Text("اسم النطاق أو الحاسوب", "Domain or computer name"));
    rgDomainKind = new RadioGroup(gbConnectTo, "rgDomainKind");
    rgDomainKind->setWidth(kit::kWholeLine);
    rgDomainKind->setColumns(2);
    rgDomainKind->setItems({Text("نطاق", "Domain"), Text("حاسوب", "Computer")});
    rgDomainKind->setItemIndex(0);

    chbUseOpenObject =
        new CheckBox(tsConnection, "chbUseOpenObject",
                     Text("الاتصال عن طريق مستخدم اخر", "Connect using a different user"));
    chbUseOpenObject->setWidth(kit::kWholeLine);
    chbUseOpenObject->onChange = [this] { chbUseOpenObjectClick(); };
    gbCredentials =
        kit::AddGroup(tsConnection, "gbCredentials", Text("بيانات الدخول", "Credentials"));
    auto* credentials = new kit::FieldRows(gbCredentials, "rowsCredentials");
    edtNewUser = credentials->addEdit("edtNewUser", Text("اسم المستخدم", "User Name"),
                                      EditMode::Text, 0, "lblNewUser");
    edtPassword = credentials->addEdit("edtPassword", Text("كلمة السر", "Password"),
                                       EditMode::Password, 0, "lblPassword");

    rgShow = new RadioGroup(tsConnection, "rgShow");
    rgShow->setWidth(kit::kWholeLine);
    rgShow->setItems({Text("اظهار كل المستخدمين ", "Show All Users "),
                      Text("اظهار المستخدمين  حسب المجموعة", "Show user according to group")});
    rgShow->setItemIndex(0);
    btnOk = new Button(tsConnection, "btnOk", Text("الاتصال ", "Connect"));
    btnOk->setWidth(std::max(120, kit::TextWidth(btnOk->captionText()) + 32));
    btnOk->setDefault(true);
    btnOk->onClick = [this] { btnOkClick(); };
    lblmsg = new Label(tsConnection, "lblmsg");
    lblmsg->setWidth(kit::kWholeLine);
    lblmsg->setWordWrap(true);

    // --- Groups and users: groups, their members, the chosen user; the users to import ------
    auto* importArea = new Panel(tsUsers, "pnlImport");
    importArea->setAlign(Align::Bottom);
    importArea->setHeight(160);
    auto* importButtons = new Panel(importArea, "pnlImportButtons");
    importButtons->setAlign(Align::Right);
    importButtons->setWidth(240);
    importButtons->setChildLayout(ChildLayout::Flow, 8);
    const auto importButton = [importButtons](const char* name, Text caption) {
        auto* b = new Button(importButtons, name, std::move(caption));
        b->setWidth(kit::kWholeLine);
        return b;
    };
    btn_Add_Group =
        importButton("btn_Add_Group", Text("اضافة الى مجموعة جديدة", "Add to new  Group"));
    btn_Add_Group->onClick = [this] { btn_Add_GroupClick(); };
    btn_Add_ExistingGr =
        importButton("btn_Add_ExistingGr", Text("اضافة لمجموعة موجودة", "Add to Existing Group"));
    btn_Add_ExistingGr->onClick = [this] { btn_Add_ExistingGrClick(); };
    btn_Delete = importButton("btn_Delete", kit::texts::Delete);
    btn_Delete->onClick = [this] { btn_DeleteClick(); };
    chList = new TreeView(importArea, "chList");
    chList->setAlign(Align::Client);
    chList->setHint(Text("المستخدمون المختارون للاستيراد", "Users chosen for import"));

    const auto column = [this](const char* name, Text caption, const char* labelName) {
        auto* p = new Panel(tsUsers, name);
        p->setAlign(Align::Left);
        p->setWidth(270);
        auto* l = new Label(p, labelName, std::move(caption));
        l->setAlign(Align::Top);
        l->setHeight(28);
        return p;
    };
    pnlGroups = column("pnlGroups", Text("المجموعات", "Groups"), "lblGroups");
    // Each shown value under its caption's label.
    const auto valueRow = [](kit::FieldRows* rows, Text caption, const char* captionName,
                             const char* name) {
        auto* l = new Label(rows->addRow(std::move(caption), captionName), name);
        l->setAlign(Align::Client);
        return l;
    };
    auto* groupRows = new kit::FieldRows(pnlGroups, "rowsGroup");
    groupRows->setAlign(Align::Bottom);
    lblGroupName = valueRow(groupRows, Text("اسم المجموعة :", "Group Name:"), "lbGroupNameCap",
                            "lblGroupName");
    lblGroupType = valueRow(groupRows, Text("نوع المجموعة :", "Group Type:"), "lbGroupTypeCap",
                            "lblGroupType");
    lblGroupDesc =
        valueRow(groupRows, Text("الوصف :", "Description :"), "lbGroupDescCap", "lblGroupDesc");
    lbGroups = new TreeView(pnlGroups, "lbGroups");
    lbGroups->setAlign(Align::Client);
    lbGroups->setHint(Text("مجموعات الدليل", "Directory groups"));
    lbGroups->onDblClickNode = [this](TreeNode* n) { lbGroupsDblClick(n); };

    Panel* members = column("pnlMembers", Text("اعضاء المجموعة", "Group Memebers"), "lblMembers");
    chAddAll = new CheckBox(members, "chAddAll", Text("اضافة كل المستخدمين", "Add All Users"));
    chAddAll->setAlign(Align::Bottom);
    chAddAll->setHeight(32);
    chAddAll->onChange = [this] { chAddAllClick(); };
    trUser = new TreeView(members, "trUser");
    trUser->setAlign(Align::Client);
    trUser->setHint(Text("اعضاء المجموعة", "Group Memebers"));
    trUser->onChange = [this](TreeNode* n) { trUserChange(n); };

    // The chosen user's details scroll when the page is too low for all of them.
    auto* user = new ScrollBox(tsUsers, "pnlUser");
    user->setAlign(Align::Client);
    user->setChildLayout(ChildLayout::Flow, 8);
    auto* userRows = new kit::FieldRows(user, "rowsUser");
    lblUserName =
        valueRow(userRows, Text("اسم المستخدم :", "User Name:"), "lbUserNameCap", "lblUserName");
    lblFullName =
        valueRow(userRows, Text("الاسم الكامل :", "Full Name:"), "lbFullNameCap", "lblFullName");
    lblDescription =
        valueRow(userRows, Text("الوصف :", "Description:"), "lbDescriptionCap", "lblDescription");
    chDisabled = new CheckBox(user, "chDisabled", Text("الحساب معطل", "Account disabled"));
    chDisabled->setReadOnly(true);
    chLockedOut = new CheckBox(user, "chLockedOut", Text("الحساب مقفل", "Account locked out"));
    chLockedOut->setReadOnly(true);
    for (CheckBox* c : {chDisabled, chLockedOut})
        c->setWidth(kit::kWholeLine);
    auto* lblUsersGroups = new Label(user, "lblUsersGroups", Text("المجموعات", "Groups"));
    lblUsersGroups->setWidth(kit::kWholeLine);
    lbUsersGroups = new TreeView(user, "lbUsersGroups");
    lbUsersGroups->setWidth(kit::kWholeLine);
    lbUsersGroups->setHeight(120);
    lbUsersGroups->setHint(Text("مجموعات المستخدم", "The user's groups"));
    chAddOne = new CheckBox(user, "chAddOne", Text("اضافة المستخدم ", "Add User "));
    chAddOne->setWidth(kit::kWholeLine);
    chAddOne->onChange = [this] { chAddOneClick(); };

    DecorateForm(this, bsSizeable, fsNormal, poScreenCenter, {&MSg});
    if (CurrentSession().LoginUserInfo.User_id == 0) {
        close();
        return;
    }
    pcPages->setActivePageIndex(0);
    chbUseOpenObject->setChecked(true);
    gbCredentials->setEnabled(true);
}

TfrmLDapManager::~TfrmLDapManager() = default;

std::string TfrmLDapManager::Msg(int item) const
{
    return ChooseText(MSg.GetStrA(item), MSg.GetStrE(item));
}

void TfrmLDapManager::chbUseOpenObjectClick()
{
    gbCredentials->setEnabled(chbUseOpenObject->checked());
}

void TfrmLDapManager::ValidateConnection()
{
    if (Trim(edtDomain->text()).empty())
        RaiseLocalizedError("Select a domain", this);
    const bool other = chbUseOpenObject->checked();
    if (other && Trim(edtNewUser->text()).empty())
        RaiseLocalizedError("User name required", this);
    domain_ = Trim(edtDomain->text());
    useOtherUser_ = other;
    userName_ = other ? Trim(edtNewUser->text()) : std::string();
    password_ = other ? edtPassword->text() : std::string();
}

std::string TfrmLDapManager::GroupTypeText(const std::string& groupType)
{
    char* end = nullptr;
    const long long v = std::strtoll(groupType.c_str(), &end, 10);
    if (groupType.empty() || *end != '\0')
        return "Unknown";
    // Active Directory sets the security-enabled bit on top of the scope.
    const long long scope = v & 0x7FFFFFFFLL;
    if (scope == 2)
        return "Global Group";
    if (scope == 4)
        return "Local Group";
    return "Unknown";
}

std::vector<std::string>
TfrmLDapManager::UserGroupLines(const std::string& groups,
                                const std::map<std::string, std::string>& typesByName)
{
    std::vector<std::string> lines;
    for (const std::string& g : splitGroups(groups)) {
        const auto t = typesByName.find(lowerAscii(g));
        lines.push_back(g + " :" + GroupTypeText(t == typesByName.end() ? "" : t->second));
    }
    return lines;
}

void TfrmLDapManager::AddGroupItem(const std::string& name, const std::string& groupType,
                                   const std::string& path)
{
    lbGroups->add(nullptr, name + " :" + GroupTypeText(groupType),
                  static_cast<std::int64_t>(lbGroupPath.size()));
    lbGroupPath.push_back(path);
}

void TfrmLDapManager::AddUserNode(const std::string& name)
{
    trUser->add(nullptr, name);
}

void TfrmLDapManager::btnOkClick()
{
    lblmsg->setCaption(ChooseText("محاولة الاتصال", "Try Connect"));
    ValidateConnection();
    domainContainer_.reset();
    currentGroup_.clear();
    groupTypes_.clear();
    groupTypesRead_ = false;
    auto adsi = std::make_unique<TADSI>();
    if (useOtherUser_) {
        adsi->FUserName = userName_;
        adsi->FPassword = password_;
    }
    const auto failed = [&] {
        if (adsi->LastResult == TADSIResult::Failed ||
            adsi->LastResult == TADSIResult::NotConfigured)
            lblmsg->setCaption(
                ChooseText("تعذر الاتصال بدليل النطاق. حاول مرة أخرى لاحقا أو راجع مسؤول النظام.",
                           "The domain directory could not be reached. Try again later or ask your "
                           "administrator."));
        else
            lblmsg->setCaption(ChooseText("رفض دليل النطاق الاتصال: ",
                                          "The domain directory refused the connection: ") +
                               adsi->ErrorMsg);
    };
    if (!adsi->OpenDomain(domain_)) {
        failed();
        return;
    }
    bool ok = true;
    if (rgShow->itemIndex() != 1) {
        trUser->clear();
        trUser->beginUpdate();
        ok = adsi->EnumerateContainer(domain_, TADSIClass::User,
                                      [this](const TADSIObject& o) { AddUserNode(o.Name); });
        trUser->endUpdate();
        pnlGroups->hide();
    } else {
        pnlGroups->show();
        lbGroups->clear();
        lbGroupPath.clear();
        lbGroupDesc.clear();
        lbGroups->beginUpdate();
        ok = adsi->EnumerateContainer(domain_, TADSIClass::Group, [this](const TADSIObject& o) {
            AddGroupItem(o.Name, o.GroupType, o.Path);
            lbGroupDesc.push_back(o.Description);
            groupTypes_[lowerAscii(o.Name)] = o.GroupType;
        });
        groupTypesRead_ = ok;
        lbGroups->endUpdate();
    }
    if (!ok) {
        if (adsi->LastResult == TADSIResult::Ok)
            adsi->LastResult = TADSIResult::Failed; // the listing itself was refused
        failed();
        return;
    }
    domainContainer_ = std::move(adsi);
    lblmsg->setCaption("");
}

void TfrmLDapManager::lbGroupsDblClick(TreeNode* node)
{
    if (!node || !domainContainer_)
        return;
    const auto index = static_cast<std::size_t>(node->data());
    if (index >= lbGroupPath.size())
        return;
    std::string text = node->text();
    const auto sep = text.rfind(" :");
    const std::string name = sep == std::string::npos ? text : text.substr(0, sep);
    currentGroup_ = lbGroupPath[index];
    trUser->clear();
    lblGroupName->setCaption(name);
    lblGroupType->setCaption(sep == std::string::npos ? "" : text.substr(sep + 2));
    lblGroupDesc->setCaption(index < lbGroupDesc.size() ? lbGroupDesc[index] : std::string());
    // Failures of the member listing end the step silently.
    trUser->beginUpdate();
    // Only users become accounts: a nested group is left out.
    domainContainer_->EnumerateMembers(domain_, name, [this](const TADSIObject& o) {
        if (o.Class == TADSIClass::User)
            AddUserNode(o.Name);
    });
    trUser->endUpdate();
}

void TfrmLDapManager::ListUserGroups(const std::string& groups)
{
    lbUsersGroups->clear();
    if (!groupTypesRead_ && domainContainer_ && !groups.empty()) {
        // The users were listed without their groups: the groups' types are read once.
        groupTypesRead_ = domainContainer_->EnumerateContainer(
            domain_, TADSIClass::Group,
            [this](const TADSIObject& o) { groupTypes_[lowerAscii(o.Name)] = o.GroupType; });
    }
    for (const std::string& line : UserGroupLines(groups, groupTypes_))
        lbUsersGroups->add(nullptr, line);
}

void TfrmLDapManager::trUserChange(TreeNode* node)
{
    chAddOne->setChecked(false);
    shownUser_.clear();
    if (!node || !domainContainer_)
        return;
    TADSIUserInfo info;
    if (!domainContainer_->GetUser(domain_, node->text(), info))
        RaiseLocalizedError(ChooseText("تعذر قراءة المستخدم من دليل النطاق: ",
                                       "The user could not be read from the domain directory: ") +
                                domainContainer_->ErrorMsg,
                            this);
    shownUser_ = node->text();
    lblUserName->setCaption(shownUser_);
    lblFullName->setCaption(info.UserName);
    lblDescription->setCaption(info.Description);
    chDisabled->setChecked(info.Disabled);
    chLockedOut->setChecked(info.LockedOut);
    ListUserGroups(info.Groups);
}

std::string TfrmLDapManager::Account(const std::string& user) const
{
    return user + "@" + domain_;
}

int TfrmLDapManager::IndexInImportList(const std::string& account) const
{
    const std::string key = lowerAscii(account);
    const auto items = chList->roots();
    for (std::size_t i = 0; i < items.size(); ++i)
        if (lowerAscii(items[i]->text()) == key)
            return static_cast<int>(i);
    return -1;
}

bool TfrmLDapManager::AccountExists(const std::string& account) const
{
    return SessionDCount("secUsers", "Lower(User_name) = Lower(?)", {account}) > 0;
}

std::vector<std::string> TfrmLDapManager::ImportList() const
{
    std::vector<std::string> out;
    for (TreeNode* n : chList->roots())
        out.push_back(n->text());
    return out;
}

void TfrmLDapManager::chAddOneClick()
{
    const std::string& user = shownUser_;
    if (user.empty() || domain_.empty())
        return;
    const std::string account = Account(user);
    if (IndexInImportList(account) >= 0)
        return;
    if (AccountExists(account)) {
        chAddOne->setChecked(false);
        RaiseLocalizedError(ChooseText("اسم المستخدم موجود بالفعل", "User Name Already exist"),
                            this);
    }
    if (chAddOne->checked())
        chList->add(nullptr, account);
}

void TfrmLDapManager::chAddAllClick()
{
    if (!chAddAll->checked() || domain_.empty())
        return;
    for (TreeNode* n : trUser->items()) {
        const std::string account = Account(n->text());
        if (IndexInImportList(account) < 0 && !AccountExists(account))
            chList->add(nullptr, account);
    }
}

void TfrmLDapManager::btn_DeleteClick()
{
    if (TreeNode* n = chList->selected())
        chList->remove(n);
}

int TfrmLDapManager::GroupFeatures(int groupId) const
{
    return SessionDLookup("secUsers", "Features", " User_id=" + std::to_string(groupId)).toInt();
}

void TfrmLDapManager::btn_Add_GroupClick()
{
    pbProgress->setRange(0, static_cast<int>(chList->roots().size()) + 1);
    pbProgress->setPosition(0);
    ShowGroupDetailsModal(
        [this](int result, TGroupDetails& editor) {
            if (result != mrOk)
                return;
            const int id = editor.GroupId;
            ImportUsers(id, GroupFeatures(id));
        },
        0);
}

void TfrmLDapManager::btn_Add_ExistingGrClick()
{
    ShowGeneralSearch(
        [this](TGeneralSearch& search, int result) {
            if (result != mrOk)
                return;
            const int id = search.SelectedKey;
            ImportUsers(id, GroupFeatures(id));
        },
        " select User_id ,User_name from secUsers where Parent_id=0 ", "User_id", "User_name", "#",
        SelectLangText("اسم المجموعة", " Group Name"));
}

void TfrmLDapManager::ImportUsers(int GroupId, int Features)
{
    const std::vector<std::string> entries = ImportList();
    pbProgress->setRange(0, static_cast<int>(entries.size()));
    pbProgress->setPosition(0);
    SessionContext& m = CurrentSession();
    std::string error;
    // The keys are taken inside the transaction; another session taking the same key makes
    // the batch fail as a whole, and it is tried again.
    for (int attempt = 0; attempt < 3; ++attempt) {
        std::string duplicate;
        try {
            db::Transaction tx(m.Conn, db::TransactionMode::Immediate);
            int position = 0;
            for (const std::string& entry : entries) {
                pbProgress->setPosition(++position);
                const int id = SessionGetNextID("secUsers", "User_ID", "").toInt();
                if (m.Conn
                        .query("Select Count(*) From secUsers Where Lower(User_name) = Lower(?)",
                               {entry})
                        .value(0, 0)
                        .toInt() > 0) {
                    duplicate = entry;
                    break;
                }
                m.Conn.execute("Insert Into secUsers (User_id, Parent_id, User_name, User_pass, "
                               "Features, Expires, Expire_date, Expired, Phone, Email) Values "
                               "(?, ?, ?, '', ?, 0, 0, 0, '', '')",
                               {id, GroupId, entry, Features});
            }
            if (duplicate.empty()) {
                tx.commit();
                return;
            }
        } catch (const std::exception& e) {
            AppendLogLine("ImportUsers: " + platform::db::logText(e));
            error = platform::db::userText(e, IsArabicSession());
            continue;
        }
        pbProgress->setPosition(0);
        RaiseLocalizedError(Msg(2) + ": " + duplicate, this);
    }
    pbProgress->setPosition(0);
    RaiseLocalizedError(
        ChooseText("تعذر استيراد المستخدمين: ", "The users could not be imported: ") + error, this);
}

void TfrmLDapManager::btnCancelClick()
{
    close(mrCancel);
}

void TfrmLDapManager::btnCloseClick()
{
    close(mrOk);
}

TfrmLDapManager& LDapManager()
{
    Session& s = Session::current();
    if (auto* f = dynamic_cast<TfrmLDapManager*>(s.findForm(kFormName)); f && !f->closed())
        return *f;
    return *s.create<TfrmLDapManager>();
}

void ShowLDapManager()
{
    if (!GetScreenPermission(kScreenKey, "Open"))
        return;
    TfrmLDapManager& f = LDapManager();
    if (f.closed())
        return;
    f.showModal();
}
