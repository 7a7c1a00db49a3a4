#pragma once
// "New Connection": the wizard a session shows when it has no usable saved connection. Step 1
// chooses the engine (the embedded SQLite file first and preselected, so a fresh installation
// needs no database server) and the first group and administrator of a new database. The
// embedded path then creates a new file in the data folder, adopts an uploaded file of this
// system, or migrates an uploaded one into a new file. The server path names a PostgreSQL
// server (host, port, login) and then creates a database on it, chooses one of its databases,
// or migrates an uploaded embedded database into a new one. Finish saves the named connection
// to "Database.ini" and [Connection] "DataSource"; the next connect of a session uses it.
#include "library/TMMConnectionSettings.h"
#include "library/Tx60MsgHolder.h"
#include "platform/web/Form.h"

#include <filesystem>
#include <map>
#include <memory>
#include <string>

namespace platform::web {
class Button;
class CheckBox;
class ComboBox;
class Edit;
class FileUpload;
class GroupBox;
class Label;
class PageControl;
class Panel;
class ProgressBar;
class RadioGroup;
class TabSheet;
struct UploadedFile;
} // namespace platform::web
class TOvikAdoConnection;

class TSelectNewConnectionForm : public platform::web::Form {
public:
    explicit TSelectNewConnectionForm(platform::web::Session& session);
    ~TSelectNewConnectionForm() override;

    // Wizard step: 1 engine, 2 server (or the embedded page), 3 server database.
    int CurrentPage = 1;
    std::unique_ptr<TOvikAdoConnection> ConnService;
    TMMConnectionSettings ConnSettings;
    Tx60MsgHolder DBDQLFx; // the wizard's messages, items 1-22

    // Items of rgEngine, rgDbChoice and rgDbChoice_A.
    enum { engEmbedded = 0, engServer = 1 };
    enum { chNew = 0, chExisting = 1, chMigrate = 2, chAttach = 3 };

    platform::web::PageControl* pgCntr;
    platform::web::TabSheet *tsEngine, *tsServer, *tsDatabase, *tsAccess;
    // Step 1
    platform::web::RadioGroup* rgEngine;
    platform::web::GroupBox* gbAdmin;
    platform::web::Edit *AdminGroup, *UserName, *Password1, *Password2;
    // Step 2, server
    platform::web::Edit *CbSqlServersList, *ePort;
    platform::web::RadioGroup* rgLogin; // 0 the server's own login, 1 user name and password
    platform::web::GroupBox* gbUserPassword;
    platform::web::Edit *eUserName, *ePassword;
    // Step 3, server database
    platform::web::Edit* XDBDesc;
    platform::web::RadioGroup* rgDbChoice;
    platform::web::GroupBox *gbNewDB, *gbExistedDB, *gbMigration, *gbAttach;
    platform::web::Edit* xNewDBName;
    platform::web::ComboBox* ExistingSQLDbName;
    platform::web::FileUpload* fuMigration;
    platform::web::Edit *MigrationDBAccessName, *MAccessAdminUserName,
        *MigrationAccessAdminPassword, *MigrationSQLDBName;
    platform::web::Label* lbAttach;
    platform::web::ProgressBar* pbMigration;
    // Step 2, embedded database
    platform::web::Edit* XDBDesc_A;
    platform::web::RadioGroup* rgDbChoice_A;
    platform::web::GroupBox *gbNewDB_A, *gbExisted_A, *gbMigration_A;
    platform::web::Edit *xNewDBName_A, *xDBPath_A;
    platform::web::FileUpload* fuExisted_A;
    platform::web::Edit *ExistedAccessDBName, *xAdoptDBName_A;
    platform::web::FileUpload* fuMigration_A;
    platform::web::Edit *MigrationDBAccessName2, *MAccessAdminUserName2,
        *MigrationAccessAdminPassword2, *xNewDBName_A_2, *xDBPath_A_2;
    platform::web::ProgressBar* pbMigration_A;
    // Tool bar
    platform::web::Panel* pnlButtons;
    platform::web::Button *btnCancel, *btnPrev, *btnNext, *btnFinish;

    void btnNextClick();
    void btnPrevClick();
    void btnFinishClick();
    void btnCancelClick();

    // The engine chosen on step 1 (etAccess or etSQLServer).
    TMMDBEnginType EngineChosen() const;

private:
    std::string Msg(int item) const;
    void Refuse(const std::string& text);
    void ShowStep();
    void ResetAccessPage();
    void ResetDatabasePage();
    void ChoiceChanged();
    void ChoiceChanged_A();
    void ApplyLoginChoice();
    bool ValidateServerPage();
    void FillDatabaseList();
    void FillServerLogin(TMMConnectionSettings& s) const;
    bool CheckFirstAdmin();
    bool FinishServer();
    bool FinishEmbedded();
    void Uploaded(platform::web::Edit* target, platform::web::Edit* nameEdit,
                  const std::vector<platform::web::UploadedFile>& files);
    void RemoveUploads();

    // The uploaded file behind a path edit (the edit shows only the file's original name, so
    // nothing the browser sends can name another file of the server). The files wait in
    // files/Temp/ and are removed when the wizard ends, whatever happened.
    std::filesystem::path UploadOf(const platform::web::Edit* edit) const;
    std::map<const platform::web::Edit*, std::filesystem::path> uploads_;
};

// The session's wizard, created on first use (and again after it was closed).
TSelectNewConnectionForm& SelectNewConnectionForm();
