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
#include "common/TDataFrTools.h"
#include "database/TOvikAdoConnection.h"

#include <algorithm>
#include <cctype>
#include <mutex>
#include <optional>
#include <stdexcept>

using platform::db::Variant;
using platform::web::Session;

namespace {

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

} // namespace

struct TUniMainModule::Parts {
    Tx60MsgHolder msg{"msg", "UniMainModule"};
    Tx11Strings sql{"SQL"};
    Tx11Strings xStrPR{"XStrPR"};
    Tx60MsgHolder msg12{"MSG12", "UniMainModule"};
    platform::db::Dataset dbSchem;
    platform::db::Dataset dbList;
    platform::db::Dataset dbQDataType;
};

TUniMainModule::TUniMainModule(Session& session, std::filesystem::path startFolder)
    : SessionContext(session, std::move(startFolder)), parts_holder_(std::make_unique<Parts>()),
      msg(parts_holder_->msg), SQL(parts_holder_->sql), XStrPR(parts_holder_->xStrPR),
      MSG12(parts_holder_->msg12), DBSchem(parts_holder_->dbSchem), DBList(parts_holder_->dbList),
      DBQDataType(parts_holder_->dbQDataType)
{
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

TUniMainModule::~TUniMainModule() = default;

void TUniMainModule::UniGUIMainModuleCreate()
{
    PrepareSession();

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

bool TUniMainModule::ConnectAndUpgradeDB()
{
    ConnectionService = std::make_shared<TOvikAdoConnection>();
    ConnectionService->BiDiMode = LangRTL;
    if (!ConnectionService->DoConnectDB())
        return false;
    UpgradeDB();
    return true;
}

void TUniMainModule::Restart()
{
    session().restart();
}

// --- Language ---------------------------------------------------------------------------------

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

// --- Session SQL calls --------------------------------------------------------------------------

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
    InstallServerBoxSink();
    auto module = std::make_unique<TUniMainModule>(session, session.application().options().home);
    TUniMainModule& m = *module;
    session.setModule(std::move(module));
    m.UniGUIMainModuleCreate();
    m.ReportModule = std::make_unique<TDataFrTools>(m);
    return m;
}
