#pragma once
// Every screen that can be opened on its own, by its form's name, with what opens it in the
// current session (call inside a session event, after a login). The language test of the
// screens (tests/shell/ScreenTexts_test.cpp) and the browser tests' server
// (tests/e2e/screens) both go through this table; a new screen is added here.
// The argument is the record an editor opens (a group, a user), or 1 for the Hijri calendar.
#include "archive/TAddManyDocs.h"
#include "archive/TAssignmentListEdit.h"
#include "archive/TCustomizeColumns.h"
#include "archive/TDocAddOne.h"
#include "archive/TDocAdminForm.h"
#include "archive/TDocCopy.h"
#include "archive/TDocHistory.h"
#include "archive/TDocProp.h"
#include "archive/TDocSearch.h"
#include "archive/TDocumentCheckIn.h"
#include "archive/TFolderEdit.h"
#include "archive/TNotificationViewEdit.h"
#include "archive/TSelectFolderForm.h"
#include "archive/workflow/TDocAssignUserEdit.h"
#include "archive/workflow/TStateChangeEdit.h"
#include "archive/workflow/TFilterEdit.h"
#include "archive/workflow/TFlowStateList.h"
#include "archive/workflow/TNotificationEdit.h"
#include "archive/workflow/TStateAssignUserEdit.h"
#include "archive/workflow/TStatePropertyEdit.h"
#include "archive/workflow/TStateEdit.h"
#include "archive/workflow/TWorkFlowEdit.h"
#include "common/TAskForRangeF.h"
#include "correspondence/TTreatLookupEdit.h"
#include "correspondence/TDocTreatmentAssigned.h"
#include "correspondence/TTreatmentHistory.h"
#include "correspondence/TTreatmentLate.h"
#include "correspondence/TfrmTreatment_Edit.h"
#include "correspondence/TTreatmentMainSearch.h"
#include "correspondence/TDocTreatmentAdmin.h"
#include "correspondence/TTreatmentCustomizeColumns.h"
#include "correspondence/TTreatmentRelations.h"
#include "common/TClassSearch.h"
#include "customdata/TGetObjectList.h"
#include "customdata/TMainSetup.h"
#include "customdata/TMigrateDb.h"
#include "customdata/TSetupList.h"
#include "customdata/TTableSearch.h"
#include "customdata/generic/TGeneralTableForm.h"
#include "customdata/reports/TBarcodePrint.h"
#include "customdata/reports/TRepAssignment.h"
#include "customdata/reports/TRepFolderDocDetails.h"
#include "common/TFolderSearch.h"
#include "common/TGeneralSearch.h"
#include "common/TMailSender.h"
#include "common/TSelectUser.h"
#include "common/TTUniFormCalendar.h"
#include "common/TUniFormAskFor.h"
#include "common/TUniFormSelectUser.h"
#include "platform/web/Session.h"
#include "security/TDepSelect.h"
#include "security/TDepTree.h"
#include "security/TEmpList.h"
#include "security/TGroupDetails.h"
#include "security/TGroupsUsersSec.h"
#include "security/TSecLogin.h"
#include "security/TUserDetails.h"
#include "security/TUserLog.h"
#include "security/TfrmLDapManager.h"
#include "shell/TAppAbout.h"
#include "shell/TSetupOptionGeneral.h"

#include <functional>
#include <string>
#include <vector>

