#include "shell/TSetupOptionGeneral.h"

#include "common/AppLog.h"
#include "common/AppSettings.h"
#include "common/AppTexts.h"
#include "common/DecorateForm.h"
#include "common/Permissions.h"
#include "common/ProcRegistry.h"
#include "common/detail/SessionAccess.h"
#include "library/LibUtils.h"
#include "library/Tx11AdoConnection.h"
#include "platform/db/Connection.h"
#include "platform/db/Transaction.h"
#include "platform/web/Button.h"
#include "platform/web/CheckBox.h"
#include "platform/web/ComboBox.h"
#include "platform/web/Edit.h"
#include "platform/web/Label.h"
#include "platform/web/PageControl.h"
#include "platform/web/Panel.h"
#include "platform/web/Session.h"
#include "platform/web/TabSheet.h"
#include "shell/TMainForm.h"
#include "shell/TUniMainModule.h"

#include <algorithm>
#include <filesystem>
#include <optional>

namespace web = platform::web;
using web::Text;

namespace {

const bool registered = [] {
    RegisterProc("OpenGeneralSettings", ShowSetupOptionGeneral);
    RegisterMainPageScreen("ShowSetupOptionGeneral", ShowSetupOptionGeneral, "Options_Edit");
    return true;
}();

const std::vector<std::string> kSeparators{"/", "-", "."};
const std::vector<std::string> kDateFormats{"dd_mm_yyyy", "mm_dd_yyyy", "yyyy_mm_dd"};
const std::vector<std::string> kDateSeparators{"-", ".", "_"};
const std::vector<std::string> kTimeFormats{"hh_mm_ss_ms", "hh_mm_ss", "hh_mm"};
const std::vector<std::string> kNameSeparators{" ", "-", ".", "_"};

std::string trim(const std::string& s)
{
    const auto b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos)
        return {};
    return s.substr(b, s.find_last_not_of(" \t\r\n") - b + 1);
}

// A whole number within [lo, hi]; nothing for any other text.
std::optional<int> wholeNumber(const std::string& text, int lo, int hi)
{
    const std::string t = trim(text);
    if (t.empty() || t.size() > 9 ||
        !std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    const int v = std::stoi(t);
    if (v < lo || v > hi)
        return std::nullopt;
    return v;
}

// "hh:mm" from 00:00 to 23:59.
bool validTime(const std::string& t)
{
    if (t.size() != 5 || t[2] != ':')
        return false;
    for (int i : {0, 1, 3, 4})
        if (t[i] < '0' || t[i] > '9')
            return false;
    return std::stoi(t.substr(0, 2)) < 24 && std::stoi(t.substr(3, 2)) < 60;
}

// The item equal to value, or none selected.
void selectExact(web::ComboBox* cb, const std::string& value)
{
    const auto& items = cb->items();
    const auto it = std::find(items.begin(), items.end(), value);
    cb->setItemIndex(it == items.end() ? -1 : static_cast<int>(it - items.begin()));
}

std::string selectedText(const web::ComboBox* cb)
{
    const int i = cb->itemIndex();
    return i >= 0 && i < static_cast<int>(cb->items().size()) ? cb->items()[i] : std::string();
}

// The text before ":" of the selected serial part, "0" when nothing is selected.
std::string partText(const web::ComboBox* cb)
{
    const std::string t = selectedText(cb);
    return t.empty() ? "0" : t.substr(0, t.find(':'));
}

void selectPart(web::ComboBox* cb, const std::string& value)
{
    const auto& items = cb->items();
    for (std::size_t i = 0; i < items.size(); ++i)
        if (items[i].substr(0, items[i].find(':')) == value) {
            cb->setItemIndex(static_cast<int>(i));
            return;
        }
    cb->setItemIndex(-1);
}

// A path that stays inside folder once "." and ".." are resolved.
bool insideFolder(const std::string& path, const std::string& folder)
{
    namespace fs = std::filesystem;
    if (folder.empty())
        return false;
    const fs::path base = fs::path(folder).lexically_normal();
    fs::path p = fs::path(path);
    if (p.is_relative())
        p = base / p;
    const fs::path rel = p.lexically_normal().lexically_relative(base);
    return !rel.empty() && *rel.begin() != ".." && *rel.begin() != ".";
}

web::Edit* labelled(web::Control* parent, const char* name, const Text& caption, int top,
                    int maxLength = 0, web::EditMode mode = web::EditMode::Text)
{
    auto* l = new web::Label(parent, std::string("lbl") + name, caption);
    l->setBounds(8, top + 4, 150, 22);
    auto* e = new web::Edit(parent, name, mode);
    e->setBounds(165, top, 300, 26);
    if (maxLength > 0)
        e->setMaxLength(maxLength);
    return e;
}

web::ComboBox* combo(web::Control* parent, const char* name, const Text& caption, int left, int top,
                     const std::vector<std::string>& items)
{
    auto* l = new web::Label(parent, std::string("lbl") + name, caption);
    l->setBounds(left, top + 4, 150, 22);
    auto* c = new web::ComboBox(parent, name);
    c->setBounds(left + 157, top, 140, 26);
    c->setItems(items);
    return c;
}

web::CheckBox* check(web::Control* parent, const char* name, const Text& caption, int top)
{
    auto* c = new web::CheckBox(parent, name, caption);
    c->setBounds(8, top, 420, 24);
    return c;
}

web::Panel* panel(web::Control* parent, const char* name, int top, int height)
{
    auto* p = new web::Panel(parent, name);
    p->setBounds(0, top, 640, height);
    return p;
}

} // namespace

