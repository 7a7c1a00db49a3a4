#pragma once
// The correspondence search: records found by keywords, folder, the start of their name,
// class and its custom values, dates, the lookups, follow-up and the users the searcher
// manages, always only those the user may see. The results come a page at a time with their
// total; from them the user edits a record or opens its history. The frame lives in the frame
// host (ShowClassGenForm); as a picker the host's OK hands the current row to the caller.
#include "common/SearchKit.h"
#include "domain/correspondence/CorrSearch.h"
#include "library/CurrencyId.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class TTreatmentMainSearch : public searchkit::SearchFrame {
public:
    static constexpr const char* kClassName = "TTreatmentMainSearch";
    TTreatmentMainSearch(platform::web::Control* parent, std::string name);

    platform::web::Edit* xTreatment_ID = nullptr;
    platform::web::ComboBox *cmbDepartment = nullptr, *cmbTreat_type = nullptr,
                            *cmbTreat_Source_type = nullptr, *cmbInit_Entity = nullptr,
                            *cmbReceipt_Entity = nullptr, *cmbFrom_Entity = nullptr,
                            *cmbTo_Entity = nullptr, *cmbTreat_priority_level = nullptr,
                            *cmbTreat_Direction = nullptr, *cmbTreat_File_OF_Saved = nullptr,
                            *cmbUnderMyCntr = nullptr;
    platform::web::CheckBox *ChNeedFollow = nullptr, *chFollowMustDate = nullptr,
                            *chFollowReplyDate = nullptr, *ChUnderMyCntr = nullptr;
    platform::web::DatePicker *xFollowMustDateFrom = nullptr, *xFollowMustDateTo = nullptr,
                              *xFollowReplyDateFrom = nullptr, *xFollowReplyDateTo = nullptr;
    platform::web::Button *btnSearch = nullptr, *btnSearchClear = nullptr, *btnPrint = nullptr,
                          *btnHistory = nullptr, *btn_Edit = nullptr;

    corr::TCorrSearchCriteria Criteria() const;
    // The users whose records the search adds (the managed box), empty when unchecked.
    std::vector<int> ManagedIds() const;
    void Search();
    void SearchClear();

    // The current result row; false when there is none.
    struct Current {
        TCurrencyId id = 0;
        std::string serial, name;
        int locked = 0, folderId = 0;
    };
    bool CurrentRecord(Current& out);

    void btnHistoryClick();
    void btn_EditClick();
    // Prints what the last search found ("Treatment_Search" template); nothing before a search.
    void btnPrintClick();

private:
    std::vector<int> managed_; // every user the searcher manages
    std::optional<corr::TCorrSearchSql> last_; // the search the results come from
};

// The search screen: screen right "Treatment_search".
void ShowTreatmentSearch();
// The search as a picker (no right of its own); callBack gets the host's modal result and the
// current row's Treatment_id, treatment_Serial and Treatment_Name (id 0 when there is none).
void ShowTreatmentPicker(std::function<void(int modalResult, TCurrencyId treatmentId,
                                            const std::string& serial, const std::string& name)>
                             callBack);
