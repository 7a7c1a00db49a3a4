// The session module's forwarding methods to the domain services: each makes the services on
// the session's store context (TModuleStoreContext) and calls the one of the same name.
#include "shell/TUniMainModule.h"

#include "common/AppLog.h"
#include "domain/correspondence/CorrespondenceServices.h"
#include "domain/customdata/CustomFieldServices.h"
#include "domain/customdata/ObjectTableServices.h"
#include "domain/customdata/RelationServices.h"
#include "domain/documents/DocStoreServices.h"
#include "domain/documents/FolderServices.h"
#include "library/Tx11AdoConnection.h"
#include "platform/db/Dataset.h"

#include <functional>
#include <istream>
#include <memory>
#include <string>

using platform::db::Dataset;

// --- Documents (domain/documents/DocStoreServices.h) ---------------------------------------------

bool TUniMainModule::FindDocByCRC(std::int32_t crc, std::string& docName, int& docId,
                                  std::string& folderPath, int userId,
                                  const std::string& uploadedFile)
{
    // A fresh TModuleStoreContext is built on this module for each call and dropped when the call
    // returns, so no store state carries from one call to the next beyond what the module itself
    // holds. docName, docId and folderPath are filled by the docs service through the references
    // passed straight on.
    return TModuleStoreContext(*this).docs().FindDocByCRC(crc, docName, docId, folderPath, userId,
                                                          uploadedFile);
}

int TUniMainModule::InsertNewDoc(const std::string& docName, const std::string& docPath,
                                 TCurrencyId treatmentId, int folderId, std::int64_t size,
                                 std::int32_t crc, int userId, const std::string& sourceFile)
{
    // size arrives as a 64-bit count and crc as a signed 32-bit value, and both go on unchanged;
    // the int answered is the docs service's own result, with nothing added here.
    return TModuleStoreContext(*this).docs().InsertNewDoc(docName, docPath, treatmentId, folderId,
                                                          size, crc, userId, sourceFile);
}

std::string TUniMainModule::SaveFileToStorage(int rowId, int userId, const std::string& tableName,
                                              const std::string& fieldName,
                                              const std::string& sourceFile,
                                              const std::string& kind, std::string& storedName)
{
    // The docs service takes one more argument than this method, between sourceFile and kind, and
    // nullptr is passed there, so callers of the module can hand on only a file path. The stored
    // file's name comes back through storedName, and the returned text is the service's answer
    // unchanged.
    return TModuleStoreContext(*this).docs().SaveFileToStorage(
        rowId, userId, tableName, fieldName, sourceFile, nullptr, kind, storedName);
}

// Nothing is returned, so a caller learns the outcome from storedFile and LastErrorText rather
// than from a result value.
void TUniMainModule::DocCheckOut(int folderId, int docId, int userId,
                                 const std::string& checkOutPath, std::string& storedFile)
{
    TModuleStoreContext(*this).docs().DocCheckOut(folderId, docId, userId, checkOutPath,
                                                  storedFile);
}

// Takes the same arguments as DocCheckOut and differs from it only in which docs method it calls.
void TUniMainModule::DocCopyOutForPreview(int folderId, int docId, int userId,
                                          const std::string& checkOutPath, std::string& storedFile)
{
    TModuleStoreContext(*this).docs().DocCopyOutForPreview(folderId, docId, userId, checkOutPath,
                                                           storedFile);
}

// crc and size come right after treatmentId here, while in InsertNewDoc they follow folderId and
// size precedes crc. All of these are integer types, so a swapped order still compiles and passes
// wrong values silently.
bool TUniMainModule::DocCheckIn(int folderId, int docId, TCurrencyId treatmentId, std::int32_t crc,
                                std::int64_t size, int userId, const std::string& sourceFile,
                                const std::string& remarks)
{
    return TModuleStoreContext(*this).docs().DocCheckIn(folderId, docId, treatmentId, crc, size,
                                                        userId, sourceFile, remarks);
}

bool TUniMainModule::DocUndoCheckOut(int folderId, int docId, int userId)
{
    return TModuleStoreContext(*this).docs().DocUndoCheckOut(folderId, docId, userId);
}

