#include "shell/TSetupOptionGeneral.h"

#include "common/AppLog.h"
#include "common/AppSettings.h"
#include "common/AppTexts.h"
#include "common/DecorateForm.h"
#include "common/Permissions.h"
#include "common/ProcRegistry.h"
#include "common/ScreenKit.h"
#include "common/detail/SessionAccess.h"
#include "library/LibUtils.h"
#include "library/Tx11AdoConnection.h"
#include "platform/db/Connection.h"
#include "platform/db/ErrorText.h"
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
#include "platform/web/TimePicker.h"
#include "shell/MainPageJobs.h"
#include "shell/TMainForm.h"
#include "shell/TUniMainModule.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <tuple>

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

// The settings store writes "0" for a mail setting nobody has given: shown as empty.
std::string givenText(const std::string& stored)
{
    return stored == "0" ? std::string() : stored;
}

// The send time as the session writes times: "hh:mm AM" / "hh:mm PM" with the AM/PM setting,
// else "hh:mm" (SendTimeToInt reads both).
std::string sendTimeText(int hhmm, bool amPm)
{
    const int h = hhmm / 100, m = hhmm % 100;
    char buf[16];
    if (amPm)
        std::snprintf(buf, sizeof buf, "%02d:%02d %s", h % 12 == 0 ? 12 : h % 12, m,
                      h < 12 ? "AM" : "PM");
    else
        std::snprintf(buf, sizeof buf, "%02d:%02d", h, m);
    return buf;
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

// The screen's texts.
namespace txt {
const Text Title("اعدادات البرنامج", "Setup options");
const Text General("خيارات عامة", "General Options");
const Text Firm("بيانات المنشأة", "Firm setup");
const Text Mail("مرسل الايميل ", "Mail Sender");
const Text SMS("الرسائل القصيرة", "SMS");
const Text Sharepoint("شيربوينت", "Sharepoint");
const Text FileName("طريقة تسمية الملفات", "File Name Format");
const Text Backup("خيارات النسخ الاحتياطية", "Backup options");
const Text EachDept("لكل إدارة تسلسل مستقل", "Each department  has a separate serial");
const Text EachType("لكل نوع معاملة ترتيب مستقل",
                    "Each treatment type  has a separate arrangement ");
const Text CustomSerial("تسلسل مخصص للمعاملات", "Custom Treatment Serial ");
const Text Part1("رقم المعاملة", "Treatment ID");
const Text Part2("الجزء 2", "Part 2");
const Text Part3("الجزء 3", "Part 3");
const Text Digits("عدد الخانات", "Digits No");
const Text Separator("الفاصل", "separator");
const Text UseHijri("استخدام التاريخ الهجري", "Use Hijri date system");
const Text DisallowEdit("منع تعديل رقم المعاملة", "Disallow edit treatment ID");
const Text FirmName("اسم المنشأة", " Firm name");
const Text Address("العنوان", " Address");
const Text Phone("الهاتف", " Phone");
const Text Fax("الفاكس", " Fax");
const Text FooterText("نص التذييل", "Footer text");
const Text AllowMail("السماح بمرسل البريد", "Allow Mail Sender");
const Text From("المرسل", "From");
const Text Host("الخادم", "Host");
const Text Port("المنفذ", "Port");
const Text Password("كلمة المرور", "Password");
const Text BCC("نسخة مخفية (BCC)", "BCC");
const Text CC("نسخة (CC)", "CC");
const Text ExpireDay("أيام الانتهاء", "Expire days");
const Text AutoMail("السماح بالإرسال التلقائي للبريد", "Allow Auto  Mail Sender");
const Text SendTime("وقت الإرسال", "Send Time");
const Text DoBackup("عمل نسخة احتياطية", "Do Backup");
const Text BackupCount("عدد النسخ الاحتياطية", "Backup count");
const Text EnableFileName("تفعيل تنسيق اسم الملف", "Enable File Name Format ");
const Text Prefix("بادئة الاسم", "Name Prefix");
const Text Postfix("لاحقة الاسم", "Name Postfix");
const Text DateFormat("تنسيق التاريخ", "Date format");
const Text DateSeparator("فاصل التاريخ", "Date  separator");
const Text TimeFormat("تنسيق الوقت", "Time Format");
const Text NameSeparator("فاصل الاسم", "Name  separator");
const Text NameParts("أجزاء اسم الملف", "File name parts");
const Text Cancel("الغاء", "Cancel");
} // namespace txt

// A tab of the options: its controls flow, one per line.
web::TabSheet* tab(web::PageControl* pages, const char* name, const Text& caption)
{
    auto* t = new web::TabSheet(pages, name, caption);
    t->setHint(caption);
    t->setChildLayout(web::ChildLayout::Flow, 12);
    return t;
}

web::CheckBox* check(web::Control* parent, const char* name, const Text& caption)
{
    auto* c = new web::CheckBox(parent, name, caption);
    c->setWidth(kit::kWholeLine);
    return c;
}

} // namespace

