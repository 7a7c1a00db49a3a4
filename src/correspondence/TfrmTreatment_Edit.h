#pragma once
// The correspondence record editor: one Doc_TreatmentStore record with its lookups, follow-up
// dates, workflow and state, search data (remarks and keywords) and class data, and the list
// of its documents. A session has at most one; opening another record switches it.
//
// A save is one write transaction (record, numbers, documents' archive flag, remarks, keywords,
// class data); when the state changed, the workflow change runs after it, once. The
// description and the remarks of the search data are one value shown twice: editing either
// changes both.
#include "domain/correspondence/CorrRecord.h"
#include "platform/web/Dialogs.h"
#include "platform/web/Form.h"

#include <string>
#include <vector>

namespace platform::web {
class Button;
class CheckBox;
class ComboBox;
class DatePicker;
class Edit;
class Grid;
class Label;
class PageControl;
class Panel;
} // namespace platform::web

class TfrmTreatment_Edit : public platform::web::Form {
public:
    static constexpr const char* kFormName = "frmTreatment_Edit";
    static constexpr const char* kScreenKey = "Treatment_Edit";

    explicit TfrmTreatment_Edit(platform::web::Session& session);

    // A combo over a lookup list: the ids beside the shown names.
    struct Lookup {
        platform::web::ComboBox* box = nullptr;
        std::vector<int> ids;
        int id() const;
        void select(int id);
    };

    platform::web::PageControl* Pages = nullptr;
    platform::web::Edit *xTreatment_id_ = nullptr, *xTreatment_Name = nullptr,
                        *xtreatment_Serial = nullptr, *xFollowPeriod = nullptr,
                        *xRemarks = nullptr, *xSearchRemarks = nullptr, *xKeywords = nullptr;
    platform::web::DatePicker *xTreatment_Date = nullptr, *xFollowMustReplyDate = nullptr,
                              *xFollowReplyDate = nullptr;
    Lookup cmbDepartment, cmbTreat_type, cmbInit_Entity, cmbReceipt_Entity, cmbFrom_Entity,
        cmbTo_Entity, cmbTreat_priority_level, cmbTreat_File_OF_Saved, cmbTreat_Direction,
        cmbTreat_Source_type, xFlowwork2, xStateID2;
    platform::web::CheckBox* xNeedFollow = nullptr;
    platform::web::Label *lblLateDays = nullptr, *xClassName = nullptr;
    platform::web::Button *xClass_ID_ = nullptr, *btnSave_DBTr = nullptr, *btnAdd_DBTr = nullptr,
                          *btnCancel_DBTr = nullptr, *btnRefresh = nullptr, *btnPRint = nullptr,
                          *btnOk = nullptr,
                          *btnCancel = nullptr;
    platform::web::Button* xDept_id = nullptr;
    platform::web::Panel* ClassData = nullptr;
    platform::web::Grid* GDocs = nullptr;
    class TTreatmentAttachments* Attachments = nullptr;
    class TTreatmentRelations* Relations = nullptr;

    // The record shown (its Treatment_id is 0 until the first save).
    corr::TCorrRecord Record;
    int FolderId = 0;
    int Locked = 0;
    int LastStateId = 0; // the state the record had when loaded or last saved

    // Loads the record (0: a new one in the folder).
    void Open(TCurrencyId treatmentId, int folderId, int locked);
    // Saves the record; false (after a box) when it was refused.
    bool btnSave_DBTrClick();
    void btnAdd_DBTrClick();
    void btnOkClick();
    // The department chosen in the department tree (0: none, nothing changes).
    void SetDepartment(int deptId);

private:
    void fillLookups();
    void fillStates(int flowId);
    void showRecord(const std::string& keywords, const std::string& classData);
    void readRecord();
    void followPeriodChanged();
    void showLateDays();
    void loadDocs();
    void pickClass();
    void requireRight(const char* action) const;
    bool mirroring_ = false;
};

// Brings the open editor to the front or, with the "Open" right of "Treatment_Edit", shows the
// session's editor modally on the record (0: a new record in the folder).
void ShowTreatmentEdit(platform::web::DialogCallback callBack, int locked, int folderId,
                       TCurrencyId treatmentId);
