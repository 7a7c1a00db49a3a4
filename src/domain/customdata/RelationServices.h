#pragma once
// The session module's store services that relate two documents or two correspondence records
// and remove such relations, and the custom-data definition services of the setup screens:
// whether a class, a custom field or a value list may be deleted, and deleting them.
//
// Relation services test the user's document edit right on the folder the document (record)
// really is in, read from the database; a refusal or a failure answers False with the reason
// in LastErrorText. A duplicate relation is refused by the table's key (a database error).
//
// The definition services test no rights (their screens are guarded by screen rights). The
// Is...Used tests answer True when the definition is NOT in use, i.e. it may be deleted, and
// False when it is in use or the question failed (the setup screens then refuse). The deletes
// run their statements in one transaction, refuse a definition that came into use since the
// screen asked, and always write the user-log row of the attempt.
#include "library/CurrencyId.h"
#include "domain/documents/DocStoreServices.h"

#include <string>

class TRelationStore {
public:
    explicit TRelationStore(TStoreContext& ctx) : ctx_(ctx) {}

    // folderId is the caller's idea of the document's folder; the stored one is used.
    bool AddDocRelation(int docId, int relDocId, int folderId, int userId);
    bool DeleteDocRelation(int docId, int relDocId, int folderId, int userId);
    // folderId is the caller's idea of the record's folder; the stored one is used.
    bool AddTreatmentRelation(int folderId, int userId, TCurrencyId treatmentId,
                              TCurrencyId relTreatmentId, int relId, const std::string& relName,
                              const std::string& relRemark);
    bool DeleteTreatmentRelation(int folderId, int userId, TCurrencyId treatmentId,
                                 TCurrencyId relTreatmentId);
    // Document docId is related to relDocId (one direction); False on an error (logged).
    bool DocRelationExists(int docId, int relDocId);

    // True: nothing names the class (documents, records, folders, departments, employees,
    // groups, workflows, assignments, object tables, the department and employee settings).
    bool IsClassUsed(int classId);
    // True: no document of the class holds a value of the field.
    bool IsClassFieldUsed(int classId, int fieldId);
    // True: no class has the field.
    bool IsPropertyUsed(int fieldId);
    // True: no custom field and no list column of an object table uses the list.
    bool IsValueListUsed(int listId);

    // The class's ClassFields rows, then its Classes row.
    bool DeleteClass(int classId, int userId);
    // The CustomFields row.
    bool DeleteProperty(int fieldId, int userId);
    // The list's items (ValueListsD), then its ValueLists row.
    bool DeleteValueList(int listId, int userId);

    // columns := "[name]|[name]..." for the "|"-separated custom-field ids (blank pieces
    // skipped), a missing field giving "[0]"; filter is not used. False (columns empty) when a
    // piece is not a whole number or the lookup failed.
    bool GetCustomFieldsPivotSQL(const std::string& fieldIds, const std::string& filter,
                                 std::string& columns);

private:
    TStoreContext& ctx_;
};

// TRelationStore::AddTreatmentRelation on the store context of the session whose event runs.
bool AddTreatmentRelationship(int folderId, int userId, int relId, TCurrencyId treatmentId,
                              TCurrencyId relTreatmentId, const std::string& relName,
                              const std::string& relRemark);