// The stream the docs service returns is handed back as is; the caller owns it through the
// unique_ptr, and it is freed when the caller drops that pointer.
std::unique_ptr<std::istream>
TUniMainModule::TableFileCopyOutForPreview(int rowId, int userId, const std::string& tableName,
                                           const std::string& fieldName,
                                           const std::string& storedName)
{
    return TModuleStoreContext(*this).docs().TableFileCopyOutForPreview(rowId, userId, tableName,
                                                                        fieldName, storedName);
}

// docId comes before the folder ids here, the reverse of LockDoc and UnlockDoc, which take
// folderId first; all are plain ints, so a mixed-up order still compiles.
bool TUniMainModule::MoveDoc(int docId, int oldFolderId, int newFolderId, int userId)
{
    return TModuleStoreContext(*this).docs().MoveDoc(docId, oldFolderId, newFolderId, userId);
}

bool TUniMainModule::LockDoc(int folderId, int docId, int userId)
{
    return TModuleStoreContext(*this).docs().LockDoc(folderId, docId, userId);
}

bool TUniMainModule::UnlockDoc(int folderId, int docId, int userId)
{
    return TModuleStoreContext(*this).docs().UnlockDoc(folderId, docId, userId);
}

bool TUniMainModule::DeleteDoc(int docId, int folderId, int userId)
{
    // DeleteDoc also takes docId before folderId, unlike LockDoc, UnlockDoc and DocUndoCheckOut.
    return TModuleStoreContext(*this).docs().DeleteDoc(docId, folderId, userId);
}

// --- Folders (domain/documents/FolderServices.h) -------------------------------------------------

int TUniMainModule::NewFolder(int parentId, const std::string& caption, const std::string& members,
                              int userId)
{
    // members goes on as one text and is not split or checked here; the new folder's id is the
    // folders service's answer, passed through unchanged.
    return TModuleStoreContext(*this).folders().NewFolder(parentId, caption, members, userId);
}

bool TUniMainModule::EditFolder(int folderId, const std::string& caption,
                                const std::string& members, int userId)
{
    return TModuleStoreContext(*this).folders().EditFolder(folderId, caption, members, userId);
}

bool TUniMainModule::DeleteFolder(int folderId, int userId)
{
    return TModuleStoreContext(*this).folders().DeleteFolder(folderId, userId);
}

bool TUniMainModule::LockFolder(int folderId, int userId)
{
    return TModuleStoreContext(*this).folders().LockFolder(folderId, userId);
}

bool TUniMainModule::UnlockFolder(int folderId, int userId)
{
    return TModuleStoreContext(*this).folders().UnlockFolder(folderId, userId);
}

bool TUniMainModule::MoveFolder(int folderId, int newParentId, int oldParentId, int userId)
{
    // The new parent comes before the old one here, the reverse of MoveDoc, which takes the old
    // folder first.
    return TModuleStoreContext(*this).folders().MoveFolder(folderId, newParentId, oldParentId,
                                                           userId);
}

void TUniMainModule::GetNextFolderCode(int parentId, platform::db::Variant& code)
{
    // The code comes back through the Variant reference, so its type is whatever the folders
    // service stores in it.
    TModuleStoreContext(*this).folders().GetNextFolderCode(parentId, code);
}

void TUniMainModule::GetFolderPath(int folderId, const std::string& sep, std::string& path)
{
    TModuleStoreContext(*this).folders().GetFolderPath(folderId, sep, path);
}

void TUniMainModule::GetFolderTreeIDs(int folderId, std::string& list)
{
    TModuleStoreContext(*this).folders().GetFolderTreeIDs(folderId, list);
}

void TUniMainModule::GetFolderSize(int folderId, int userId, std::string& sizeText)
{
    // The size comes back as text already formatted by the folders service; there is no numeric
    // form here.
    TModuleStoreContext(*this).folders().GetFolderSize(folderId, userId, sizeText);
}

