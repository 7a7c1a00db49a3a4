#pragma once
// Saving a correspondence record as the editor does, on the current session: the record with
// its numbers, the archive flag of its documents, its remarks, keywords and class data in ONE
// write transaction; then, when the state differs from the one the record last reached, the
// silent workflow change for the record (with notifications) and for each of its documents
// (without).
#include "domain/correspondence/CorrRecord.h"

#include <string>

namespace corr {

struct TCorrSaveOutcome {
    bool StateChangeRan = false;
    // The state the record really is in after the save: the chosen one, or, after a refused
    // change, the last state it reached (written back to the record).
    int StateReached = 0;
    std::string StateRefusal; // why the change was refused, in the session's language
};

// Validation failures and database errors throw platform::UserError / the error; nothing is
// then written. r gets the stored numbers, the computed must-reply date and state name.
// lastStateId is the state the record had when it was loaded or last saved (0 for a new one).
TCorrSaveOutcome SaveCorrRecord(TCorrRecord& r, int lastStateId, const std::string& keywords,
                                const std::string& classData);

} // namespace corr
