#include "session/SessionContext.h"

#include "library/DateTimeUtils.h"
#include "library/IntDates.h"
#include "library/LibPaths.h"
#include "library/LibUtils.h"
#include "library/ServerBoxes.h"
#include "library/Tx11AdoConnection.h"
#include "library/Tx60MsgHolder.h"
#include "platform/ini/IniFile.h"
#include "platform/web/Application.h"
#include "platform/web/Dialogs.h"
#include "platform/web/Session.h"

#include <algorithm>
#include <functional>
#include <cctype>
#include <mutex>
#include <stdexcept>

using platform::web::Session;

namespace {

std::string withSlash(std::string s)
{
    if (s.empty() || s.back() != '/')
        s += '/';
    return s;
}

// The named SQL templates; a template that callers append to keeps a trailing blank.
std::vector<MsgHolderItemRec> provItems()
{
    return {
        {1, "Folders", "Select * From Folders ORDER BY parent_ID, [Folder_id]"},
        {2, "Doc_Ver", "Select * From Doc_ver"},
        {3, "Doc_Store", "Select * From Doc_Store Where Folder_id = "},
        {4, "DocList",
         "SELECT distinct Doc_Store.Doc_id,Doc_Store.Treatment_id,Doc_Store.Doc_type,"
         "Doc_Store.Doc_name,Doc_Store.Folder_id,Doc_Store.Dept_id,Doc_Store.Emp_id,"
         "Doc_Store.Class_id,Doc_Store.Parent_Class_ID,Doc_Store.Remarks,Doc_Store.Shortcut,"
         "Doc_Store.Link_id,Doc_Store.Status_id,Doc_Store.Status_date,Doc_Store.Doc_path,"
         "Doc_Store.Locked,Doc_Store.User_id,Doc_Store.Doc_ver,Doc_Store.Flow_ID,"
         "Doc_Store.Doc_Archived,Doc_Store.Owner_USer_ID,Doc_Store.Current_Assignment_Id,"
         "Doc_Store.State,Doc_Store.State_ID, Doc_Ver.Doc_size, secUsers.User_name,"
         "Sec1.User_name as lockUserName ,[Folders].[Caption], [Classes].[Class_name],"
         "[Folders].[Parent_id] FROM ((( ( Doc_Store INNER JOIN Doc_Ver ON (Doc_Store.Doc_id = "
         "Doc_Ver.Doc_id AND Doc_Store.Doc_ver = Doc_Ver.Doc_ver and Doc_Store.folder_Id = "
         "Doc_Ver.folder_Id ) inner JOIN secUsers ON Doc_Ver.User_id = secUsers.User_id ) inner "
         "join [SecFolderDoc] on (Doc_Store.folder_Id= [SecFolderDoc].Folder_Id) )LEFT OUTER "
         "JOIN secUsers as Sec1 ON Doc_Store.User_id = Sec1.User_id )left join [Folders] on "
         "([Doc_Store].Folder_Id= Folders.Folder_ID)) left join [Classes] on "
         "(Doc_Store.Class_ID=[Classes].Class_Id) WHERE "},
        {5, "Doc_Classes", "Select * From Classes Order By Class_name"},
        {6, "Value_Lists", "Select * from ValueLists"},
        {7, "Value_ListD", "Select * From ValueListsD where List_id = "},
        {8, "Class_Fields", "Select * From [ClassFields] where [ClassFields].[Class_id] = "},
        {9, "Custom_Fields", "Select * From CustomFields"},
        {10, "Keywords", "select * from Keywords where Doc_id = "},
        {11, "ClassData",
         "select ClassFields.Field_id ,ClassFields.Class_id ,[ClassFields].[Allow_Inhirit], "
         "CustomFields.Field_name,CustomFields.Data_type,CustomFields.List_id, "
         "CustomFields.Duplicate from ClassFields inner join CustomFields on "
         "(ClassFields.Field_id=CustomFields.Field_id) WHERE ClassFields.Class_id "},
        {12, "Doc_Search",
         "Select distinct [Doc_Store].[Doc_id], [Doc_Store].[Doc_type] , [Doc_Store].[Doc_name] , "
         "[Doc_Store].[Class_id] , [Doc_Store].[Folder_id] , [Doc_Store].[Remarks] , "
         "[Doc_Store].[Status_id] , [Doc_Store].[Status_date] , [Doc_Store].[Doc_path] , "
         "[Doc_Store].[Locked] , [Doc_Store].[User_id] , [Doc_Store].[Doc_ver] , "
         "[Doc_Store].[Link_id] , [Doc_Store].[Shortcut],[Folders].[Caption], "
         "[Classes].[Class_name] From ( (( [Doc_Store] left join [Keywords] "
         "on([Doc_Store].[Doc_id]=[Keywords].doc_ID) ) left join [Folders] on "
         "([Doc_Store].Folder_Id= Folders.Folder_ID) ) left join [Classes] on "
         "(Doc_Store.Class_ID=[Classes].Class_Id) )inner join [SecFolderDoc] on "
         "(Doc_Store.folder_Id= [SecFolderDoc].Folder_Id) "},
        {13, "SecUser", "Select * From secUsers "},
        {14, "Doc_His",
         "Select [Doc_Ver].[Doc_id] , [Doc_Ver].[Doc_ver] , [Doc_Ver].[Date_in] , "
         "[Doc_Ver].[Doc_map] , [Doc_Ver].[Doc_size] , [Doc_Ver].[Doc_CRC] , [Doc_Ver].[Remarks] "
         ",[Doc_Ver].[Folder_ID] as VerFolder_ID,[Doc_Ver].Time_In , [Doc_Ver].[User_id], "
         "[Doc_Store].[Doc_type] , [Doc_Store].[Doc_name] , [Doc_Store].[Folder_id] , "
         "[Doc_Store].[Class_id] , [Doc_Store].[Shortcut] , [Doc_Store].[Link_id] , "
         "[Doc_Store].[Remarks] as GenRemark, [Doc_Store].[Status_id] , [Doc_Store].[Status_date] "
         ", [Doc_Store].[Doc_path] , [Doc_Store].[Locked] , [Doc_Store].[Doc_ver] as CurrentVer, "
         "[Classes].[Class_name],[secUsers].[User_name],[F].[Caption],[F1].[Caption] As "
         "VerCaption From ((( ( [Doc_Ver] inner join Doc_Store on "
         "(Doc_ver.Doc_Id=Doc_Store.Doc_ID) )left join Classes on ( "
         "Doc_Store.Class_ID=Classes.Class_ID ) ) left join [secUsers] on ( "
         "[Doc_Ver].[User_id]=secUsers.User_ID ) )Left join Folders As F on "
         "(Doc_store.Folder_Id=F.Folder_ID) )Left join Folders As F1 on "
         "(Doc_Ver.Folder_Id=F1.Folder_ID) Where "},
        {15, "User_log",
         "Select [secLog].[Log_date] , [secLog].[Log_time] , [secLog].[User_id] , "
         "[secLog].[Op_security] , [secLog].[Op_folder] , [secLog].[Op_doc] , "
         "[secLog].[OP_Remarks] ,[secUsers].[User_name] From [secLog] inner join secUsers on ( "
         "SecLog.User_Id=secUsers.User_ID) "},
        {16, "SecFolderDoc",
         "Select [SecFolderDoc].[User_id] ,[secUsers].[User_name], [SecFolderDoc].[Folder_ID] , "
         "[SecFolderDoc].[Doc_ID] , [SecFolderDoc].[Folder_perm] , [SecFolderDoc].[Doc_perm] "
         "From [SecFolderDoc] inner join [secUsers] on "
         "([SecFolderDoc].[User_id]=[secUsers].[User_id]) where "},
        {17, "FolderDetails",
         "SELECT distinct [Doc_Store].[Doc_id] , [Doc_Store].[Doc_type] , [Doc_Store].[Doc_name] "
         ", [Folders].[Folder_id] , [Doc_Store].[Class_id] , [Doc_Store].[Remarks] , "
         "[Doc_Store].[Shortcut] , [Doc_Store].[Link_id] , [Doc_Store].[Status_id] , "
         "[Doc_Store].[Status_date] , [Doc_Store].[Doc_path] , [Doc_Store].[Locked] , "
         "[Doc_Store].[User_id] , [Doc_Store].[Doc_ver] , Doc_Ver.Doc_size, secUsers.User_name,"
         "Sec1.User_name as lockUserName ,[Folders].[Caption], [Classes].[Class_name],"
         "[Folders].[Parent_id],[Folders].[Folder_Code] FROM ((( ( [Folders] left join Doc_Store "
         "on ([Folders].Folder_Id= Doc_Store.Folder_ID)) left JOIN Doc_Ver ON Doc_Store.Doc_id = "
         "Doc_Ver.Doc_id AND Doc_Store.Doc_ver = Doc_Ver.Doc_ver left JOIN secUsers ON "
         "Doc_Ver.User_id = secUsers.User_id ) left join [SecFolderDoc] on (Folders.folder_Id= "
         "[SecFolderDoc].Folder_Id) )LEFT OUTER JOIN secUsers as Sec1 ON Doc_Store.User_id = "
         "Sec1.User_id ) left join [Classes] on (Doc_Store.Class_ID=[Classes].Class_Id) "},
        {18, "Doc_Relationship",
         "select [Doc_RelationShips].[Rel_Doc_ID],[Doc_Store].[Status_id], "
         "[Doc_Store].[Doc_type],[Doc_Store].[Locked], [Doc_Store].Treatment_ID, "
         "[File_Type].[File_ext] , [File_Type].[Description],[Doc_Store].[Doc_path] , "
         "[Doc_Store].[Doc_name] , [Doc_Store].[Folder_id] , [Doc_Ver].[Doc_size] from "
         "((Doc_RelationShips inner join [Doc_Store] on "
         "(Doc_RelationShips.Rel_Doc_ID=Doc_Store.Doc_Id) )inner join [File_Type] on "
         "([Doc_Store].[Doc_type] =[File_Type].[Type_id]))inner join [Doc_Ver] on "
         "([Doc_Store].Doc_ID= [Doc_Ver].[Doc_id]) "},
        {19, "DocList1",
         "SELECT distinct Doc_Store.*, Doc_Ver.Doc_size, secUsers.User_name,Sec1.User_name as "
         "lockUserName ,[Folders].[Caption], [Classes].[Class_name],[Folders].[Parent_id],:P1 "
         "FROM ( ((( ( Doc_Store INNER JOIN Doc_Ver ON Doc_Store.Doc_id = Doc_Ver.Doc_id AND "
         "Doc_Store.Doc_ver = Doc_Ver.Doc_ver inner JOIN secUsers ON Doc_Ver.User_id = "
         "secUsers.User_id ) inner join [SecFolderDoc] on (Doc_Store.folder_Id= "
         "[SecFolderDoc].Folder_Id) )LEFT OUTER JOIN secUsers as Sec1 ON Doc_Store.User_id = "
         "Sec1.User_id )left join [Folders] on ([Doc_Store].Folder_Id= Folders.Folder_ID)) left "
         "join [Classes] on (Doc_Store.Class_ID=[Classes].Class_Id) ) left join ( :P2 ) Ty on "
         "(Doc_Store.Doc_id =Ty.Doc_id ) Where "},
    };
}

} // namespace