namespace screentest {

struct ScreenOpener {
    std::string form; // the form's name
    std::function<void(int)> open;
    int arg = 0;
};

inline void openDocProp(int id)
{
    const bool ar = platform::web::Session::current().arabic();
    if (id > 0)
        ShowDocProp({}, id, 1, 0, "", ar ? "رسالة.pdf" : "letter.pdf");
    else
        ShowFolderProp({}, -id, ar ? "رسائل" : "Letters");
}

inline const std::vector<ScreenOpener>& ScreenOpeners()
{
    // Pickers write their answer through references that outlive the call.
    static thread_local int pickedId = 0;
    static thread_local std::string pickedName;
    static const std::vector<ScreenOpener> table = {
        {"SecLogin", [](int) { SecLogin()->showModal(); }},
        {"AppAbout", [](int) { ShowAppAbout(); }},
        {"SetupOptionGeneral", [](int) { ShowSetupOptionGeneral(); }},
        {"MailSender", [](int) { ShowMailSender(); }},
        {"DepTree", [](int) { ShowDepTree(); }},
        {"DepSelect", [](int) { ShowDepSelect([](int, TDepSelect&) {}); }},
        {"GroupDetails", [](int id) { ShowGroupDetails(id); }, 1},
        {"UserLog", [](int id) { ShowUserLog(id); }, 1},
        {"GroupsUsersSec", [](int) { ShowGroupsUsersSec(); }},
        {"UserDetails", [](int group) { ShowUserDetails(0, group, 63, 0, 0); }, 1},
        {"EmpList", [](int) { ShowEmpList(); }},
        {"frmLDapManager", [](int) { ShowLDapManager(); }},
        {"FolderSearch",
         [](int) { ShowFolderSearch([](TFolderSearch&, int) {}, pickedId, pickedName); }},
        {"SelectUser", [](int) { ShowSelectUser([](TSelectUser&, int) {}, pickedId); }},
        {"UniFormSelectUser",
         [](int) {
             ShowUniFormSelectUser([](TUniFormSelectUser&, int) {}, pickedId, pickedName);
         }},
        {"UniFormAskFor",
         [](int) {
             const bool ar = platform::web::Session::current().arabic();
             ShowAskFor([](TUniFormAskFor&, int) {}, ar ? "مجلد جديد" : "New folder",
                        ar ? "اسم المجلد" : "Folder name", "", false);
         }},
        {"AskForRangeF", [](int) { ShowAskForRange([](TAskForRangeF&, int) {}); }},
        {"UniFormCalendar",
         [](int hijri) { ShowFormCalendar([](TTUniFormCalendar&, int) {}, hijri != 0, 0); }},
        {"UniFormCalendar", [](int hijri) {
             ShowFormCalendar([](TTUniFormCalendar&, int) {}, hijri != 0, 0);
         }, 1},
        {"DocAdminForm", [](int) { ShowDocAdminForm(); }},
        {"FolderEdit", [](int) { ShowFolderEdit([](TFolderEdit&, int) {}, 0, "", "", 1); }},
        {"SelectFolderForm", [](int) { ShowSelectFolder([](TSelectFolderForm&, int) {}); }},
        {"CustomizeColumns",
         [](int) { ShowCustomizeColumns([](TCustomizeColumns&, int) {}, 0, 0); }},
        {"GeneralSearch",
         [](int) {
             ShowGeneralSearch([](TGeneralSearch&, int) {},
                               "Select User_id, User_name From secUsers", "User_id",
                               "User_name", "", "");
         }},
        {"ClassSearch", [](int) { ShowClassSearch([](TClassSearch&, int) {}); }},
        {"MainSetup", [](int) { ShowMainSetup(); }},
        {"SetupList", [](int) { ShowSetupListForm(); }},
        {"TableSearch", [](int) { ShowTableSearch([](TTableSearch&, int) {}); }},
        {"GetObjectList", [](int) { ShowGetObjectList([](TGetObjectList&, int) {}); }},
        {"ClassGenForm", [](int) { ShowMigrateForm(); }},
        {"DocAddOne", [](int folder) { ShowDocAddOneInFolder({}, folder); }, 1},
        {"AddManyDocs", [](int folder) { ShowAddManyDocs({}, folder, 0); }, 1},
        {"DocumentCheckIn", [](int doc) { ShowDocCheckIn({}, doc, 1, 0, ""); }, 1},
        {"DocCopy",
         [](int doc) {
             const bool ar = platform::web::Session::current().arabic();
             ShowDocCopy({}, 1, doc, ar ? "رسالة.pdf" : "letter.pdf", "");
         },
         1},
        {"DocHistory", [](int doc) { ShowDocHistory(doc); }, 1},
        {"StateChangeEdit", [](int) { ShowStateChangeEdit({}, 0, 0, 0, 0, 0, 0); }},
        {"DocAssignUserEdit",
         [](int) { ShowDocAssignUserEdit({}, 0, 0, 0, "", 0, 0, 0); }},
        // The workflow editor and the state list are frames in the frame host.
        {"ClassGenForm", [](int) { ShowWorkFlowEdit(); }},
        {"ClassGenForm", [](int) { ShowStateEdit(); }},
        {"FlowStateList", [](int flow) { ShowFlowStateList({}, flow, 0); }},
        {"FilterEdit", [](int id) { ShowFilterEdit({}, id); }},
        {"StateAssignUserEdit", [](int) { ShowStateAssignUserEdit({}, "1,2"); }},
        {"NotificationEdit", [](int id) { ShowNotificationEdit({}, id); }},
        {"StatePropertyEdit", [](int) { ShowStatePropertyEdit(0, 0); }},
        // The correspondence lookup tables: one frame under seven class names.
        {"ClassGenForm", [](int) { ShowTreatLookupEdit("TTreatEntityEdit"); }},
        {"ClassGenForm", [](int) { ShowTreatLookupEdit("TTreatFileOFSavededit"); }},
        {"ClassGenForm", [](int) { ShowTreatLookupEdit("TTreatpriorityleveledit"); }},
        {"ClassGenForm", [](int) { ShowTreatLookupEdit("TTreatSourcetypeEdit"); }},
        {"ClassGenForm", [](int) { ShowTreatLookupEdit("TTreattypeEdit"); }},
        {"ClassGenForm", [](int) { ShowTreatLookupEdit("TTreatDirectionEdit"); }},
        {"ClassGenForm", [](int) { ShowTreatLookupEdit("TTreatRelationships"); }},
        {"frmTreatment_Edit", [](int id) { ShowTreatmentEdit({}, 0, 1, id); }},
        {"TreatmentHistory", [](int id) { ShowTreatmentHistory(id); }},
        {"ClassGenForm", [](int) { ShowTreatmentSearch(); }},
        {"DocTreatmentAdmin", [](int) { ShowDocTreatmentAdmin(); }},
        {"TreatmentCustomizeColumns", [](int) { ShowTreatmentCustomizeColumns({}, 0, 0); }},
        {"GetRelationData", [](int) { ShowGetRelationData({}, 1); }},
        {"GeneralTableForm", [](int table) { ShowGeneralTableFormOn(table); }},
        {"ClassGenForm", [](int) { ShowDocSearch(); }},
        {"DocProp",
         [](int doc) {
             const bool ar = platform::web::Session::current().arabic();
             ShowDocProp({}, doc, 1, 0, "", ar ? "رسالة.pdf" : "letter.pdf");
         },
         1},
        {"DocProp",
         [](int folder) {
             const bool ar = platform::web::Session::current().arabic();
             ShowFolderProp({}, folder, ar ? "رسائل" : "Letters");
         },
         2},
        {"DocBarcodePrint", [](int) { ShowDocBarcodePrint(); }},
        {"TreatmentBarcodePrint", [](int) { ShowTreatmentBarcodePrint(); }},
        {"RepFolderDocDetails", [](int) { ShowRepFolderDocuments(); }},
        {"RepAssignmentDocuments", [](int) { ShowRepAssignmentDocuments(); }},
        {"RepLateDocument", [](int) { ShowRepLateDocument(); }},
        {"RepUserPerformance", [](int) { ShowRepUserPerformance(); }},
        {"NotificationViewEdit", [](int) { ShowNotificationViewEdit(); }},
        // A document's properties (arg > 0) or a folder's (arg < 0).
        {"DocProp", openDocProp, 1},
        {"DocProp", openDocProp, -1},
        {"AssignmentLisTEdit", [](int) { ShowAssignmentListEdit(); }},
        {"TreatmentLate", [](int) { ShowTreatmentLate(true); }},
        {"DocTreatmentAssigned", [](int) { ShowDocTreatmentAssigned(); }},
    };
    return table;
}

// The opener of a form by name (the first one), or nullptr.
inline const ScreenOpener* FindScreenOpener(const std::string& form)
{
    for (const ScreenOpener& s : ScreenOpeners())
        if (s.form == form)
            return &s;
    return nullptr;
}

} // namespace screentest
