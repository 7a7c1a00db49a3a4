#pragma once
// The session module's store services for custom-field values ("class data"), keywords and
// the property panels of documents, folders and correspondence records, the class of a
// current assignment, automatic numbers and the items of a value list.
//
// Class-data text: pairs of field id + ";" + value joined by "|", values escaped
// (common/ClassDataText.h). Keyword text: keywords separated by blanks.
//
// Beyond the common pattern of the store services:
// - Every write runs in one write transaction: a refusal or failure leaves the database as it
//   was, and the user-log rows are written after the commit.
// - A document's values and keywords are the rows of its Doc_id; the folder and correspondence
//   they carry, and the folder whose rights are tested, are read from Doc_Store, whatever the
//   caller names. A correspondence record's rights are tested on its own folder. Any other
//   owner (folder, correspondence record, department, employee, or all ids 0) is matched on
//   all five ids, so a save never touches another owner's values.
// - A correspondence record's own keywords are its rows with Doc_id 0 (its documents' copies
//   carry its id too).
// - Automatic numbers count by value ("9" and "10" give "11"). A document's automatic number
//   that another document of its class already holds is replaced, inside the saving
//   transaction, by the next free one, so two sessions never store the same number.
// - User text (values, keywords, remarks) is always bound, never part of the SQL.
#include "library/CurrencyId.h"
#include "domain/documents/DocStoreServices.h"

#include <string>
#include <tuple>
#include <vector>

class TCustomFieldStore {
public:
    explicit TCustomFieldStore(TStoreContext& ctx) : ctx_(ctx) {}

    // Replaces the owner's values: a document (docId > 0; right secDoc.CanEdit on its folder),
    // else the owner (0, folderId, treatmentId, 0, 0) with the right on that folder (the
    // record's folder for a correspondence record).
    bool SaveClassData(int folderId, int docId, TCurrencyId treatmentId,
                       const std::string& classData, int userId);
    // Replaces the values of the owner (0, 0, 0, deptId, empId). No rights test.
    bool SaveDeptEmpClassData(const std::string& classData, int userId, TCurrencyId deptId,
                              TCurrencyId empId);
    // The owner's values as class-data text.
    bool GetClassData(std::string& classData, TCurrencyId docId, TCurrencyId folderId,
                      TCurrencyId treatmentId, TCurrencyId deptId, TCurrencyId empId);

    // The record's keywords, then the same text for each of its documents (a document the
    // user may not edit is skipped). No rights test of its own.
    bool SaveTreatmentKeywords(const std::string& keywords, int userId, TCurrencyId treatmentId);
    // Keeps the stored keywords found inside the new text, drops the others and adds the new
    // pieces in their normalised form (as typed when the document had none).
    bool SaveDocKeywords(int folderId, int docId, TCurrencyId treatmentId,
                         const std::string& keywords, int userId);
    bool GetTreatmentKeywords(std::string& keywords, int userId, TCurrencyId treatmentId);
    bool GetDocKeywords(int docId, std::string& keywords, int userId);

    // Remarks, class and user of the record and of its documents, its keywords and class data,
    // and the same class data for each of its documents.
    bool UpdateTreatmentProperties(const std::string& remarks, const std::string& keywords,
                                   TCurrencyId treatmentId, const std::string& classData,
                                   int classId, int userId);
    // docId > 0: the document's remarks, class, keywords and class data. docId 0: the folder's
    // class and class data; every document of the folder takes the class, and the folder's
    // values of inheritable fields replace the documents' values of those fields.
    bool UpdateDocProperties(int docId, int folderId, TCurrencyId treatmentId,
                             const std::string& remarks, const std::string& keywords,
                             const std::string& classData, int classId, int userId);

    bool GetTreatmentProperties(int userId, int& folderIdOut, TCurrencyId treatmentId,
                                std::string& remarks, int& classId, std::string& className,
                                int& parentClassId, std::string& parentClassName,
                                std::string& keywords, std::string& classData,
                                std::string& folderClassData);
    // docId 0: the folder itself (its class in the parent-class outputs).
    bool GetDocProperties(int folderId, int docId, int userId, int& folderIdOut,
                          std::string& remarks, int& classId, std::string& className,
                          int& parentClassId, std::string& parentClassName, std::string& keywords,
                          std::string& classData, std::string& folderClassData);
    // The class of the document's (docId > 0) or the folder's current assignment. text is
    // cleared and not filled.
    bool GetAssignmentClass(int folderId, int docId, int userId, int& folderIdOut,
                            std::string& text, int& docAssignClassId,
                            std::string& docAssignClassName, int& folderAssignClassId,
                            std::string& folderAssignClassName, std::string& classData,
                            std::string& folderClassData, int& folderAssignmentId,
                            int& docAssignmentId);

    // The proposed next automatic number of the field among the documents of the class (the
    // greatest numeric value + 1), and whether no document of the class holds a value yet.
    // Errors go to the application log; value then keeps what the caller gave.
    void GetNextClassFieldValue(int classId, int fieldId, bool& isFirst, std::string& value);
    // id + "." + text pairs joined by "|": the list's ValueListsD rows, or the rows of the
    // object table the list is bound to.
    bool GetValueListItems(int listId, std::string& items);

private:
    struct Owner;
    struct Pair {
        int fieldId = 0;
        std::string value;
    };
    using LogEntry = std::tuple<int, std::string>; // user, remark

    template <class Body> bool write(Body&& body);
    std::vector<Pair> parseClassData(const std::string& text) const;
    bool resolveOwner(int folderId, int docId, TCurrencyId treatmentId, Owner& owner);
    void replaceClassData(const Owner& owner, std::vector<Pair> pairs, int autoClassId,
                          bool renumber);
    void resolveAutoNumbers(std::vector<Pair>& pairs, int classId, int exceptDocId,
                            TCurrencyId exceptTreatmentId);
    std::string readClassData(const Owner& owner);
    void replaceKeywords(int docId, TCurrencyId treatmentId, const std::string& text);
    std::string readKeywords(int docId, TCurrencyId treatmentId);
    bool saveDocKeywords(int folderId, int docId, TCurrencyId treatmentId,
                         const std::string& keywords, int userId);
    bool saveTreatmentKeywords(const std::string& keywords, int userId, TCurrencyId treatmentId);
    bool saveClassData(int folderId, int docId, TCurrencyId treatmentId,
                       const std::string& classData, int userId, bool autoNumbersResolved);
    void log(int userId, std::string remark) { pending_.emplace_back(userId, std::move(remark)); }

    TStoreContext& ctx_;
    std::vector<LogEntry> pending_;
};
