#include "correspondence/CorrRecordSave.h"

#include "domain/customdata/CustomFieldServices.h"
#include "domain/documents/DocStoreServices.h"
#include "domain/workflow/WorkflowEngine.h"
#include "library/Tx11AdoConnection.h"
#include "platform/base/Error.h"
#include "platform/db/Currency.h"
#include "platform/db/Transaction.h"
#include "session/SessionContext.h"

#include <vector>

namespace db = platform::db;

namespace corr {

TCorrSaveOutcome SaveCorrRecord(TCorrRecord& r, int lastStateId, const std::string& keywords,
                                const std::string& classData)
{
    SessionContext& m = CurrentSession();
    db::Connection& c = m.Conn;
    if (const auto must = MustReplyDate(r.Treatment_Date, r.FollowPeriod))
        r.FollowMustReplyDate = *must;
    if (const auto bad = ValidateCorrRecord(r))
        throw platform::UserError(bad->ar, bad->en);
    r.State = r.Flow_ID > 0 && r.State_ID > 0 ? StateNameOf(c, r.Flow_ID, r.State_ID) : "";

    TCorrRecord saved = r;
    {
        db::Transaction tx(c, db::TransactionMode::Immediate);
        WriteCorrRecord(c, m.AppSettings, saved);
        c.execute("Update Doc_Store Set Doc_Archived = ? Where Treatment_id = ?",
                  {saved.Doc_Archived ? 1 : 0, db::Currency::fromInt(saved.Treatment_id)});
        TModuleStoreContext store(m);
        TCustomFieldStore fields(store.context());
        if (!fields.UpdateTreatmentProperties(saved.Remarks, keywords, saved.Treatment_id,
                                              classData, saved.Class_id, m.LoginUserInfo.User_id))
            throw platform::UserError(store.context().LastErrorText,
                                      store.context().LastErrorText);
        tx.commit();
    }
    r = saved;

    TCorrSaveOutcome out;
    out.StateReached = r.State_ID;
    if (r.State_ID == lastStateId || r.Flow_ID <= 0 || r.State_ID <= 0)
        return out;
    out.StateChangeRan = true;
    try {
        workflow::ChangeWorkflowState(0, r.Folder_id, r.Flow_ID, r.State_ID, r.Treatment_id,
                                      m.LoginUserInfo.Emp_Id, m.LoginUserInfo.Dept_ID, true);
        const auto docs = c.query("Select Doc_id From Doc_Store Where Treatment_id = ? "
                                  "Order By Doc_id",
                                  {db::Currency::fromInt(r.Treatment_id)});
        for (std::size_t i = 0; i < docs.rowCount(); ++i)
            workflow::ChangeWorkflowState(static_cast<int>(docs.value(i, 0).toInt64()),
                                          r.Folder_id, r.Flow_ID, r.State_ID, r.Treatment_id,
                                          m.LoginUserInfo.Emp_Id, m.LoginUserInfo.Dept_ID, false);
    } catch (const platform::UserError& e) {
        out.StateRefusal = e.text(m.LangRTL);
    }
    if (out.StateRefusal.empty())
        return out;
    // The record must not claim a state it never reached: write back the last one it did.
    workflow::TSessionWorkflow w(m);
    out.StateReached = w.engine().CurrentState(0, r.Flow_ID, r.Treatment_id);
    r.State_ID = out.StateReached;
    r.State = out.StateReached > 0 ? StateNameOf(c, r.Flow_ID, out.StateReached) : "";
    c.execute("Update Doc_TreatmentStore Set State_ID = ?, State = ? Where Treatment_id = ?",
              {r.State_ID, r.State, db::Currency::fromInt(r.Treatment_id)});
    return out;
}

} // namespace corr