void InstallServerBoxSink()
{
    static std::once_flag once;
    std::call_once(once, [] {
        SetReadingOrderSource([] {
            if (auto* m = CurrentSessionOrNull())
                return m->LangRTL;
            auto* s = Session::currentOrNull();
            return s && s->arabic();
        });
        SetServerBoxSink([](const TServerBox& box, TServerBoxAnswer answer) {
            Session* s = Session::currentOrNull();
            if (!s) {
                if (answer)
                    answer(box.DefaultYes);
                return;
            }
            using platform::web::Buttons;
            using platform::web::DialogKind;
            if (box.Question) {
                s->messageBox(
                    DialogKind::Confirm, box.Text, Buttons::YesNo,
                    [answer](int r) {
                        if (answer)
                            answer(r == platform::web::mrYes);
                    },
                    box.DefaultYes ? platform::web::mrYes : platform::web::mrNo, Trim(box.Caption));
                return;
            }
            s->messageBox(box.Icon == TServerBoxIcon::Info ? DialogKind::Info : DialogKind::Error,
                          box.Text, Buttons::Ok, {}, 0, Trim(box.Caption));
        });
    });
}


struct SessionContext::Parts {
    Tx11AdoConnection conn;
    Tx60MsgHolder provs{"Provs", "UniMainModule"};
};