const std::vector<std::string>& TSetupOptionGeneral::SerialPartItems()
{
    static const std::vector<std::string> items{"0", "Treatment_id", "Treatment_Date", "Dept_id"};
    return items;
}

TSetupOptionGeneral::TSetupOptionGeneral(web::Session& session) : Form(session, kFormName)
{
    setCaption(Text("اعدادات البرنامج", "Setup options"));
    setWidth(680);
    setHeight(520);

    auto* pnlButtons = new web::Panel(this, "pnlButtons");
    pnlButtons->setAlign(web::Align::Bottom);
    pnlButtons->setHeight(44);
    btnOk = new web::Button(pnlButtons, "btnOk", Text("Ok"));
    btnOk->setHint(Text("موافق"));
    btnOk->setBounds(8, 8, 110, 28);
    btnOk->onClick = [this] { Button_Click(); };
    x11BitBtn1 = new web::Button(pnlButtons, "x11BitBtn1", Text("Cancel"));
    x11BitBtn1->setHint(Text("الغاء"));
    x11BitBtn1->setBounds(126, 8, 110, 28);
    x11BitBtn1->onClick = [this] { close(web::mrCancel); };

    Pages = new web::PageControl(this, "Pages");
    Pages->setAlign(web::Align::Client);
    tsGeneral = new web::TabSheet(Pages, "tsGeneral", Text("General Options"));
    tsGeneral->setHint(Text("خيارات عامة"));
    tsFirm = new web::TabSheet(Pages, "tsFirm", Text("Firm setup"));
    tsFirm->setHint(Text("بيانات المنشأة"));
    tsMail = new web::TabSheet(Pages, "tsMail", Text("Mail Sender"));
    tsMail->setHint(Text("مرسل الايميل "));
    tsSMS = new web::TabSheet(Pages, "tsSMS", Text("SMS"));
    tsSharepoint = new web::TabSheet(Pages, "tsSharepoint", Text("Sharepoint"));
    tsFileName = new web::TabSheet(Pages, "tsFileName", Text("File Name Format"));
    tsFileName->setHint(Text("طريقة تسمية الملفات"));
    tsBackup = new web::TabSheet(Pages, "tsBackup", Text("Backup options"));
    tsBackup->setHint(Text("خيارات النسخ الاحتياطية"));

    // General options
    chkEachDept =
        check(tsGeneral, "chkEachDept", Text("Each department  has a separate serial"), 8);
    chkEachType = check(tsGeneral, "chkEachType",
                        Text("Each treatment type  has a separate arrangement "), 36);
    chkCustomSerial = check(tsGeneral, "chkCustomSerial", Text("Custom Treatment Serial "), 64);
    chkCustomSerial->onChange = [this] { RefreshEnabling(); };
    pnlSerial = panel(tsGeneral, "pnlSerial", 92, 140);
    cbPart1 = combo(pnlSerial, "cbPart1", Text("Treatment ID"), 8, 4, SerialPartItems());
    cbPart2 = combo(pnlSerial, "cbPart2", Text("Part 2"), 8, 36, SerialPartItems());
    cbPart3 = combo(pnlSerial, "cbPart3", Text("Part 3"), 8, 68, SerialPartItems());
    int top = 4;
    for (auto** e : {&edDigits1, &edDigits2, &edDigits3}) {
        const std::string n = "edDigits" + std::to_string((top - 4) / 32 + 1);
        auto* l = new web::Label(pnlSerial, "lbl" + n, Text("Digits No"));
        l->setBounds(320, top + 4, 80, 22);
        *e = new web::Edit(pnlSerial, n);
        (*e)->setBounds(405, top, 60, 26);
        (*e)->setText("0");
        top += 32;
    }
    cbSeparator = combo(pnlSerial, "cbSeparator", Text("separator"), 8, 100, kSeparators);
    chkUseHijri = check(tsGeneral, "chkUseHijri", Text("Use Hijri date system"), 240);
    chkUseHijri->setVisible(false);
    chkUseHijri->setReadOnly(true);
    chkDisallowEdit = check(tsGeneral, "chkDisallowEdit", Text("Disallow edit treatment ID"), 268);
    chkDisallowEdit->setVisible(false);
    chkDisallowEdit->setReadOnly(true);

    // Firm setup
    edFirmName = labelled(tsFirm, "edFirmName", Text(" Firm name"), 8, 100);
    edAddress = labelled(tsFirm, "edAddress", Text(" Address"), 40, 250);
    edPhone = labelled(tsFirm, "edPhone", Text(" Phone"), 72, 50);
    edFax = labelled(tsFirm, "edFax", Text(" Fax"), 104, 50);
    edFooterText = labelled(tsFirm, "edFooterText", Text("Footer text"), 136);

    // Mail sender
    chkAllowMail = check(tsMail, "chkAllowMail", Text("Allow Mail Sender"), 8);
    chkAllowMail->onChange = [this] { RefreshEnabling(); };
    pnlMail = panel(tsMail, "pnlMail", 36, 330);
    edFrom = labelled(pnlMail, "edFrom", Text("From"), 4);
    edHost = labelled(pnlMail, "edHost", Text("Host"), 36);
    edPort = labelled(pnlMail, "edPort", Text("Port"), 68);
    edPort->setText("587");
    edPassword = labelled(pnlMail, "edPassword", Text("Password"), 100, 0, web::EditMode::Password);
    edBCC = labelled(pnlMail, "edBCC", Text("BCC"), 132);
    edCC = labelled(pnlMail, "edCC", Text("CC"), 164);
    edExpireDay = labelled(pnlMail, "edExpireDay", Text(""), 196);
    chkAutoMail = check(pnlMail, "chkAutoMail", Text("Allow Auto  Mail Sender"), 232);
    chkAutoMail->onChange = [this] { RefreshEnabling(); };
    edSendTime = labelled(pnlMail, "edSendTime", Text("Send Time"), 262, 5);
    edSendTime->setPlaceholder(Text("hh:mm"));

    // Backup
    chkDoBackup = check(tsBackup, "chkDoBackup", Text("Do Backup"), 8);
    chkDoBackup->onChange = [this] { RefreshEnabling(); };
    edBackupCount = labelled(tsBackup, "edBackupCount", Text("Backup count"), 40);

    // File name format
    chkFileNameFormat = check(tsFileName, "chkFileNameFormat", Text("Enable File Name Format "), 8);
    chkFileNameFormat->onChange = [this] { RefreshEnabling(); };
    pnlFileName = panel(tsFileName, "pnlFileName", 36, 330);
    edPrefix = labelled(pnlFileName, "edPrefix", Text("Name Prefix"), 4);
    edPostfix = labelled(pnlFileName, "edPostfix", Text("Name Postfix"), 36);
    cbDateFormat = combo(pnlFileName, "cbDateFormat", Text("Date format"), 8, 68, kDateFormats);
    cbDateSeparator =
        combo(pnlFileName, "cbDateSeparator", Text("Date  separator"), 8, 100, kDateSeparators);
    cbTimeFormat = combo(pnlFileName, "cbTimeFormat", Text("Time Format"), 8, 132, kTimeFormats);
    cbNameSeparator =
        combo(pnlFileName, "cbNameSeparator", Text("Name  separator"), 8, 164, kNameSeparators);

    setKeyPreview(true);
    onKeyDown = [this](web::Key& k) {
        if (k.key == "Escape" && !k.shift && !k.ctrl && !k.alt) {
            k.handled = true;
            close(web::mrCancel);
        }
    };

    DecorateForm(this, bsDialog, fsNormal, poScreenCenter);
    if (!GetScreenPermission("Options_Edit", "Open") ||
        common::detail::loggedInUserId(session) == 0) {
        close();
        return;
    }
    Load();
}

