#include "shell/TUniMainModule.h"

#include "common/AppLog.h"
#include "common/AppTexts.h"
#include "common/SessionConnection.h"
#include "common/TextUtils.h"
#include "library/DateTimeUtils.h"
#include "library/IntDates.h"
#include "library/LibPaths.h"
#include "library/LibUtils.h"
#include "library/ServerBoxes.h"
#include "library/Tx11Strings.h"
#include "library/Tx60MsgHolder.h"
#include "platform/db/Dataset.h"
#include "platform/db/Dialect.h"
#include "platform/db/Error.h"
#include "platform/db/ErrorText.h"
#include "platform/db/ScriptSplitter.h"
#include "platform/db/Transaction.h"
#include "platform/ini/IniFile.h"
#include "platform/web/Application.h"
#include "platform/web/Dialogs.h"
#include "platform/web/Session.h"
#include "schema/DdlGenerator.h"
#include "schema/SchemaDescription.h"
#include "security/TFolderDocSecurity.h"
#include "security/TdocSecurity.h"
#include "database/TDBUpgrade.h"
#include "shell/TDataFrTools.h"
#include "database/TOvikAdoConnection.h"

#include <algorithm>
#include <cctype>
#include <mutex>
#include <optional>
#include <stdexcept>

using platform::db::Variant;
using platform::web::Session;

