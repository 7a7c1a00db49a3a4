#pragma once
// What the connection wizards share: step 1 the engine page, step 2 the server page (or the
// embedded page, the last step for an embedded database), step 3 the database page, the bar
// with Cancel at the reading start and Prev, Next and Finish at the reading end, and the
// server page itself (host, port, the login choice and its user name and password). Only the
// current step's page shows.
#include "library/TMMConnectionSettings.h"
#include "library/Tx60MsgHolder.h"
#include "platform/web/Form.h"

#include <memory>
#include <string>
#include <vector>

namespace platform::web {
class Button;
class ComboBox;
class Edit;
class GroupBox;
class PageControl;
class Panel;
class RadioGroup;
class TabSheet;
} // namespace platform::web
class TOvikAdoConnection;

class TConnectionWizard : public platform::web::Form {
public:
    ~TConnectionWizard() override;

    // Wizard step: 1 engine, 2 server (or the embedded page), 3 server database.
    int CurrentPage = 1;
    std::unique_ptr<TOvikAdoConnection> ConnService;
    TMMConnectionSettings ConnSettings;
    Tx60MsgHolder DBDQLFx; // the wizard's messages

    platform::web::PageControl* pgCntr;
    platform::web::TabSheet *tsEngine, *tsServer, *tsDatabase, *tsAccess;
    platform::web::RadioGroup* rgEngine;
    // Step 2, server
    platform::web::Edit *CbSqlServersList, *ePort;
    platform::web::RadioGroup* rgLogin; // 0 the server's own login, 1 user name and password
    platform::web::GroupBox* gbUserPassword;
    platform::web::Edit *eUserName, *ePassword;
    // Tool bar
    platform::web::Panel* pnlButtons;
    platform::web::Button *btnCancel, *btnPrev, *btnNext, *btnFinish;

    // Next: step 2 after the engine page; step 3 (server only) once the server answers.
    void btnNextClick();
    void btnPrevClick();
    // Finish: the chosen engine's way; on success the wizard's Finished.
    virtual void btnFinishClick();
    void btnCancelClick();
    // The engine chosen on step 1 (etAccess or etSQLServer).
    virtual TMMDBEnginType EngineChosen() const = 0;

protected:
    struct Texts {
        platform::web::Text serverPage;  // the server page's title
        platform::web::Text serverLogin; // the first item of rgLogin
        platform::web::Text embedded;    // the embedded engine's item of rgEngine
        bool embeddedFirst;              // its place; the first item starts chosen
    };
    // messages: the wizard's own, besides the shared ones (items 3-6, 10, 12, 13, 18, 19).
    TConnectionWizard(platform::web::Session& session, const char* formName,
                      std::vector<MsgHolderItemRec> messages, const Texts& texts);

    // The session's connection service for the wizard's checks, and the settings it fills.
    void StartService();
    // Step 2 was entered (ConnSettings.EngineType holds the engine chosen).
    virtual void SecondStepEntered() = 0;
    // The server page before step 3: refuses (and stays) when the server does not answer.
    virtual bool ValidateServerPage() = 0;
    virtual void DatabaseStepEntered() = 0;
    // After every step change.
    virtual void StepChanged() {}
    virtual bool FinishServer() = 0;
    virtual bool FinishEmbedded() = 0;
    // A way finished well; by default the wizard closes with mrOk.
    virtual void Finished() { close(platform::web::mrOk); }

    std::string Msg(int item) const;
    void Refuse(const std::string& text);
    // Shows the page of CurrentPage and the buttons that step offers.
    void ShowStep();
    // Enables the user name and password when the login choice asks for them.
    virtual void ApplyLoginChoice();
    // Server name, port and (for a user login) user name are given; refuses otherwise.
    bool ServerFieldsGiven();
    // The database named in combo (trimmed) when it is one of its items; refuses otherwise.
    bool ListedDatabase(const platform::web::ComboBox* combo, std::string& name);
};