void TSetupOptionGeneral::Load()
{
    tsBackup->setVisible(false);
    LoadAppSettings(0, 0);
    Settings = UniMainModule().AppSettings;
    const TAppSetupDataRec& s = Settings;

    chkEachDept->setChecked(s.Each_dept_has_separate_Order);
    chkEachType->setChecked(s.Each_treatment_type_has_a_separate_arrangement);
    chkCustomSerial->setChecked(s.UseCustomSerial);
    selectPart(cbPart1, s.TreatPart1);
    selectPart(cbPart2, s.TreatPart2);
    selectPart(cbPart3, s.TreatPart3);
    edDigits1->setText(std::to_string(s.TreatPart1Digits));
    edDigits2->setText(std::to_string(s.TreatPart2Digits));
    edDigits3->setText(std::to_string(s.TreatPart3Digits));
    selectExact(cbSeparator, s.TreatSerialSepartor);
    chkUseHijri->setChecked(s.UseHijri);
    chkDisallowEdit->setChecked(s.Disallow_edit_treatment_ID);

    edFirmName->setText(s.FirmInfo.FirmName);
    edAddress->setText(s.FirmInfo.Address);
    edPhone->setText(s.FirmInfo.Phone);
    edFax->setText(s.FirmInfo.Fax);

    chkDoBackup->setChecked(s.DoBackup);
    edBackupCount->setText(std::to_string(s.BackupCount));

    chkFileNameFormat->setChecked(s.Enable_File_Name_Format);
    edPrefix->setText(s.NamePrefix);
    edPostfix->setText(s.NamePostfix);
    selectExact(cbDateFormat, s.DateFormat);
    selectExact(cbDateSeparator, s.DateSeparator);
    selectExact(cbTimeFormat, s.TimeFormat);
    selectExact(cbNameSeparator, s.NameSeparator);

    // The file-name parts; the original name is always part of it.
    auto* box = new web::Panel(pnlFileName, "sbNameParts");
    box->setBounds(8, 200, 400, 120);
    const std::pair<const char*, Text> parts[] = {
        {"chkOriginalName", Text("اسم الملف الاصلى", "Orignal File Name")},
        {"chkAddDate", Text("تاريخ الاضافة", "Add Date")},
        {"chkAddTime", Text("وقت الاضافة", "Add Time")},
        {"chkUserId", Text("رقم المستخدم", "User ID")}};
    web::CheckBox** targets[] = {&chkOriginalName, &chkAddDate, &chkAddTime, &chkUserId};
    for (int i = 0; i < 4; ++i) {
        *targets[i] = check(box, parts[i].first, parts[i].second, 4 + 28 * i);
    }
    chkOriginalName->setChecked(true);
    chkOriginalName->setEnabled(false);
    chkAddDate->setChecked(s.Add_Date);
    chkAddTime->setChecked(s.Add_Time);
    chkUserId->setChecked(s.User_id);

    tsSMS->setVisible(false);
    tsSharepoint->setVisible(false);
    try {
        iniPrinter_ = ReadIniValue("GenSetting", "DPrinter", "");
        iniPrinterIndex_ = ReadIniValue("GenSetting", "DPrinterIndex", -1);
        iniScanner_ = ReadIniValue("GenSetting", "Scanner", "");
        iniScannerIndex_ = ReadIniValue("GenSetting", "ScannerIndex", -1);
        // A logo outside the program folder, or one that is not there, is forgotten.
        const std::string logo = trim(ReadIniValue("Logo", "LogoPath", ""));
        if (logo.empty() || !insideFolder(logo, UniMainModule().StartFolder) ||
            !std::filesystem::is_regular_file(
                std::filesystem::path(logo).is_relative()
                    ? std::filesystem::path(UniMainModule().StartFolder) / logo
                    : std::filesystem::path(logo)))
            WriteIniValue("Logo", "LogoPath", "");
    } catch (const std::exception& e) {
        AppendLogLine(std::string("Options: the application ini could not be read: ") + e.what());
    }

    chkAllowMail->setChecked(s.AllowMailSender);
    edFrom->setText(s.Mail.SenderAdress);
    edHost->setText(s.Mail.Host);
    edPort->setText(std::to_string(s.Mail.Port));
    edPassword->setText(s.Mail.SenderPassword.empty() ? "" : kPasswordPlaceholder);
    edBCC->setText(s.Mail.BCC);
    edCC->setText(s.Mail.CC);
    edExpireDay->setText(std::to_string(s.Mail.ExpireDay));
    chkAutoMail->setChecked(s.Mail.Automatic);
    edSendTime->setText(s.Mail.sendTime);
    Pages->setActivePage(tsFirm);
    RefreshEnabling();
}