namespace {

std::string upper(std::string s)
{
    for (char& c : s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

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

std::vector<MsgHolderItemRec> msg12Items()
{
    return {
        {1, "لم يمكن الإتصال بخادم Quarrimel نتيجة للخطأ التالي:",
         "Can't connect to Quarrimel server due to the following error:"},
        {2, "المستند موجود في الأرشيف بالفعل تحت المجلد التالي:",
         "The file already stored in the archive database under the following folder:"},
    };
}

// The seven correspondence lookups that RepairDB restores, in their order.
const std::vector<std::string>& lookupTables()
{
    static const std::vector<std::string> t{
        "Treat_type",      "Treat_Entity",      "Treat_priority_level", "Treat_File_OF_Saved",
        "Treat_Direction", "Treat_Source_type", "RelationShips_Type",
    };
    return t;
}

// The library's boxes (connection, message tables) show in the browser of the session whose
// event runs; outside a session a question gets its default answer.
void installServerBoxSink()
{
    static std::once_flag once;
    std::call_once(once, [] {
        SetReadingOrderSource([] {
            if (auto* m = UniMainModuleOrNull())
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

} // namespace

struct TUniMainModule::Parts {
    Tx11AdoConnection conn;
    Tx60MsgHolder msg{"msg", "UniMainModule"};
    Tx11Strings sql{"SQL"};
    Tx11Strings xStrPR{"XStrPR"};
    Tx60MsgHolder provs{"Provs", "UniMainModule"};
    Tx60MsgHolder msg12{"MSG12", "UniMainModule"};
    platform::db::Dataset dbSchem;
    platform::db::Dataset dbList;
    platform::db::Dataset dbQDataType;
};

TUniMainModule::TUniMainModule(Session& session, std::filesystem::path startFolder)
    : parts_holder_(std::make_unique<Parts>()), Conn(parts_holder_->conn), msg(parts_holder_->msg),
      SQL(parts_holder_->sql), XStrPR(parts_holder_->xStrPR), Provs(parts_holder_->provs),
      MSG12(parts_holder_->msg12), DBSchem(parts_holder_->dbSchem), DBList(parts_holder_->dbList),
      DBQDataType(parts_holder_->dbQDataType), session_(session), startPath_(std::move(startFolder))
{
    // Sessions share a bounded pool per database and hold a connection only while they use it.
    Conn.usePool(Tx11AdoConnection::PoolSettings(startPath_ / "Quarrimel.ini"));
    Provs.LoadItems(provItems());
    MSG12.LoadItems(msg12Items());
    // The seed rows of the correspondence lookups as statements (RepairDB inserts the missing
    // ones with bound values). The routines of the former server engine (XStrPR, msg) are not
    // part of this schema: nothing calls them, so both stay empty.
    std::vector<std::string> seeds;
    for (const std::string& name : lookupTables()) {
        const schema::Table& t = schema::SchemaDescription::current().table(name);
        std::string cols;
        for (const auto& c : t.seedColumns)
            cols += (cols.empty() ? "[" : ",[") + c + "]";
        for (const auto& row : t.seedRows) {
            std::string values;
            for (const auto& v : row)
                values += (values.empty() ? "" : ",") + schema::DdlGenerator::literal(v);
            seeds.push_back("INSERT INTO [" + t.name + "] (" + cols + ") VALUES (" + values + ");");
        }
    }
    SQL.SetStrings(seeds);
}

TUniMainModule::~TUniMainModule()
{
    if (!cacheFolder_.empty()) {
        std::error_code ec;
        std::filesystem::remove_all(cacheFolder_, ec);
    }
}

const std::string& TUniMainModule::CacheFolder()
{
    if (cacheFolder_.empty()) {
        const std::string folder = StartFolder + "files/cache/" + NewGuidDigits() + "/";
        std::filesystem::create_directories(folder);
        cacheFolder_ = folder;
    }
    return cacheFolder_;
}

std::string TUniMainModule::ResolveDataFolder(const std::string& startFolder,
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

void TUniMainModule::UniGUIMainModuleCreate()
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

    using platform::db::FieldDef;
    using platform::db::FieldType;
    for (auto* ds : {&DBSchem, &DBList, &DBQDataType})
        if (ds->active())
            ds->close();
    DBSchem.clearFieldDefs();
    for (const FieldDef& d : {
             FieldDef{"Field_id", FieldType::Integer},
             FieldDef{"Data_type", FieldType::SmallInt},
             FieldDef{"Duplicate", FieldType::SmallInt},
             FieldDef{"ISDublicate", FieldType::Boolean},
             FieldDef{"Field_name", FieldType::String, 32},
             FieldDef{"DataType", FieldType::String},
             FieldDef{"FSize", FieldType::Integer},
             FieldDef{"ISIMAge", FieldType::Boolean},
             FieldDef{"Design_order", FieldType::Integer},
             FieldDef{"ISList", FieldType::Boolean},
             FieldDef{"List_ID", FieldType::SmallInt},
             FieldDef{"ListName", FieldType::String},
             FieldDef{"IsParentF", FieldType::Boolean},
         })
        DBSchem.addFieldDef(d);
    DBSchem.createDataSet();
    DBSchem.setSort("Design_order");
    DBList.clearFieldDefs();
    DBList.addFieldDef({"List_id", FieldType::Integer});
    DBList.addFieldDef({"List_name", FieldType::String, 64});
    DBList.createDataSet();
    DBQDataType.clearFieldDefs();
    DBQDataType.addFieldDef({"Data_type", FieldType::SmallInt});
    DBQDataType.addFieldDef({"DataType", FieldType::String});
    DBQDataType.createDataSet();

    MakeSecurityHelpers();
}

void TUniMainModule::MakeSecurityHelpers()
{
    FolderDocSecurity = std::make_shared<TFolderDocSecurity>(Conn);
    DocSecurity = std::make_shared<TdocSecurity>(Conn);
}

void TUniMainModule::UpgradeDB()
{
    if (Conn.isOpen())
        UpgradeDatabase(Conn);
}

void TUniMainModule::Restart()
{
    session_.restart();
}

// --- Language ---------------------------------------------------------------------------------

void TUniMainModule::GetLangKey(const std::string& a, const std::string& b, const std::string& c,
                                const std::string& d, std::string& key)
{
    LangKeyParts = {a, b, c, d};
    key = "RTL_" + a + "_" + b + "_" + c + "_" + d;
}

void TUniMainModule::LoadLanguage(const std::string& a, const std::string& b, const std::string& c,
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
        AppendLogLine(std::string("LoadLanguage: ") + e.what());
    }
    LangRTL = arabic;
    siLangDispatcher1.ActiveIndex = arabic ? 1 : 0;
    session_.setArabic(arabic);
}

void TUniMainModule::SaveLanguageAndRestart(bool arabic)
{
    const std::string key = "RTL_" + LangKeyParts[0] + "_" + LangKeyParts[1] + "_" +
                            LangKeyParts[2] + "_" + LangKeyParts[3];
    try {
        platform::ini::IniFile ini(StartFolder + "Quarrimel.ini");
        ini.writeBool("Lang", key, arabic);
    } catch (const std::exception& e) {
        // The session stays as it is, so the user sees why nothing changed.
        AppendLogLine(std::string("SaveLanguageAndRestart:") + e.what());
        ShowErrorMsg(nullptr, ChooseText("تعذر حفظ اللغة المختارة",
                                         "The chosen language could not be saved"));
        return;
    }
    Restart();
}

void TUniMainModule::ArEnText(const std::string& arabicText, const std::string& englishText,
                              std::string& text) const
{
    text = LangRTL ? arabicText : englishText;
}

// --- Session SQL calls --------------------------------------------------------------------------

bool TUniMainModule::IsConnected() const
{
    return Conn.isOpen();
}

void TUniMainModule::OpenQuerySet(const std::string& callerName,
                                  std::unique_ptr<platform::db::Dataset>& query,
                                  const std::string& sql, bool readOnly)
{
    if (!Conn.isOpen())
        return;
    auto q = std::make_unique<platform::db::Dataset>(&Conn);
    try {
        q->setCommandText(sql);
        q->setReadOnly(readOnly);
        q->open();
        query = std::move(q);
    } catch (const std::exception& e) {
        LastErrorText = platform::db::userText(e, LangRTL);
        AppendLogLine("OpenQuerySet(" + callerName + "):" + e.what() + "\r\n" + sql);
        query.reset();
    }
}

void TUniMainModule::DLookup_1(const std::string& tableName, const std::string& fieldExpr,
                               const std::string& criteria, Variant& value)
{
    value = Variant(0);
    std::string sql = "Select " + fieldExpr + " From " + tableName;
    if (!Trim(criteria).empty())
        sql += " Where (" + criteria + ")";
    if (!Conn.isOpen())
        return;
    try {
        platform::db::Dataset q(&Conn);
        q.setCommandText(sql);
        q.setReadOnly(true);
        q.open();
        if (!q.isEmpty() && q.fieldCount() > 0 && !q.field(0).isNull())
            value = q.field(0).value();
        q.close();
    } catch (const std::exception& e) {
        value = Variant(0);
        LastErrorText = platform::db::userText(e, LangRTL);
        AppendLogLine(std::string("DLookup_1:") + e.what() + ":" + sql);
    }
}

int TUniMainModule::DCount_1(const std::string& tableName, const std::string& criteria)
{
    Variant v;
    DLookup_1(tableName, "Count (*) As The_Total_Count", criteria, v);
    try {
        return v.toInt();
    } catch (const platform::db::ConversionError&) {
        return 0; // a count that is no number is no count
    }
}

int TUniMainModule::CountRecords(const std::string& tableName, const std::string& criteria)
{
    return DCount_1(tableName, criteria);
}

bool TUniMainModule::Exec_1(const std::string& script)
{
    if (!Conn.isOpen())
        return false;
    // Cut where statements end: a ";" inside quoted text or a routine body stays in its
    // statement.
    for (const std::string& piece : platform::db::splitSqlScript(script)) {
        try {
            Conn.execute(piece);
        } catch (const std::exception& e) {
            LastErrorText = platform::db::userText(e, LangRTL);
            AppendLogLine(std::string("Exec_1:") + e.what() + ":" + piece);
            return false;
        }
    }
    return true;
}

bool TUniMainModule::Exec(const std::string& script)
{
    try {
        return Exec_1(script);
    } catch (const std::exception& e) {
        LastErrorText = platform::db::userText(e, LangRTL);
        AppendLogLine(std::string("Exec:") + e.what() + script);
        return false;
    }
}

bool TUniMainModule::FreeF_List(std::vector<std::string>&)
{
    return true;
}

void TUniMainModule::GetProvSQL(const std::string& name, std::string& sql) const
{
    sql.clear();
    for (const auto& item : Provs.StoredItems())
        if (SameTrimmedText(item.Name_a, name)) {
            sql = item.Name_e;
            return;
        }
}

int TUniMainModule::TodayInt() const
{
    return DateToInt(Date());
}

int TUniMainModule::NowTimeInt() const
{
    return TimeToInt(Now());
}

// --- Main-page operations -----------------------------------------------------------------------

bool TUniMainModule::CreateRootFolder(const std::string& caption)
{
    if (!Conn.isOpen()) {
        LastErrorText = ChooseText("قاعدة البيانات غير متصلة", "The database is not connected");
        return false;
    }
    try {
        std::optional<platform::db::Transaction> tx;
        if (!Conn.inTransaction())
            tx.emplace(Conn);
        Conn.execute(
            "Insert Into Folders([Folder_id] , [Parent_id] , [Caption] , [Doc_count] , "
            "[Map] , [Locked] , [User_id],Folder_Code) Values (1, 0, ?, 0, '', 0,0,'0 . 1')",
            {Variant(caption)});
        for (int user : {1, 2})
            Conn.execute("Insert Into [SecFolderDoc]([User_id] , [Folder_ID] , [Doc_ID] , "
                         "[Folder_perm] , [Doc_perm]) Values (?, 1,0 ,4095, 4095)",
                         {Variant(user)});
        if (tx)
            tx->commit();
        return true;
    } catch (const std::exception& e) {
        Conn.ErrorMessage = e.what();
        LastErrorText = platform::db::userText(e, LangRTL);
        AppendLogLine(std::string("CreateRootFolder:") + e.what());
        return false;
    }
}

bool TUniMainModule::RepairDB()
{
    if (!Conn.isOpen())
        return false;
    const auto& schema = schema::SchemaDescription::current();
    try {
        std::optional<platform::db::Transaction> tx;
        if (!Conn.inTransaction())
            tx.emplace(Conn);
        for (const std::string& name : lookupTables()) {
            const schema::Table& table = schema.table(name);
            if (table.seedRows.empty() || table.seedColumns.empty())
                continue;
            const std::string key = table.seedColumns.front();
            std::string cols, marks;
            for (const auto& c : table.seedColumns) {
                cols += (cols.empty() ? "" : ",") + ("[" + c + "]");
                marks += marks.empty() ? "?" : ",?";
            }
            for (const auto& row : table.seedRows) {
                platform::db::Params p;
                for (const auto& v : row)
                    std::visit([&](const auto& x) { p.emplace_back(x); }, v);
                // Only a missing key is inserted: rows that records refer to stay as they are.
                const Variant found =
                    Conn.scalar("SELECT COUNT(*) FROM [" + table.name + "] WHERE [" + key + "] = ?",
                                {p.front()});
                if (found.toInt() > 0)
                    continue;
                Conn.execute(
                    "INSERT INTO [" + table.name + "] (" + cols + ") VALUES (" + marks + ")", p);
            }
        }
        if (tx)
            tx->commit();
        return true;
    } catch (const std::exception& e) {
        Conn.ErrorMessage = e.what();
        LastErrorText = platform::db::userText(e, LangRTL);
        AppendLogLine(std::string("RepairDB:") + e.what());
        return false;
    }
}

void TUniMainModule::ShrinkDatabase()
{
    platform::web::confirm(
        ChooseText("سيتم ضغط قاعدة البيانات، وقد يستغرق ذلك بعض الوقت. هل تريد المتابعة؟",
                   "The database will be compacted; this may take a while. Continue?"),
        [this](int r) {
            if (r != platform::web::mrYes)
                return;
            if (!Conn.isOpen()) {
                ShowErrorMsg(nullptr, ChooseText("قاعدة البيانات غير متصلة",
                                                 "The database is not connected"));
                return;
            }
            try {
                Conn.dialect().vacuum(Conn);
            } catch (const std::exception& e) {
                Conn.ErrorMessage = e.what();
                LastErrorText = platform::db::userText(e, LangRTL);
                AppendLogLine(std::string("ShrinkDatabase:") + e.what());
                ShowErrorMsg(nullptr, ChooseText("تعذر ضغط قاعدة البيانات: ",
                                                 "The database could not be compacted: ") +
                                          LastErrorText);
                return;
            }
            platform::web::showInfo(ChooseText("تم ضغط قاعدة البيانات بنجاح",
                                               "The database was compacted successfully"));
        },
        platform::web::Buttons::YesNo, platform::web::mrNo);
}

// --- Accessor and factory -----------------------------------------------------------------------

TUniMainModule* UniMainModuleOrNull()
{
    Session* s = Session::currentOrNull();
    if (!s)
        return nullptr;
    return dynamic_cast<TUniMainModule*>(s->module());
}

TUniMainModule& UniMainModule()
{
    TUniMainModule* m = UniMainModuleOrNull();
    if (!m)
        throw std::logic_error("UniMainModule: no session module on this thread");
    return *m;
}

TUniMainModule& CreateSessionModule(Session& session)
{
    installServerBoxSink();
    auto module = std::make_unique<TUniMainModule>(session, session.application().options().home);
    TUniMainModule& m = *module;
    session.setModule(std::move(module));
    m.UniGUIMainModuleCreate();
    m.ReportModule = std::make_unique<TDataFrTools>(m);
    return m;
}

bool SameTrimmedText(const std::string& a, const std::string& b)
{
    return upper(Trim(a)) == upper(Trim(b));
}
