#pragma once
// The session module's store services for whole correspondence records (Doc_TreatmentStore
// rows of one Treatment_id and the Doc_Store rows that carry it): lock, unlock, move and
// delete, each running the document service for every document of the record and then
// changing the record's own rows; and the completion of a document's current assignment.
//
// Beyond the common pattern of the store services (False with the reason in LastErrorText,
// nothing raised):
// - The user's right is tested on the folder the record really is in (read from
//   Doc_TreatmentStore), before any document is touched; a refusal changes nothing.
// - Each document is then handled by its own document service, which tests the user's right on
//   that document. A document refused while locking or unlocking leaves the record's own change
//   standing (the record is still locked or unlocked).
// - A record is deleted only when none of its documents is left, and moved only when every one
//   of its documents is in the new folder; both are decided inside the write transaction that
//   changes the record. Otherwise the answer is False and LastErrorText names the documents
//   that were left with the reason each gave. A deleted record takes with it, in the same
//   transaction, its relations (either side), keywords, custom values, assignments with their
//   member rows and inbox rows.
#include "library/CurrencyId.h"
#include "domain/documents/DocStoreServices.h"

#include <string>

class TCorrStore {
public:
    explicit TCorrStore(TStoreContext& ctx) : ctx_(ctx) {}

    bool LockTreatment(int userId, TCurrencyId treatmentId);
    bool UnlockTreatment(int userId, TCurrencyId treatmentId);
    // oldFolderId is the caller's idea of the record's folder; the documents' and the record's
    // stored folders are used.
    bool MoveTreatment(int oldFolderId, int newFolderId, TCurrencyId treatmentId, int userId);
    bool DeleteTreatment(int userId, TCurrencyId treatmentId);

    // Marks the document's current assignment complete (today, now, the user, the days it
    // took). False when the document has no current assignment or on a database error (also
    // written to the application log). An assignment that is already complete stays as it is
    // and the answer is True. No rights test, no user log.
    bool CompleteDocAssignment(int docId, int userId);

    // The number of rows of the table (or join text) that match the criteria (program SQL).
    int DCount(const std::string& tableName, const std::string& criteria);

private:
    TStoreContext& ctx_;
};

// The days an assignment took: the whole days from the assignment date to the completion date
// (integer dates, each in its own calendar, Gregorian or Hijri), whatever their order; 0 when
// either is not a valid date.
int AssignmentActualDays(int assignDate, int completeDate);
