#pragma once
// The per-session module: one per browser session, made before the main page and freed with
// the session. It owns the session's connection, language, logged-in user, settings record and
// security helpers, and offers the session's own SQL calls. Every other part of the program
// reaches the session through UniMainModule().
//
// It is the facade on top of the session context (session/SessionContext.h), which holds the
// connection, language, user, rights and settings that the lower layers reach; the forwarding
// methods to the store, correspondence and custom-data services stay here, in the shell.
#include "library/CurrencyId.h"
#include "library/TAppSetupDataRec.h"
#include "library/TzSecUserInfo.h"
#include "common/CustomFieldEditors.h"
#include "platform/db/Variant.h"
#include "platform/web/Session.h"
#include "session/SessionContext.h"

#include <array>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace platform::db {
class Dataset;
}
class Tx11AdoConnection;
class Tx11Strings;
class Tx60MsgHolder;
class TFolderDocSecurity;
class TdocSecurity;
class TUserSecurity;
class TOvikAdoConnection;

class TUniMainModule : public SessionContext, public ICustomFieldData {
    // Declared first: the reference fields below are bound to these parts.
    struct Parts;
    std::unique_ptr<Parts> parts_holder_;

public:
    // startFolder: the program folder (holds Quarrimel.ini and files/).
    TUniMainModule(platform::web::Session& session, std::filesystem::path startFolder);
    ~TUniMainModule() override;
    TUniMainModule(const TUniMainModule&) = delete;
    TUniMainModule& operator=(const TUniMainModule&) = delete;

    // --- Fields, in the order the rest of the program knows them (the session's own are in
    // SessionContext) --------------------------------------------------------------------------
    Tx60MsgHolder& msg;   // the routine bodies that RepairDB re-applies
    Tx11Strings& SQL;     // seed rows of the correspondence lookups
    Tx11Strings& XStrPR;  // the routines script of a server database
    Tx60MsgHolder& MSG12; // 1: cannot connect; 2: file already stored under a folder

    // In-memory datasets of the object-table designer (empty until the schema services fill
    // them). Owned by the module.
    platform::db::Dataset& DBSchem;
    platform::db::Dataset& DBList;
    platform::db::Dataset& DBQDataType;

    // --- Life cycle ---------------------------------------------------------------------------
    // The creation handler: data folder, library paths, language by client address, datasets,
    // FolderDocSecurity and DocSecurity on Conn. Touches no database.
    void UniGUIMainModuleCreate();
    // Runs the schema upgrade chain on Conn (nothing when it is closed); a refused or failed
    // upgrade throws the chain's error, in the session's language.
    void UpgradeDB() override;
    // A new connection service connects (or opens its wizard), then UpgradeDB.
    bool ConnectAndUpgradeDB() override;
    // Ends this session; the browser reloads into a new one.
    void Restart();

    // --- Language -----------------------------------------------------------------------------
    void SaveLanguageAndRestart(bool arabic);

    // --- Session SQL calls (never raise, never show; failures in LastErrorText and the log) ---
    // Opens sql into query (replacing it); a closed connection leaves query as it was; a
    // failure leaves it empty.
    void OpenQuerySet(const std::string& callerName, std::unique_ptr<platform::db::Dataset>& query,
                      const std::string& sql, bool readOnly);
    // The first field of the first row, or the integer 0.
    void DLookup_1(const std::string& tableName, const std::string& fieldExpr,
                   const std::string& criteria, platform::db::Variant& value);
    int DCount_1(const std::string& tableName, const std::string& criteria);
    int CountRecords(const std::string& tableName, const std::string& criteria);
    // Runs the ";"-separated statements in order; False at the first failure.
    bool Exec_1(const std::string& script);
    // Exec_1 with any escaping exception caught; False whenever a statement failed.
    bool Exec(const std::string& script);
    bool FreeF_List(std::vector<std::string>& fileList);

    // --- Main-page operations -----------------------------------------------------------------
    // The archive's root folder (id 1) with all rights for users 1 and 2; False on failure
    // (the message in LastErrorText).
    bool CreateRootFolder(const std::string& caption);
    // Inserts the correspondence lookup seed rows that are missing; rows in use are kept.
    bool RepairDB();
    // Asks the user, then compacts the database with the engine's own command and reports the
    // outcome in a box.
    void ShrinkDatabase();

