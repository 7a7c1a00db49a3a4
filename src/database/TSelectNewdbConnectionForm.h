#pragma once
// "Select Connection": picks an existing database for the object-table migration to read
// from. It only chooses and checks; it creates, changes and saves nothing, and keeps no
// connection open. Step 1 chooses the engine; the server path names a PostgreSQL server
// (host, port, login) and one of its databases; the embedded path names an SQLite file inside
// the data folder (typed relative to it, or uploaded into its "Temp" folder).
//
// The result is SourceParams: keyword/value parameters, never a spliced connection string.
// SourceConnectionString is the readable description of the same source (no password).
#include "database/ConnectionWizard.h"
#include "platform/db/Connection.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace platform::web {
class CheckBox;
class ComboBox;
class FileUpload;
struct UploadedFile;
} // namespace platform::web

class TSelectNewdbConnectionForm : public TConnectionWizard {
public:
    explicit TSelectNewdbConnectionForm(platform::web::Session& session);
    ~TSelectNewdbConnectionForm() override;


    // Set by a successful Finish.
    platform::db::ConnectionParams SourceParams;
    std::string SourceConnectionString;

    enum { engServer = 0, engEmbedded = 1 }; // items of rgEngine

    // Step 3, server database
    platform::web::CheckBox* rbExistedDB;
    platform::web::GroupBox* gbExistedDB;
    platform::web::ComboBox* ExistingSQLDbName;
    // Step 2, embedded database
    platform::web::CheckBox* rbExistedDB_A;
    platform::web::GroupBox* gbExisted_A;
    platform::web::Edit* ExistedAccessDBName; // a path inside the data folder
    platform::web::FileUpload* btnSelectAccessDB_A;


    TMMDBEnginType EngineChosen() const override;
    // The embedded file a path typed relative to the data folder names; empty (with the
    // reason in why) when it is absolute, climbs out of the folder or leaves it through a
    // symbolic link.
    std::filesystem::path FileInsideDataFolder(const std::string& typed, std::string& why) const;

private:
    std::string Txt(const std::string& arabic, const std::string& english) const;
    void ApplyLoginChoice() override;
    bool ValidateServerPage() override;
    void SecondStepEntered() override;
    void DatabaseStepEntered() override;
    void StepChanged() override { ExistedChanged(); }
    void ExistedChanged();
    void FillServerLogin();
    bool FinishServer() override;
    bool FinishEmbedded() override;
    void Uploaded(const std::vector<platform::web::UploadedFile>& files);
};

// The session's picker, created on first use (and again after it was closed).
TSelectNewdbConnectionForm& SelectNewdbConnectionForm();
// Shows the picker modally and returns at once. Callback receives the picker and its result:
// 1 after Finish (read SourceParams), 2 after Cancel.
void ShowSelectNewdbConnection(std::function<void(TSelectNewdbConnectionForm&, int)> Callback);
