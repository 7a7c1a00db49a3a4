// The store context of a session: its connection, rights, settings and logs.
#include "domain/documents/DocStoreServices.h"

#include "common/AppLog.h"
#include "common/AppSettings.h"
#include "common/FileNames.h"
#include "common/TextUtils.h"
#include "library/DocCompression.h"
#include "library/TDGCompressor.h"
#include "library/Tx11AdoConnection.h"
#include "platform/db/Currency.h"
#include "platform/db/Dialect.h"
#include "platform/db/Error.h"
#include "platform/db/Keys.h"
#include "platform/db/QueryResult.h"
#include "platform/db/Transaction.h"
#include "domain/documents/DocStoreFiles.h"
#include "domain/documents/FolderServices.h"
#include "session/SessionContext.h"

#if __has_include("security/TFolderDocSecurity.h")
#include "security/TFolderDocSecurity.h"
#define QM_HAVE_FOLDER_DOC_SECURITY 1
#endif

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <ctime>
#include <exception>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <random>
#include <set>
#include <system_error>

namespace fs = std::filesystem;
using platform::db::Currency;
using platform::db::Transaction;
using platform::db::TransactionMode;
using platform::db::Variant;
using namespace docstore;

// --- The session module's context --------------------------------------------------------------

namespace {

#ifdef QM_HAVE_FOLDER_DOC_SECURITY
class ModuleRights : public IStoreRights {
public:
    explicit ModuleRights(SessionContext& m) : m_(m) {}
    TFolderDocSecurity& sec()
    {
        if (!m_.FolderDocSecurity)
            m_.FolderDocSecurity = std::make_shared<TFolderDocSecurity>(m_.Conn);
        return *m_.FolderDocSecurity;
    }
    TzSecUserInfo GetUserFolderDocPermissions(int u, int f, int d, TCurrencyId t) override
    {
        return sec().GetUserFolderDocPermissions(m_.Conn, u, f, d, t);
    }
    bool IntilizeUserFolderPerm(int u, int f) override
    {
        return sec().IntilizeUserFolderPerm(m_.Conn, u, f);
    }
    bool DelUserDocPermAfetrDeleteDoc(int u, int f, int d, TCurrencyId t) override
    {
        return sec().DelUserDocPermAfetrDeleteDoc(m_.Conn, u, f, d, t);
    }
    bool DelUserFolderPermAfetrDeleteFolder(int u, int f) override
    {
        return sec().DelUserFolderPermAfetrDeleteFolder(m_.Conn, u, f);
    }
    bool ChangeDocParentIDPerm(int u, int o, int n, int d) override
    {
        return sec().ChangeDocParentIDPerm(m_.Conn, u, o, n, d);
    }
    std::string ErrorMsg() const override
    {
        return m_.FolderDocSecurity ? m_.FolderDocSecurity->ErrorMsg : std::string();
    }

private:
    SessionContext& m_;
};
#else
// Stand-in until the rights layer is part of the program: every right is refused, so no
// store service writes without a rights test.
class ModuleRights : public IStoreRights {
public:
    explicit ModuleRights(SessionContext&) {}
    TzSecUserInfo GetUserFolderDocPermissions(int, int, int, TCurrencyId) override { return {}; }
    bool IntilizeUserFolderPerm(int, int) override { return false; }
    bool DelUserDocPermAfetrDeleteDoc(int, int, int, TCurrencyId) override { return false; }
    bool DelUserFolderPermAfetrDeleteFolder(int, int) override { return false; }
    bool ChangeDocParentIDPerm(int, int, int, int) override { return false; }
    std::string ErrorMsg() const override { return "The rights service is not available"; }
};
#endif

} // namespace

TModuleStoreContext::TModuleStoreContext(SessionContext& m)
    : rights_(std::make_unique<ModuleRights>(m))
{
    ctx_.reset(new TStoreContext{m.Conn, m.LastErrorText, m.ActingUserInfo, *rights_, m.LangRTL});
    SessionContext* mp = &m;
    ctx_->StorageRoot = [mp] {
        LoadAppSettings(mp->Conn, mp->AppSettings, 0, 0, mp->StartFolder);
        return mp->AppSettings.Storage_path;
    };
    ctx_->SecLog = [mp](int user, int sec, int folder, int doc, const std::string& remark) {
        WriteSecLog(&mp->Conn, user, sec, folder, doc, remark);
    };
    ctx_->AppLog = [](const std::string& line) { AppendLogLine(line); };
    ctx_->FormatName = [](const std::string& n, const std::string& u, std::string& out) {
        FormatDocFileName(n, u, out);
    };
    if (m.Conn.Connected())
        RecoverStoreOnFirstUse(m.Conn, ctx_->StorageRoot, ctx_->AppLog);
}

TModuleStoreContext::~TModuleStoreContext() = default;

TDocStore TModuleStoreContext::docs()
{
    return TDocStore(*ctx_);
}

TFolderStore TModuleStoreContext::folders()
{
    return TFolderStore(*ctx_);
}