SessionContext::SessionContext(Session& session, std::filesystem::path startFolder)
    : context_parts_(std::make_unique<Parts>()), Conn(context_parts_->conn),
      Provs(context_parts_->provs), session_(session), startPath_(std::move(startFolder))
{
    // Sessions share a bounded pool per database and hold a connection only while they use it.
    Conn.usePool(Tx11AdoConnection::PoolSettings(startPath_ / "Quarrimel.ini"));
    Provs.LoadItems(provItems());
}

SessionContext::~SessionContext()
{
    if (!cacheFolder_.empty()) {
        std::error_code ec;
        std::filesystem::remove_all(cacheFolder_, ec);
    }
}

const std::string& SessionContext::CacheFolder()
{
    if (cacheFolder_.empty()) {
        const std::string folder = StartFolder + "files/cache/" + NewGuidDigits() + "/";
        std::filesystem::create_directories(folder);
        cacheFolder_ = folder;
    }
    return cacheFolder_;
}

std::string SessionContext::ResolveDataFolder(const std::string& startFolder,
                                              const std::string& value)
{
    std::string v = value;
    std::replace(v.begin(), v.end(), '\\', '/');
    const std::string start = withSlash(startFolder);
    std::string r;
    if (v.rfind("./", 0) == 0) {
        r = start + v.substr(2);
    } else if (v.rfind("../", 0) == 0) {
        std::filesystem::path base = std::filesystem::path(start).parent_path();
        while (v.rfind("../", 0) == 0) {
            base = base.parent_path();
            v.erase(0, 3);
        }
        r = withSlash(base.string()) + v;
    } else if ((v.size() >= 2 && std::isalpha(static_cast<unsigned char>(v[0])) && v[1] == ':') ||
               v.rfind("//", 0) == 0 || v.rfind("/", 0) == 0) {
        // A drive, a share or a rooted path is taken as it is (the root is the start
        // folder's drive on this system).
        r = v;
    } else {
        r = start + v;
    }
    return withSlash(r);
}

