#pragma once
// The program options: correspondence numbering, firm data, the mail sender and the format of
// stored file names. The screen edits a private copy of the session's settings record; OK
// checks the values, writes the copy to the Settings table in one transaction and makes it the
// session's record. The mail password never travels to the browser: a stored one shows as a
// placeholder and is kept while the placeholder is left as it is.
#include "library/TAppSetupDataRec.h"
#include "platform/web/Form.h"

#include <string>
#include <vector>

namespace platform::web {
class Button;
class CheckBox;
class ComboBox;
class Edit;
class PageControl;
class Panel;
class TabSheet;
class TimePicker;
} // namespace platform::web

class TSetupOptionGeneral : public platform::web::Form {
public:
    static constexpr const char* kFormName = "SetupOptionGeneral";
    // What the password edit holds while the stored password is left unchanged.
    static constexpr const char* kPasswordPlaceholder = "********";

    // Closes itself at once without the right "Options_Edit"/"Open" or when nobody is logged in.
    explicit TSetupOptionGeneral(platform::web::Session& session);

    TAppSetupDataRec Settings; // the working copy

    platform::web::PageControl* Pages = nullptr;
    platform::web::TabSheet* tsGeneral = nullptr;
    platform::web::TabSheet* tsFirm = nullptr;
    platform::web::TabSheet* tsMail = nullptr;
    platform::web::TabSheet* tsSMS = nullptr;
    platform::web::TabSheet* tsSharepoint = nullptr;
    platform::web::TabSheet* tsFileName = nullptr;
    platform::web::TabSheet* tsBackup = nullptr;

    // General options
    platform::web::CheckBox* chkEachDept = nullptr;
    platform::web::CheckBox* chkEachType = nullptr;
    platform::web::CheckBox* chkCustomSerial = nullptr;
    platform::web::Panel* pnlSerial = nullptr;
    platform::web::ComboBox* cbPart1 = nullptr;
    platform::web::ComboBox* cbPart2 = nullptr;
    platform::web::ComboBox* cbPart3 = nullptr;
    platform::web::Edit* edDigits1 = nullptr;
    platform::web::Edit* edDigits2 = nullptr;
    platform::web::Edit* edDigits3 = nullptr;
    platform::web::ComboBox* cbSeparator = nullptr;
    platform::web::CheckBox* chkUseHijri = nullptr;     // hidden
    platform::web::CheckBox* chkDisallowEdit = nullptr; // hidden
    // Firm setup
    platform::web::Edit* edFirmName = nullptr;
    platform::web::Edit* edAddress = nullptr;
    platform::web::Edit* edPhone = nullptr;
    platform::web::Edit* edFax = nullptr;
    platform::web::Edit* edFooterText = nullptr;
    // Mail sender
    platform::web::CheckBox* chkAllowMail = nullptr;
    platform::web::Panel* pnlMail = nullptr;
    platform::web::Edit* edFrom = nullptr;
    platform::web::Edit* edHost = nullptr;
    platform::web::Edit* edPort = nullptr;
    platform::web::Edit* edPassword = nullptr;
    platform::web::Edit* edBCC = nullptr;
    platform::web::Edit* edCC = nullptr;
    platform::web::Edit* edExpireDay = nullptr; // loaded, not saved
    platform::web::CheckBox* chkAutoMail = nullptr;
    platform::web::TimePicker* edSendTime = nullptr;
    // Backup (hidden page)
    platform::web::CheckBox* chkDoBackup = nullptr;
    platform::web::Edit* edBackupCount = nullptr;
    // File name format
    platform::web::CheckBox* chkFileNameFormat = nullptr;
    platform::web::Panel* pnlFileName = nullptr;
    platform::web::Edit* edPrefix = nullptr;
    platform::web::Edit* edPostfix = nullptr;
    platform::web::ComboBox* cbDateFormat = nullptr;
    platform::web::ComboBox* cbDateSeparator = nullptr;
    platform::web::ComboBox* cbTimeFormat = nullptr;
    platform::web::ComboBox* cbNameSeparator = nullptr;
    platform::web::CheckBox* chkOriginalName = nullptr; // always on
    platform::web::CheckBox* chkAddDate = nullptr;
    platform::web::CheckBox* chkAddTime = nullptr;
    platform::web::CheckBox* chkUserId = nullptr;

    platform::web::Button* btnOk = nullptr;
    platform::web::Button* x11BitBtn1 = nullptr; // Cancel

    // Reloads the session's settings (user 0, department 0) and fills the controls.
    void Load();
    // Enables each panel after its check box.
    void RefreshEnabling();
    // The controls' values checked and copied into Settings. Empty when they are acceptable,
    // else the first refusal in the session's language.
    std::string ReadControls();
    // OK: refuses with a box when a value is not acceptable; otherwise saves and closes.
    void Button_Click();
    // Writes Settings (and the record it replaces) in one transaction and makes it the
    // session's record. False, with the reason in error, when nothing was saved.
    bool Save(std::string& error);

    // Items of the serial-part selectors, the file-name selectors and the separator.
    static const std::vector<std::string>& SerialPartItems();

private:
    std::string iniPrinter_, iniPrinterIndex_, iniScanner_, iniScannerIndex_;
};

// The screen right "Options_Edit"/"Open" refused: the refusal message and the silent abort;
// otherwise the session's options screen, shown modally. Registered as "OpenGeneralSettings".
void ShowSetupOptionGeneral();
