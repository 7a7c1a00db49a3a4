#pragma once
// "New Connection": the wizard a session shows when it has no usable saved connection. Step 1
// chooses the engine (the embedded SQLite file first and preselected, so a fresh installation
// needs no database server) and the first group and administrator of a new database. The
// embedded path then creates a new file in the data folder, adopts an uploaded file of this
// system, or migrates an uploaded one into a new file. The server path names a PostgreSQL
// server (host, port, login) and then creates a database on it, chooses one of its databases,
// or migrates an uploaded embedded database into a new one. Finish saves the named connection
// to "Database.ini" and [Connection] "DataSource"; the next connect of a session uses it.
#include "database/ConnectionWizard.h"

#include <filesystem>
#include <map>
#include <memory>
#include <string>

namespace platform::web {
class ComboBox;
class FileUpload;
class Label;
class ProgressBar;
struct UploadedFile;
} // namespace platform::web

class TSelectNewConnectionForm : public TConnectionWizard {
public:
    explicit TSelectNewConnectionForm(platform::web::Session& session);
    ~TSelectNewConnectionForm() override;


    // Items of rgEngine, rgDbChoice and rgDbChoice_A.
    enum { engEmbedded = 0, engServer = 1 };
    enum { chNew = 0, chExisting = 1, chMigrate = 2, chAttach = 3 };

    // Step 1
    platform::web::GroupBox* gbAdmin;
    platform::web::Edit *AdminGroup, *UserName, *Password1, *Password2;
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

    TMMDBEnginType EngineChosen() const override;
    // Finish only for a session that may replace the saved connection.
    void btnFinishClick() override;

private:
    void SecondStepEntered() override;
    void DatabaseStepEntered() override;
    void Finished() override;
    void ResetAccessPage();
    void ResetDatabasePage();
    void ChoiceChanged();
    void ChoiceChanged_A();
    bool ValidateServerPage() override;
    void FillDatabaseList();
    void FillServerLogin(TMMConnectionSettings& s) const;
    bool CheckFirstAdmin();
    bool FinishServer() override;
    bool FinishEmbedded() override;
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