void TSetupOptionGeneral::RefreshEnabling()
{
    pnlSerial->setEnabled(chkCustomSerial->checked());
    edSendTime->setEnabled(chkAutoMail->checked());
    pnlMail->setEnabled(chkAllowMail->checked());
    edBackupCount->setEnabled(chkDoBackup->checked());
    pnlFileName->setEnabled(chkFileNameFormat->checked());
}

std::string TSetupOptionGeneral::ReadControls()
{
    TAppSetupDataRec s = Settings;
    s.FirmInfo.FirmName = edFirmName->text();
    s.FirmInfo.Address = edAddress->text();
    s.FirmInfo.Phone = edPhone->text();
    s.FirmInfo.Fax = edFax->text();

    s.DoBackup = chkDoBackup->checked();
    s.BackupCount = wholeNumber(edBackupCount->text(), 0, 999999999).value_or(0);

    s.Enable_File_Name_Format = chkFileNameFormat->checked();
    s.NamePrefix = edPrefix->text();
    s.NamePostfix = edPostfix->text();
    s.DateFormat = selectedText(cbDateFormat);
    s.DateSeparator = selectedText(cbDateSeparator);
    s.TimeFormat = selectedText(cbTimeFormat);
    s.NameSeparator = selectedText(cbNameSeparator);
    s.Orignal_File_Name = chkOriginalName->checked();
    s.Add_Date = chkAddDate->checked();
    s.Add_Time = chkAddTime->checked();
    s.User_id = chkUserId->checked();

    s.AllowMailSender = chkAllowMail->checked();
    s.Mail.SenderAdress = trim(edFrom->text());
    s.Mail.Host = trim(edHost->text());
    if (trim(edPort->text()).empty()) {
        s.Mail.Port = 0;
    } else if (auto port = wholeNumber(edPort->text(), 1, 65535)) {
        s.Mail.Port = *port;
    } else {
        Pages->setActivePage(tsMail);
        return ChooseText("رقم المنفذ يجب ان يكون رقما صحيحا من 1 الى 65535",
                          "The port must be a whole number from 1 to 65535");
    }
    if (edPassword->text() != kPasswordPlaceholder || Settings.Mail.SenderPassword.empty())
        s.Mail.SenderPassword = edPassword->text();
    s.Mail.BCC = trim(edBCC->text());
    s.Mail.CC = trim(edCC->text());
    s.Mail.Automatic = chkAutoMail->checked();
    const std::string time = trim(edSendTime->text());
    if (!validTime(time)) {
        Pages->setActivePage(tsMail);
        return ChooseText("وقت الارسال يجب ان يكون بالصيغة hh:mm من 00:00 الى 23:59",
                          "The send time must be written hh:mm, from 00:00 to 23:59");
    }
    s.Mail.sendTime = time;

    s.Each_dept_has_separate_Order = chkEachDept->checked();
    s.Each_treatment_type_has_a_separate_arrangement = chkEachType->checked();
    s.UseCustomSerial = chkCustomSerial->checked();
    s.TreatPart1 = partText(cbPart1);
    s.TreatPart2 = partText(cbPart2);
    s.TreatPart3 = partText(cbPart3);
    int* digits[] = {&s.TreatPart1Digits, &s.TreatPart2Digits, &s.TreatPart3Digits};
    web::Edit* edits[] = {edDigits1, edDigits2, edDigits3};
    for (int i = 0; i < 3; ++i) {
        auto v = wholeNumber(edits[i]->text(), 0, 20);
        if (!v) {
            Pages->setActivePage(tsGeneral);
            return ChooseText("عدد الخانات يجب ان يكون رقما صحيحا من 0 الى 20",
                              "The number of digits must be a whole number from 0 to 20");
        }
        *digits[i] = *v;
    }
    s.TreatSerialSepartor = selectedText(cbSeparator);
    Settings = std::move(s);
    return {};
}