void TUniMainModule::RebuildFolderCodes(int parentId)
{
    // Nothing is returned, so this method tells the caller nothing about how the rebuild went.
    TModuleStoreContext(*this).folders().RebuildFolderCodes(parentId);
}

// --- Correspondence records (domain/correspondence/CorrespondenceServices.h) ---------------------

bool TUniMainModule::LockTreatment(int userId, TCurrencyId treatmentId)
{
    // Correspondence calls are not reached through a member of TModuleStoreContext, as docs() and
    // folders() are; a TCorrStore is built on store.context(). The context is a named local, so it
    // lives for the whole method and outlasts the store built on it.
    TModuleStoreContext store(*this);
    return TCorrStore(store.context()).LockTreatment(userId, treatmentId);
}

bool TUniMainModule::UnlockTreatment(int userId, TCurrencyId treatmentId)
{
    TModuleStoreContext store(*this);
    return TCorrStore(store.context()).UnlockTreatment(userId, treatmentId);
}

bool TUniMainModule::MoveTreatment(int oldFolderId, int newFolderId, TCurrencyId treatmentId,
                                   int userId)
{
    TModuleStoreContext store(*this);
    // The order is old folder, new folder, record, then user, while LockTreatment and
    // DeleteTreatment take userId first.
    return TCorrStore(store.context()).MoveTreatment(oldFolderId, newFolderId, treatmentId, userId);
}

bool TUniMainModule::DeleteTreatment(int userId, TCurrencyId treatmentId)
{
    TModuleStoreContext store(*this);
    return TCorrStore(store.context()).DeleteTreatment(userId, treatmentId);
}

bool TUniMainModule::CompleteDocAssignment(int docId, int userId)
{
    TModuleStoreContext store(*this);
    // The correspondence store handles this call even though it takes a document id rather than a
    // record id.
    return TCorrStore(store.context()).CompleteDocAssignment(docId, userId);
}

int TUniMainModule::DCount(const std::string& tableName, const std::string& criteria)
{
    // Unlike the methods around it, DCount asks the session's connection directly, with no store
    // context and no domain service.
    return Conn.DCount(tableName, criteria);
}

// --- Custom-field data, keywords and properties (domain/customdata/CustomFieldServices.h) --------

namespace {
// The TModuleStoreContext temporary lives only until the end of the full expression that calls
// store(). Each caller therefore chains its one call in that same expression; keeping the returned
// TCustomFieldStore past the semicolon could outlive whatever context() refers to.
TCustomFieldStore store(TModuleStoreContext&& m)
{
    return TCustomFieldStore(m.context());
}
} // namespace

bool TUniMainModule::SaveClassData(int folderId, int docId, TCurrencyId treatmentId,
                                   const std::string& classData, int userId)
{
    // Example: store(TModuleStoreContext(*this)).SaveClassData(...) builds the context, then the
    // store, runs the call, and then destroys both, in one statement.
    return store(TModuleStoreContext(*this))
        .SaveClassData(folderId, docId, treatmentId, classData, userId);
}

bool TUniMainModule::SaveDeptEmpClassData(const std::string& classData, int userId,
                                          TCurrencyId deptId, TCurrencyId empId)
{
    // SaveDeptEmpClassData, GetClassData, GetNextClassFieldValue and GetValueListItems are marked
    // override, so code that holds the module only through a base class reaches the same
    // custom-field store through them.
    return store(TModuleStoreContext(*this)).SaveDeptEmpClassData(classData, userId, deptId, empId);
}

bool TUniMainModule::GetClassData(std::string& classData, TCurrencyId docId, TCurrencyId folderId,
                                  TCurrencyId treatmentId, TCurrencyId deptId, TCurrencyId empId)
{
    // Here docId and folderId are TCurrencyId and docId comes first, while SaveClassData takes
    // them as ints with folderId first.
    return store(TModuleStoreContext(*this))
        .GetClassData(classData, docId, folderId, treatmentId, deptId, empId);
}

bool TUniMainModule::SaveTreatmentKeywords(const std::string& keywords, int userId,
                                           TCurrencyId treatmentId)
{
    return store(TModuleStoreContext(*this)).SaveTreatmentKeywords(keywords, userId, treatmentId);
}