const std::vector<std::string>& TSetupOptionGeneral::SerialPartItems()
{
    static const std::vector<std::string> items{"0", "Treatment_id", "Treatment_Date", "Dept_id"};
    return items;
}

TSetupOptionGeneral::TSetupOptionGeneral(web::Session& session) : Form(session, kFormName)
{
    setCaption(txt::Title);
    setWidth(720);
    setHeight(640);

    auto* bar = new kit::ButtonBar(this);
    btnOk = bar->addPrimary("btnOk", kit::texts::Ok);
    btnOk->setHint(kit::texts::Ok);
    btnOk->onClick = [this] { Button_Click(); };
    x11BitBtn1 = bar->addCancel("x11BitBtn1", txt::Cancel);
    x11BitBtn1->setHint(txt::Cancel);
    x11BitBtn1->onClick = [this] { close(web::mrCancel); };

    Pages = new web::PageControl(this, "Pages");
    Pages->setAlign(web::Align::Client);
    tsGeneral = tab(Pages, "tsGeneral", txt::General);
    tsFirm = tab(Pages, "tsFirm", txt::Firm);
    tsMail = tab(Pages, "tsMail", txt::Mail);
    tsSMS = tab(Pages, "tsSMS", txt::SMS);
    tsSharepoint = tab(Pages, "tsSharepoint", txt::Sharepoint);
    tsFileName = tab(Pages, "tsFileName", txt::FileName);
    tsBackup = tab(Pages, "tsBackup", txt::Backup);

    // General options
    chkEachDept = check(tsGeneral, "chkEachDept", txt::EachDept);
    chkEachType = check(tsGeneral, "chkEachType", txt::EachType);
    chkCustomSerial = check(tsGeneral, "chkCustomSerial", txt::CustomSerial);
    chkCustomSerial->onChange = [this] { RefreshEnabling(); };
    auto* serial = new kit::FieldRows(tsGeneral, "pnlSerial");
    pnlSerial = serial;
    const std::tuple<const char*, const Text*, web::ComboBox**, web::Edit**> parts[] = {
        {"cbPart1", &txt::Part1, &cbPart1, &edDigits1},
        {"cbPart2", &txt::Part2, &cbPart2, &edDigits2},
        {"cbPart3", &txt::Part3, &cbPart3, &edDigits3}};
    int n = 1;
    for (const auto& [name, caption, combo, digits] : parts) {
        web::Panel* row = serial->addRow(*caption, std::string("lbl") + name);
        *combo = new web::ComboBox(row, name);
        (*combo)->setAlign(web::Align::Client);
        (*combo)->setItems(SerialPartItems());
        (*combo)->setCaption(*caption);
        const std::string d = "edDigits" + std::to_string(n++);
        auto* l = new web::Label(row, "lbl" + d, txt::Digits);
        l->setWidth(kit::TextWidth(txt::Digits) + 24);
        l->setAlignment(web::TextAlign::Center);
        *digits = new web::Edit(row, d);
        (*digits)->setWidth(64);
        (*digits)->setCaption(txt::Digits);
        (*digits)->setText("0");
    }
    cbSeparator = serial->addCombo("cbSeparator", txt::Separator, kSeparators);
    chkUseHijri = check(tsGeneral, "chkUseHijri", txt::UseHijri);
    chkUseHijri->setVisible(false);
    chkUseHijri->setReadOnly(true);
    chkDisallowEdit = check(tsGeneral, "chkDisallowEdit", txt::DisallowEdit);
    chkDisallowEdit->setVisible(false);
    chkDisallowEdit->setReadOnly(true);

    // Firm setup
    auto* firm = new kit::FieldRows(tsFirm, "pnlFirm");
    edFirmName = firm->addEdit("edFirmName", txt::FirmName, web::EditMode::Text, 100);
    edAddress = firm->addEdit("edAddress", txt::Address, web::EditMode::Text, 250);
    edPhone = firm->addEdit("edPhone", txt::Phone, web::EditMode::Text, 50);
    edFax = firm->addEdit("edFax", txt::Fax, web::EditMode::Text, 50);
    edFooterText = firm->addEdit("edFooterText", txt::FooterText);

    // Mail sender
    chkAllowMail = check(tsMail, "chkAllowMail", txt::AllowMail);
    chkAllowMail->onChange = [this] { RefreshEnabling(); };
    auto* mail = new kit::FieldRows(tsMail, "pnlMail");
    pnlMail = mail;
    edFrom = mail->addEdit("edFrom", txt::From);
    edHost = mail->addEdit("edHost", txt::Host);
    edPort = mail->addEdit("edPort", txt::Port);
    edPort->setText("587");
    edPassword = mail->addEdit("edPassword", txt::Password, web::EditMode::Password);
    edBCC = mail->addEdit("edBCC", txt::BCC);
    edCC = mail->addEdit("edCC", txt::CC);
    edExpireDay = mail->addEdit("edExpireDay", txt::ExpireDay);
    chkAutoMail = mail->addCheck("chkAutoMail", txt::AutoMail);
    chkAutoMail->onChange = [this] { RefreshEnabling(); };
    edSendTime = new web::TimePicker(mail->addRow(txt::SendTime, "lbledSendTime"), "edSendTime");
    edSendTime->setCaption(txt::SendTime);
    edSendTime->setWidth(140);

    // Backup
    chkDoBackup = check(tsBackup, "chkDoBackup", txt::DoBackup);
    chkDoBackup->onChange = [this] { RefreshEnabling(); };
    edBackupCount =
        (new kit::FieldRows(tsBackup, "pnlBackup"))->addEdit("edBackupCount", txt::BackupCount);

    // File name format
    chkFileNameFormat = check(tsFileName, "chkFileNameFormat", txt::EnableFileName);
    chkFileNameFormat->onChange = [this] { RefreshEnabling(); };
    auto* fileName = new kit::FieldRows(tsFileName, "pnlFileName");
    pnlFileName = fileName;
    edPrefix = fileName->addEdit("edPrefix", txt::Prefix);
    edPostfix = fileName->addEdit("edPostfix", txt::Postfix);
    cbDateFormat = fileName->addCombo("cbDateFormat", txt::DateFormat, kDateFormats);
    cbDateSeparator = fileName->addCombo("cbDateSeparator", txt::DateSeparator, kDateSeparators);
    cbTimeFormat = fileName->addCombo("cbTimeFormat", txt::TimeFormat, kTimeFormats);
    cbNameSeparator = fileName->addCombo("cbNameSeparator", txt::NameSeparator, kNameSeparators);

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
    edFooterText->setText(s.FirmInfo.FooterText);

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
    auto* box = kit::AddGroup(pnlFileName, "sbNameParts", txt::NameParts);
    const std::pair<const char*, Text> parts[] = {
        {"chkOriginalName", Text("اسم الملف الاصلى", "Orignal File Name")},
        {"chkAddDate", Text("تاريخ الاضافة", "Add Date")},
        {"chkAddTime", Text("وقت الاضافة", "Add Time")},
        {"chkUserId", Text("رقم المستخدم", "User ID")}};
    web::CheckBox** targets[] = {&chkOriginalName, &chkAddDate, &chkAddTime, &chkUserId};
    for (int i = 0; i < 4; ++i) {
        *targets[i] = check(box, parts[i].first, parts[i].second);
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
    edFrom->setText(givenText(s.Mail.SenderAdress));
    edHost->setText(givenText(s.Mail.Host));
    edPort->setText(std::to_string(s.Mail.Port));
    edPassword->setText(givenText(s.Mail.SenderPassword).empty() ? "" : kPasswordPlaceholder);
    edBCC->setText(givenText(s.Mail.BCC));
    edCC->setText(givenText(s.Mail.CC));
    edExpireDay->setText(s.Mail.ExpireDay ? std::to_string(s.Mail.ExpireDay) : std::string());
    chkAutoMail->setChecked(s.Mail.Automatic);
    edSendTime->setTime(SendTimeToInt(s.Mail.sendTime));
    Pages->setActivePage(tsGeneral);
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
    s.FirmInfo.FooterText = edFooterText->text();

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
    if (edPassword->text() != kPasswordPlaceholder ||
        givenText(Settings.Mail.SenderPassword).empty())
        s.Mail.SenderPassword = edPassword->text();
    s.Mail.BCC = trim(edBCC->text());
    s.Mail.CC = trim(edCC->text());
    s.Mail.Automatic = chkAutoMail->checked();
    // An emptied picker means the default, midnight.
    s.Mail.sendTime = sendTimeText(edSendTime->isEmpty() ? 0 : edSendTime->time(), s.TimeAM_PM);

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
        SaveAppSettings(
            m.Conn, m.AppSettings, userId, [](const std::string& line) { AppendLogLine(line); },
            m.StartFolder);
        std::string failure;
        const TSettingsLog log = [&](const std::string& line) {
            AppendLogLine(line);
            if (failure.empty())
                failure = line;
        };
        platform::db::Transaction tx(m.Conn, platform::db::TransactionMode::Immediate);
        // The record as it was, under the user: his DateFormat and DateSeparator rows.
        SaveAppSettings(m.Conn, m.AppSettings, userId, log, m.StartFolder);
        SaveAppSettings(m.Conn, Settings, 0, log, m.StartFolder);
        if (!failure.empty()) {
            error = failure;
            return false; // rolled back
        }
        tx.commit();
    } catch (const std::exception& e) {
        AppendLogLine("Options: " + platform::db::logText(e));
        error = platform::db::userText(e, IsArabicSession());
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