    // --- Store services: documents and folders (defined in TUniMainModuleServices.cpp) -----------
    // Forwards to TModuleStoreContext(*this).docs() / .folders()
    // (domain/documents/DocStoreServices.h, domain/documents/FolderServices.h), where each is
    // described. Refusals and failures answer 0, False or '' with the reason in LastErrorText.
    // The screens' progress bars and buffers are not used by any store service and are not
    // taken here.
    bool FindDocByCRC(std::int32_t crc, std::string& docName, int& docId, std::string& folderPath,
                      int userId, const std::string& uploadedFile = {});
    int InsertNewDoc(const std::string& docName, const std::string& docPath,
                     TCurrencyId treatmentId, int folderId, std::int64_t size, std::int32_t crc,
                     int userId, const std::string& sourceFile);
    std::string SaveFileToStorage(int rowId, int userId, const std::string& tableName,
                                  const std::string& fieldName, const std::string& sourceFile,
                                  const std::string& kind, std::string& storedName);
    void DocCheckOut(int folderId, int docId, int userId, const std::string& checkOutPath,
                     std::string& storedFile);
    void DocCopyOutForPreview(int folderId, int docId, int userId, const std::string& checkOutPath,
                              std::string& storedFile);
    bool DocCheckIn(int folderId, int docId, TCurrencyId treatmentId, std::int32_t crc,
                    std::int64_t size, int userId, const std::string& sourceFile,
                    const std::string& remarks);
    bool DocUndoCheckOut(int folderId, int docId, int userId);
    std::unique_ptr<std::istream> TableFileCopyOutForPreview(int rowId, int userId,
                                                             const std::string& tableName,
                                                             const std::string& fieldName,
                                                             const std::string& storedName);
    bool MoveDoc(int docId, int oldFolderId, int newFolderId, int userId);
    bool LockDoc(int folderId, int docId, int userId);
    bool UnlockDoc(int folderId, int docId, int userId);
    bool DeleteDoc(int docId, int folderId, int userId);

    int NewFolder(int parentId, const std::string& caption, const std::string& members, int userId);
    bool EditFolder(int folderId, const std::string& caption, const std::string& members,
                    int userId);
    bool DeleteFolder(int folderId, int userId);
    bool LockFolder(int folderId, int userId);
    bool UnlockFolder(int folderId, int userId);
    bool MoveFolder(int folderId, int newParentId, int oldParentId, int userId);
    void GetNextFolderCode(int parentId, platform::db::Variant& code);
    void GetFolderPath(int folderId, const std::string& sep, std::string& path);
    void GetFolderTreeIDs(int folderId, std::string& list);
    void GetFolderSize(int folderId, int userId, std::string& sizeText);
    void RebuildFolderCodes(int parentId);

    // --- Correspondence record services (defined in TUniMainModuleServices.cpp) --------------
    // Lock, unlock, move or delete a whole correspondence record with its documents (the
    // user's right tested on the record's stored folder first); a record is moved or deleted
    // only when all its documents were. False with LastErrorText naming what was left.
    bool LockTreatment(int userId, TCurrencyId treatmentId);
    bool UnlockTreatment(int userId, TCurrencyId treatmentId);
    bool MoveTreatment(int oldFolderId, int newFolderId, TCurrencyId treatmentId, int userId);
    bool DeleteTreatment(int userId, TCurrencyId treatmentId);
    // Completes the document's current assignment; False when it has none or on an error.
    bool CompleteDocAssignment(int docId, int userId);
    // Rows of the table (or join text) matching the criteria; 0 on failure.
    int DCount(const std::string& tableName, const std::string& criteria);

    // --- Custom-field data, keywords and properties (defined in TUniMainModuleServices.cpp) ------
    // Forwards to TCustomFieldStore (domain/customdata/CustomFieldServices.h), which tells what
    // each does.
    bool SaveClassData(int folderId, int docId, TCurrencyId treatmentId,
                       const std::string& classData, int userId);
    bool SaveDeptEmpClassData(const std::string& classData, int userId, TCurrencyId deptId,
                              TCurrencyId empId) override;
    bool GetClassData(std::string& classData, TCurrencyId docId, TCurrencyId folderId,
                      TCurrencyId treatmentId, TCurrencyId deptId, TCurrencyId empId) override;
    bool SaveTreatmentKeywords(const std::string& keywords, int userId, TCurrencyId treatmentId);
    bool SaveDocKeywords(int folderId, int docId, TCurrencyId treatmentId,
                         const std::string& keywords, int userId);
    bool GetTreatmentKeywords(std::string& keywords, int userId, TCurrencyId treatmentId);
    bool GetDocKeywords(int docId, std::string& keywords, int userId);
    bool UpdateTreatmentProperties(const std::string& remarks, const std::string& keywords,
                                   TCurrencyId treatmentId, const std::string& classData,
                                   int classId, int userId);
    bool UpdateDocProperties(int docId, int folderId, TCurrencyId treatmentId,
                             const std::string& remarks, const std::string& keywords,
                             const std::string& classData, int classId, int userId);
    bool GetTreatmentProperties(int userId, int& folderIdOut, TCurrencyId treatmentId,
                                std::string& remarks, int& classId, std::string& className,
                                int& parentClassId, std::string& parentClassName,
                                std::string& keywords, std::string& classData,
                                std::string& folderClassData);
    bool GetDocProperties(int folderId, int docId, int userId, int& folderIdOut,
                          std::string& remarks, int& classId, std::string& className,
                          int& parentClassId, std::string& parentClassName, std::string& keywords,
                          std::string& classData, std::string& folderClassData);
    bool GetAssignmentClass(int folderId, int docId, int userId, int& folderIdOut,
                            std::string& text, int& docAssignClassId,
                            std::string& docAssignClassName, int& folderAssignClassId,
                            std::string& folderAssignClassName, std::string& classData,
                            std::string& folderClassData, int& folderAssignmentId,
                            int& docAssignmentId);
    void GetNextClassFieldValue(int classId, int fieldId, bool& isFirst,
                                std::string& value) override;
    bool GetValueListItems(int listId, std::string& items) override;