bool TUniMainModule::SaveDocKeywords(int folderId, int docId, TCurrencyId treatmentId,
                                     const std::string& keywords, int userId)
{
    // SaveDocKeywords needs folderId, docId and treatmentId, while GetDocKeywords reads by docId
    // alone.
    return store(TModuleStoreContext(*this))
        .SaveDocKeywords(folderId, docId, treatmentId, keywords, userId);
}

bool TUniMainModule::GetTreatmentKeywords(std::string& keywords, int userId,
                                          TCurrencyId treatmentId)
{
    return store(TModuleStoreContext(*this)).GetTreatmentKeywords(keywords, userId, treatmentId);
}

bool TUniMainModule::GetDocKeywords(int docId, std::string& keywords, int userId)
{
    return store(TModuleStoreContext(*this)).GetDocKeywords(docId, keywords, userId);
}

bool TUniMainModule::UpdateTreatmentProperties(const std::string& remarks,
                                               const std::string& keywords, TCurrencyId treatmentId,
                                               const std::string& classData, int classId,
                                               int userId)
{
    return store(TModuleStoreContext(*this))
        .UpdateTreatmentProperties(remarks, keywords, treatmentId, classData, classId, userId);
}

bool TUniMainModule::UpdateDocProperties(int docId, int folderId, TCurrencyId treatmentId,
                                         const std::string& remarks, const std::string& keywords,
                                         const std::string& classData, int classId, int userId)
{
    return store(TModuleStoreContext(*this))
        .UpdateDocProperties(docId, folderId, treatmentId, remarks, keywords, classData, classId,
                             userId);
}

bool TUniMainModule::GetTreatmentProperties(int userId, int& folderIdOut, TCurrencyId treatmentId,
                                            std::string& remarks, int& classId,
                                            std::string& className, int& parentClassId,
                                            std::string& parentClassName, std::string& keywords,
                                            std::string& classData, std::string& folderClassData)
{
    // Only userId and treatmentId are inputs; each other reference is written by the store and
    // handed back, and on a False answer holds whatever the store left in it.
    return store(TModuleStoreContext(*this))
        .GetTreatmentProperties(userId, folderIdOut, treatmentId, remarks, classId, className,
                                parentClassId, parentClassName, keywords, classData,
                                folderClassData);
}

bool TUniMainModule::GetDocProperties(int folderId, int docId, int userId, int& folderIdOut,
                                      std::string& remarks, int& classId, std::string& className,
                                      int& parentClassId, std::string& parentClassName,
                                      std::string& keywords, std::string& classData,
                                      std::string& folderClassData)
{
    // folderId, docId and userId are the inputs; folderIdOut and the texts and class ids after it
    // are written by the store.
    return store(TModuleStoreContext(*this))
        .GetDocProperties(folderId, docId, userId, folderIdOut, remarks, classId, className,
                          parentClassId, parentClassName, keywords, classData, folderClassData);
}

bool TUniMainModule::GetAssignmentClass(int folderId, int docId, int userId, int& folderIdOut,
                                        std::string& text, int& docAssignClassId,
                                        std::string& docAssignClassName, int& folderAssignClassId,
                                        std::string& folderAssignClassName, std::string& classData,
                                        std::string& folderClassData, int& folderAssignmentId,
                                        int& docAssignmentId)
{
    // Three inputs and ten out-references, with the document's assignment class and the folder's
    // assignment class kept apart, each with its own id and name.
    return store(TModuleStoreContext(*this))
        .GetAssignmentClass(folderId, docId, userId, folderIdOut, text, docAssignClassId,
                            docAssignClassName, folderAssignClassId, folderAssignClassName,
                            classData, folderClassData, folderAssignmentId, docAssignmentId);
}

void TUniMainModule::GetNextClassFieldValue(int classId, int fieldId, bool& isFirst,
                                            std::string& value)
{
    // isFirst is taken by non-const reference and passed on as is, so any change the store makes
    // to it reaches the caller's variable.
    store(TModuleStoreContext(*this)).GetNextClassFieldValue(classId, fieldId, isFirst, value);
}