bool TSetupOptionGeneral::Save(std::string& error)
{
    TUniMainModule& m = UniMainModule();
    const int userId = m.LoginUserInfo.User_id;
    try {
        // Rows still missing (the user's own, keys never stored) are made first with the
        // record as it was, so the transaction below only rewrites rows.
        SaveAppSettings(m.Conn, m.AppSettings, userId,
                        [](const std::string& line) { AppendLogLine(line); });
        std::string failure;
        const TSettingsLog log = [&](const std::string& line) {
            AppendLogLine(line);
            if (failure.empty())
                failure = line;
        };
        platform::db::Transaction tx(m.Conn, platform::db::TransactionMode::Immediate);
        // The record as it was, under the user: his DateFormat and DateSeparator rows.
        SaveAppSettings(m.Conn, m.AppSettings, userId, log);
        SaveAppSettings(m.Conn, Settings, 0, log);
        if (!failure.empty()) {
            error = failure;
            return false; // rolled back
        }
        tx.commit();
    } catch (const std::exception& e) {
        error = e.what();
        return false;
    }
    m.AppSettings = Settings;
    try {
        WriteIniValue("GenSetting", "DPrinter", trim(iniPrinter_));
        WriteIniValue("GenSetting", "DPrinterIndex", iniPrinterIndex_);
        WriteIniValue("GenSetting", "Scanner", iniScanner_);
        WriteIniValue("GenSetting", "ScannerIndex", iniScannerIndex_);
    } catch (const std::exception& e) {
        AppendLogLine(std::string("Options: the application ini could not be written: ") +
                      e.what());
    }
    return true;
}

void TSetupOptionGeneral::Button_Click()
{
    const std::string refusal = ReadControls();
    if (!refusal.empty()) {
        ShowErrorMsg(this, refusal);
        return;
    }
    std::string error;
    if (!Save(error)) {
        ShowErrorMsg(this,
                     ChooseText("لم يتم حفظ الاعدادات: ", "The settings were not saved: ") + error);
        return;
    }
    close(web::mrOk);
}

void ShowSetupOptionGeneral()
{
    if (!GetScreenPermission("Options_Edit", "Open"))
        RaiseLocalizedError("You have no premission to do this task");
    web::Session& s = web::Session::current();
    if (auto* f = dynamic_cast<TSetupOptionGeneral*>(s.findForm(TSetupOptionGeneral::kFormName));
        f && !f->closed()) {
        f->bringToFront();
        return;
    }
    auto* f = s.create<TSetupOptionGeneral>();
    if (!f->closed())
        f->showModal();
}