    // --- Object-table schema services (defined in TUniMainModuleServices.cpp) -------------------
    // Forwards to TObjectTableServices (domain/customdata/ObjectTableServices.h), which tells
    // what each does; temporary schema files go to the data folder's Temp/, designer rows into
    // DBSchem.
    bool CreateObjectTable(const std::string& tableName, int classId, int userId,
                           platform::db::Dataset& designer);
    int AddNewTable(const std::string& tableName, int classId, const std::string& schemaFile,
                    const std::string& lists, const std::string& parentField);
    void Update_Schema(const std::string& tableName, const std::string& schemaFile,
                       const std::string& lists, const std::string& parentField, int classId);
    bool MigrateTableData(const std::string& tableName, int classId, int userId,
                          const std::function<void(int done, int total)>& progress,
                          std::istream* dataStream, const std::string& createSql);
    bool UpdateObjectTable(const std::string& tableName, int classId, int userId,
                           const std::function<void(int done, int total)>& progress,
                           const std::string& deletedField, const std::string& fieldNameChange,
                           platform::db::Dataset& designer);
    void BuildTableSchemaFile(const std::string& tableName, int& classId, std::string& fileName);
    void GetDBColumnsSchemaFile(const std::string& tableName, std::string& fileName);
    bool ConvertTableImagesToFiles(const std::string& tableName, int classId,
                                   const std::function<void(int done, int total)>& progress);

    // --- Relations and custom-data definitions (defined in TUniMainModuleServices.cpp) -----------
    // A new Treatment_RelationShips row; False with LastErrorText on failure.
    bool AddTreatmentRelation(int folderId, int userId, TCurrencyId treatmentId,
                              TCurrencyId relTreatmentId, int relId, const std::string& relName,
                              const std::string& relRemark);
    bool DeleteTreatmentRelation(int folderId, int userId, TCurrencyId treatmentId,
                                 TCurrencyId relTreatmentId);
    bool AddDocRelation(int docId, int relDocId, int folderId, int userId);
    bool DeleteDocRelation(int docId, int relDocId, int folderId, int userId);
    bool DocRelationExists(int docId, int relDocId);
    // True when the definition is NOT in use (it may be deleted); False when it is or on error.
    bool IsClassUsed(int classId);
    bool IsClassFieldUsed(int classId, int fieldId);
    bool IsPropertyUsed(int fieldId);
    bool IsValueListUsed(int listId);
    // False with LastErrorText when the definition is in use or a statement failed.
    bool DeleteClass(int classId, int userId);
    bool DeleteProperty(int fieldId, int userId);
    bool DeleteValueList(int listId, int userId);
    // One secLog row through WriteTableSecLog; the three trailing texts are not written.
    void AddSecLog(int userId, int opSecurity, const std::string& remark,
                   const std::string& opCode = {}, const std::string& tableId = {},
                   const std::string& autoNo = {});
    // columns := "[name]|[name]..." of the "|"-separated custom-field ids; filter not used.
    bool GetCustomFieldsPivotSQL(const std::string& fieldIds, const std::string& filter,
                                 std::string& columns) override;

private:
    // Makes FolderDocSecurity and DocSecurity on Conn (the security layer's classes).
    void MakeSecurityHelpers();
};

// The session module of the session whose event the calling thread runs. Throws
// std::logic_error outside a session event or when the session has no module.
TUniMainModule& UniMainModule();
// The same, or nullptr (for code that must never raise, such as logs and boxes).
TUniMainModule* UniMainModuleOrNull();

// Makes the session's module, installs it in the session and runs its creation handler; the
// start folder is the application's program folder. Every session factory calls it first.
TUniMainModule& CreateSessionModule(platform::web::Session& session);