bool TUniMainModule::GetValueListItems(int listId, std::string& items)
{
    return store(TModuleStoreContext(*this)).GetValueListItems(listId, items);
}

// --- Object tables (domain/customdata/ObjectTableServices.h) -------------------------------------

namespace {

std::string moduleTempFolder(const TUniMainModule& m)
{
    // DataFolder is used when set, else StartFolder. "Temp/" is appended as plain text, so the
    // chosen folder must already end in a separator; for example, "D:/data/" gives
    // "D:/data/Temp/".
    return (m.DataFolder.empty() ? m.StartFolder : m.DataFolder) + "Temp/";
}

// The services on the module's store context, with the session's designer dataset.
struct ModuleTables {
    // Declared before services on purpose: members are built in declaration order, and services is
    // given store.context(), so moving this line below services would hand it the context of a
    // store not yet built.
    TModuleStoreContext store;
    TObjectTableServices services;
    // The services get the temp folder and a pointer to the module's DBSchem. DBSchem belongs to
    // the module, so designer rows written there stay after this short-lived object is gone.
    explicit ModuleTables(TUniMainModule& m)
        : store(m), services(store.context(), moduleTempFolder(m), &m.DBSchem)
    {
    }
};

} // namespace

bool TUniMainModule::CreateObjectTable(const std::string& tableName, int classId, int userId,
                                       Dataset& designer)
{
    // Each object-table call builds a new ModuleTables, and so a new context and services object,
    // then destroys them on return. The designer dataset passed here is the caller's own and is
    // separate from DBSchem.
    return ModuleTables(*this).services.CreateObjectTable(tableName, classId, userId, designer);
}

int TUniMainModule::AddNewTable(const std::string& tableName, int classId,
                                const std::string& schemaFile, const std::string& lists,
                                const std::string& parentField)
{
    return ModuleTables(*this).services.AddNewTable(tableName, classId, schemaFile, lists,
                                                    parentField);
}

void TUniMainModule::Update_Schema(const std::string& tableName, const std::string& schemaFile,
                                   const std::string& lists, const std::string& parentField,
                                   int classId)
{
    ModuleTables(*this).services.Update_Schema(tableName, schemaFile, lists, parentField, classId);
}

bool TUniMainModule::MigrateTableData(const std::string& tableName, int classId, int userId,
                                      const std::function<void(int, int)>& progress,
                                      std::istream* dataStream, const std::string& createSql)
{
    // dataStream is a raw pointer passed on without a check here, and progress is the caller's
    // function, handed on by reference for the length of the call.
    return ModuleTables(*this).services.MigrateTableData(tableName, classId, userId, progress,
                                                         dataStream, createSql);
}

bool TUniMainModule::UpdateObjectTable(const std::string& tableName, int classId, int userId,
                                       const std::function<void(int, int)>& progress,
                                       const std::string& deletedField,
                                       const std::string& fieldNameChange, Dataset& designer)
{
    return ModuleTables(*this).services.UpdateObjectTable(tableName, classId, userId, progress,
                                                          deletedField, fieldNameChange, designer);
}

void TUniMainModule::BuildTableSchemaFile(const std::string& tableName, int& classId,
                                          std::string& fileName)
{
    // classId is a non-const reference, so the services may write a class id back into the
    // caller's variable along with fileName.
    ModuleTables(*this).services.BuildTableSchemaFile(tableName, classId, fileName);
}

void TUniMainModule::GetDBColumnsSchemaFile(const std::string& tableName, std::string& fileName)
{
    ModuleTables(*this).services.GetDBColumnsSchemaFile(tableName, fileName);
}

bool TUniMainModule::ConvertTableImagesToFiles(const std::string& tableName, int classId,
                                               const std::function<void(int, int)>& progress)
{
    return ModuleTables(*this).services.ConvertTableImagesToFiles(tableName, classId, progress);
}

