#pragma once
// The session context: what every screen and service may know of the session whose event
// runs: its connection, language, logged-in user and rights, settings record, folders and the
// last error text. It sits below the shared procedures (common/) so that they, the rights
// layer, the domain services and the screens reach the session without knowing the shell.
//
// The shell's TUniMainModule is this context's facade: it derives from it, adds the program's
// forwarding methods (store, correspondence, custom data) and implements the hooks below.
// Helpers made by higher layers (rights objects, the connection service, the report module)
// are held here by shared pointer to a declared class, so this header includes nothing above
// the library.
#include "library/TAppSetupDataRec.h"
#include "library/TzSecUserInfo.h"
#include "platform/web/Session.h"

#include <array>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class Tx11AdoConnection;
class Tx60MsgHolder;
class TFolderDocSecurity;
class TdocSecurity;
class TUserSecurity;
class TOvikAdoConnection;
class TDataFrTools;

// The translation dispatcher: the session's screens follow its language.
struct TLangDispatcher {
    std::array<std::string, 2> Languages{"English", "Arabic"};
    int ActiveIndex = 0; // 0 English (the default), 1 Arabic
    const std::string& ActiveLanguage() const { return Languages[ActiveIndex]; }
};

class SessionContext : public platform::web::SessionModule {
    // Declared first: the reference fields below are bound to these parts.
    struct Parts;
    std::unique_ptr<Parts> context_parts_;

public:
    // startFolder: the program folder (holds Quarrimel.ini and files/).
    SessionContext(platform::web::Session& session, std::filesystem::path startFolder);
    ~SessionContext() override;
    SessionContext(const SessionContext&) = delete;
    SessionContext& operator=(const SessionContext&) = delete;

    platform::web::Session& session() const { return session_; }

    bool LangRTL = false; // True: Arabic
    Tx11AdoConnection& Conn;
    TLangDispatcher siLangDispatcher1;
    Tx60MsgHolder& Provs; // the named SQL templates (GetProvSQL)
    std::string LastErrorText;
    std::array<std::string, 4> LangKeyParts;
    std::shared_ptr<TFolderDocSecurity> FolderDocSecurity;
    TzSecUserInfo ActingUserInfo;
    bool IsEmployeeLogin = false;
    // The session gave the setup code of the start option: it may replace the saved
    // connection although nobody is logged in.
    bool ConnectionSetupGranted = false;
    std::shared_ptr<TUserSecurity> UserSecurity;
    TzSecUserInfo LoginUserInfo; // User_id 0: nobody is logged in
    TSecEmp LoginEmp;
    std::vector<TzSecUsersFormPreviliges> ScreenRights;
    std::string DataFolder;  // with a trailing "/"
    std::string StartFolder; // with a trailing "/"
    TAppSetupDataRec AppSettings;
    std::shared_ptr<TOvikAdoConnection> ConnectionService;
    std::shared_ptr<TdocSecurity> DocSecurity;
    // The session's report module (common/TDataFrTools.h); screens reach it through
    // DataFrTools().
    std::shared_ptr<TDataFrTools> ReportModule;

    // Start and data folders (DatabasePath.ini), library paths and the language of the
    // client's address. Touches no database.
    void PrepareSession();

    // --- Hooks the facade implements (a bare context, as in the lower layers' tests, has no
    // upgrade chain and no connection service) ----------------------------------------------
    // Runs the schema upgrade chain on Conn; a refused or failed upgrade throws.
    virtual void UpgradeDB() {}
    // Connects the session through the connection service (its wizard when there is no saved
    // connection), then upgrades the database; False when it could not connect (after the
    // service's box). A bare context has no service: True only when Conn is open already.
    virtual bool ConnectAndUpgradeDB();

    // --- Language -----------------------------------------------------------------------------
    void GetLangKey(const std::string& a, const std::string& b, const std::string& c,
                    const std::string& d, std::string& key);
    void LoadLanguage(const std::string& a, const std::string& b, const std::string& c,
                      const std::string& d);
    void ArEnText(const std::string& arabicText, const std::string& englishText,
                  std::string& text) const;

    bool IsConnected() const;
    void GetLastErrorText(std::string& text) const { text = LastErrorText; }
    // The template whose name matches (case and surrounding blanks ignored); "" when none.
    void GetProvSQL(const std::string& name, std::string& sql) const;
    int TodayInt() const;
    int NowTimeInt() const;

    // The session's own cache folder (files/cache/<random>/ under the start folder), made on
    // first use and removed with its files when the session ends.
    const std::string& CacheFolder();

    // The data folder resolved from a "current" value of DatabasePath.ini against the start
    // folder (both with "/"); ends with "/".
    static std::string ResolveDataFolder(const std::string& startFolder, const std::string& value);

private:
    platform::web::Session& session_;
    std::filesystem::path startPath_;
    std::string cacheFolder_;
};

// The context of the session whose event the calling thread runs. Throws std::logic_error
// outside a session event or when the session has no context.
SessionContext& CurrentSession();
// The same, or nullptr (for code that must never raise, such as logs and boxes).
SessionContext* CurrentSessionOrNull();

// Makes a bare context (no facade), installs it in the session and prepares it; the start
// folder is the application's program folder. For programs and tests of the layers below the
// shell; the program itself makes its TUniMainModule through CreateSessionModule.
SessionContext& CreateSessionContext(platform::web::Session& session);

// The library's boxes (connection, message tables) show in the browser of the session whose
// event runs; outside a session a question gets its default answer. Installed once per process.
void InstallServerBoxSink();

// One line of the application log for the context's own failures. The log lives in common/
// (common/AppLog.h), which installs itself here when the program starts; before that, and in
// programs without it, the line is dropped.
void SetSessionLogSink(std::function<void(const std::string&)> sink);
void SessionLogLine(const std::string& line);