void SessionContext::PrepareSession()
{
    StartFolder = withSlash(startPath_.string());
    std::string current = "files";
    try {
        platform::ini::IniFile ini(StartFolder + "files/DatabasePath.ini");
        current = ini.readString("path", "current", "files");
    } catch (...) {
        // A missing or unreadable file gives the default.
    }
    DataFolder = ResolveDataFolder(StartFolder, current);

    SetLibPaths(TLibPaths::ForStartFolder(StartFolder));

    std::string address = session_.clientAddress();
    if (address.empty())
        address = "127.0.0.1";
    LoadLanguage(address, "0", "0", "0");
}

void SessionContext::GetLangKey(const std::string& a, const std::string& b, const std::string& c,
                                const std::string& d, std::string& key)
{
    LangKeyParts = {a, b, c, d};
    key = "RTL_" + a + "_" + b + "_" + c + "_" + d;
}

void SessionContext::LoadLanguage(const std::string& a, const std::string& b, const std::string& c,
                                  const std::string& d)
{
    std::string key;
    GetLangKey(a, b, c, d, key);
    bool arabic = false;
    try {
        platform::ini::IniFile ini(StartFolder + "Quarrimel.ini");
        arabic = ini.readBool("Lang", key, false);
    } catch (const std::exception& e) {
        // An unreadable ini keeps the default language; the page still opens.
        SessionLogLine(std::string("LoadLanguage: ") + e.what());
    }
    LangRTL = arabic;
    siLangDispatcher1.ActiveIndex = arabic ? 1 : 0;
    session_.setArabic(arabic);
}

void SessionContext::ArEnText(const std::string& arabicText, const std::string& englishText,
                              std::string& text) const
{
    text = LangRTL ? arabicText : englishText;
}

bool SessionContext::ConnectAndUpgradeDB()
{
    return Conn.isOpen();
}

bool SessionContext::IsConnected() const
{
    return Conn.isOpen();
}

void SessionContext::GetProvSQL(const std::string& name, std::string& sql) const
{
    sql.clear();
    for (const auto& item : Provs.StoredItems())
        if (SameTrimmedText(item.Name_a, name)) {
            sql = item.Name_e;
            return;
        }
}

int SessionContext::TodayInt() const
{
    return DateToInt(Date());
}

int SessionContext::NowTimeInt() const
{
    return TimeToInt(Now());
}

// --- Log ---------------------------------------------------------------------------------------

namespace {
std::function<void(const std::string&)>& logSink()
{
    static std::function<void(const std::string&)> sink;
    return sink;
}
} // namespace

void SetSessionLogSink(std::function<void(const std::string&)> sink)
{
    logSink() = std::move(sink);
}

void SessionLogLine(const std::string& line)
{
    if (logSink())
        logSink()(line);
}

// --- Accessor and factory -----------------------------------------------------------------------

SessionContext* CurrentSessionOrNull()
{
    Session* s = Session::currentOrNull();
    if (!s)
        return nullptr;
    return dynamic_cast<SessionContext*>(s->module());
}

SessionContext& CurrentSession()
{
    SessionContext* m = CurrentSessionOrNull();
    if (!m)
        throw std::logic_error("CurrentSession: no session context on this thread");
    return *m;
}

SessionContext& CreateSessionContext(Session& session)
{
    InstallServerBoxSink();
    auto context =
        std::make_unique<SessionContext>(session, session.application().options().home);
    SessionContext& m = *context;
    session.setModule(std::move(context));
    m.PrepareSession();
    return m;
}