// --- Relations and custom-data definitions (domain/customdata/RelationServices.h) ----------------

bool TUniMainModule::AddDocRelation(int docId, int relDocId, int folderId, int userId)
{
    TModuleStoreContext store(*this);
    // Relation and definition calls use the same pattern as the correspondence ones: a named local
    // context, and a TRelationStore built on it for a single call.
    return TRelationStore(store.context()).AddDocRelation(docId, relDocId, folderId, userId);
}

bool TUniMainModule::DeleteDocRelation(int docId, int relDocId, int folderId, int userId)
{
    TModuleStoreContext store(*this);
    return TRelationStore(store.context()).DeleteDocRelation(docId, relDocId, folderId, userId);
}

bool TUniMainModule::AddTreatmentRelation(int folderId, int userId, TCurrencyId treatmentId,
                                          TCurrencyId relTreatmentId, int relId,
                                          const std::string& relName, const std::string& relRemark)
{
    TModuleStoreContext store(*this);
    return TRelationStore(store.context())
        .AddTreatmentRelation(folderId, userId, treatmentId, relTreatmentId, relId, relName,
                              relRemark);
}

bool TUniMainModule::DeleteTreatmentRelation(int folderId, int userId, TCurrencyId treatmentId,
                                             TCurrencyId relTreatmentId)
{
    TModuleStoreContext store(*this);
    return TRelationStore(store.context())
        .DeleteTreatmentRelation(folderId, userId, treatmentId, relTreatmentId);
}

bool TUniMainModule::DocRelationExists(int docId, int relDocId)
{
    TModuleStoreContext store(*this);
    return TRelationStore(store.context()).DocRelationExists(docId, relDocId);
}

bool TUniMainModule::IsClassUsed(int classId)
{
    TModuleStoreContext store(*this);
    // The answer is returned unchanged, so its sense is exactly that of TRelationStore's method of
    // the same name.
    return TRelationStore(store.context()).IsClassUsed(classId);
}

bool TUniMainModule::IsClassFieldUsed(int classId, int fieldId)
{
    TModuleStoreContext store(*this);
    return TRelationStore(store.context()).IsClassFieldUsed(classId, fieldId);
}

bool TUniMainModule::IsPropertyUsed(int fieldId)
{
    TModuleStoreContext store(*this);
    return TRelationStore(store.context()).IsPropertyUsed(fieldId);
}

bool TUniMainModule::IsValueListUsed(int listId)
{
    TModuleStoreContext store(*this);
    return TRelationStore(store.context()).IsValueListUsed(listId);
}

bool TUniMainModule::DeleteClass(int classId, int userId)
{
    TModuleStoreContext store(*this);
    // No use check is made here before the delete; whatever check is done happens inside
    // TRelationStore.
    return TRelationStore(store.context()).DeleteClass(classId, userId);
}

bool TUniMainModule::DeleteProperty(int fieldId, int userId)
{
    TModuleStoreContext store(*this);
    return TRelationStore(store.context()).DeleteProperty(fieldId, userId);
}

bool TUniMainModule::DeleteValueList(int listId, int userId)
{
    TModuleStoreContext store(*this);
    return TRelationStore(store.context()).DeleteValueList(listId, userId);
}

void TUniMainModule::AddSecLog(int userId, int opSecurity, const std::string& remark,
                               const std::string& opCode, const std::string& tableId,
                               const std::string& autoNo)
{
    // Written straight through WriteTableSecLog with the session connection's address, with no
    // store context. opCode, tableId and autoNo default to empty texts in the declaration, so
    // callers may leave them out.
    WriteTableSecLog(&Conn, userId, opSecurity, remark, opCode, tableId, autoNo);
}

bool TUniMainModule::GetCustomFieldsPivotSQL(const std::string& fieldIds, const std::string& filter,
                                             std::string& columns)
{
    TModuleStoreContext store(*this);
    // filter and fieldIds go on unchanged, and columns is filled by the relation store; this
    // method is also marked override in the header.
    return TRelationStore(store.context()).GetCustomFieldsPivotSQL(fieldIds, filter, columns);
}
