#pragma once
// "Select Connection": picks an existing database for the object-table migration to read
// from. It only chooses and checks; it creates, changes and saves nothing, and keeps no
// connection open. Step 1 chooses the engine; the server path names a PostgreSQL server
// (host, port, login) and one of its databases; the embedded path names an SQLite file inside
// the data folder (typed relative to it, or uploaded into its "Temp" folder).
//
// The result is SourceParams: keyword/value parameters, never a spliced connection string.
// SourceConnectionString is the readable description of the same source (no password).
#include "library/TMMConnectionSettings.h"
#include "library/Tx60MsgHolder.h"
#include "platform/db/Connection.h"
#include "platform/web/Form.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace platform::web {
class Button;
class CheckBox;
class ComboBox;
class Edit;
class FileUpload;
class GroupBox;
class PageControl;
class Panel;
class RadioGroup;
class TabSheet;
struct UploadedFile;
} // namespace platform::web
class TOvikAdoConnection;

class TSelectNewdbConnectionForm : public platform::web::Form {
public:
    explicit TSelectNewdbConnectionForm(platform::web::Session& session);
    ~TSelectNewdbConnectionForm() override;

    // Wizard step: 1 engine, 2 server (or the embedded page), 3 server database.
    int CurrentPage = 1;
    std::unique_ptr<TOvikAdoConnection> ConnService;
    TMMConnectionSettings ConnSettings;
    Tx60MsgHolder DBDQLFx;

    // Set by a successful Finish.
    platform::db::ConnectionParams SourceParams;
    std::string SourceConnectionString;

    enum { engServer = 0, engEmbedded = 1 }; // items of rgEngine

    platform::web::PageControl* pgCntr;
    platform::web::TabSheet *tsEngine, *tsServer, *tsDatabase, *tsAccess;
    platform::web::RadioGroup* rgEngine;
    // Step 2, server
    platform::web::Edit *CbSqlServersList, *ePort;
    platform::web::RadioGroup* rgLogin; // 0 the server's own login, 1 user name and password
    platform::web::GroupBox* gbUserPassword;
    platform::web::Edit *eUserName, *ePassword;
    // Step 3, server database
    platform::web::CheckBox* rbExistedDB;
    platform::web::GroupBox* gbExistedDB;
    platform::web::ComboBox* ExistingSQLDbName;
    // Step 2, embedded database
    platform::web::CheckBox* rbExistedDB_A;
    platform::web::GroupBox* gbExisted_A;
    platform::web::Edit* ExistedAccessDBName; // a path inside the data folder
    platform::web::FileUpload* btnSelectAccessDB_A;
    // Tool bar
    platform::web::Panel* pnlButtons;
    platform::web::Button *btnCancel, *btnPrev, *btnNext, *btnFinish;

    void btnNextClick();
    void btnPrevClick();
    void btnFinishClick();
    void btnCancelClick();

    TMMDBEnginType EngineChosen() const;
    // The embedded file a path typed relative to the data folder names; empty (with the
    // reason in why) when it is absolute, climbs out of the folder or leaves it through a
    // symbolic link.
    std::filesystem::path FileInsideDataFolder(const std::string& typed, std::string& why) const;

private:
    std::string Msg(int item) const;
    std::string Txt(const std::string& arabic, const std::string& english) const;
    void Refuse(const std::string& text);
    void ShowStep();
    void ApplyLoginChoice();
    bool ValidateServerPage();
    void ExistedChanged();
    void FillServerLogin();
    bool FinishServer();
    bool FinishEmbedded();
    void Uploaded(const std::vector<platform::web::UploadedFile>& files);
};

// The session's picker, created on first use (and again after it was closed).
TSelectNewdbConnectionForm& SelectNewdbConnectionForm();
// Shows the picker modally and returns at once. Callback receives the picker and its result:
// 1 after Finish (read SourceParams), 2 after Cancel.
void ShowSelectNewdbConnection(std::function<void(TSelectNewdbConnectionForm&, int)> Callback);
