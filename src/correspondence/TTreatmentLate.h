#pragma once
// The late correspondence of the user, his group and the users he manages: on opening the
// records whose follow-up is due without a reply or whose current assignment is past its
// deadline and not complete (what the main page's counter counts); then searches by follow-up
// dates and expired deadlines. Opens a record in the editor or its history.
#include "library/CurrencyId.h"
#include "platform/db/Criteria.h"
#include "platform/web/Form.h"

#include <cstdint>
#include <string>
#include <vector>

namespace platform::web {
class Button;
class CheckBox;
class ComboBox;
class DatePicker;
class Grid;
class Label;
class Panel;
class VectorRowSource;
} // namespace platform::web

// The late list's statement: the records (with the names the list shows) meeting criteria,
// by Treatment_id.
platform::db::Query LateListQuery(const platform::db::Criteria& criteria);

class TTreatmentLate : public platform::web::Form {
public:
    static constexpr const char* kFormName = "TreatmentLate";
    static constexpr const char* kScreenKey = "Treatment_Late";

    explicit TTreatmentLate(platform::web::Session& session);

    struct Row {
        TCurrencyId id = 0;
        int folderId = 0, locked = 0;
    };
    // Fills the managed users' box and the dates; with opening, lists the late records at once.
    void Prepare(bool opening);
    // Runs a search: the fixed late view while the opening flag is set, else the criteria.
    void Search();
    const std::vector<Row>& Rows() const { return rows_; }

    platform::web::CheckBox *ChNeedFollow = nullptr, *chFollowMustDate = nullptr,
                            *chFollowReplyDate = nullptr, *chDeadeLine_Date = nullptr,
                            *ChUnderMyCntr = nullptr;
    platform::web::DatePicker *xFollowMustDateFrom = nullptr, *xFollowMustDateTo = nullptr,
                              *xFollowReplyDateFrom = nullptr, *xFollowReplyDateTo = nullptr;
    platform::web::Panel *pnlFollowMustDate = nullptr, *pnlFollowReplyDate = nullptr;
    platform::web::ComboBox* cmbUnderMyCntr = nullptr;
    platform::web::Label* xRecordCount = nullptr;
    platform::web::Grid* G = nullptr;
    platform::web::Button *btnSearch = nullptr, *btnSearchClear = nullptr, *btnHistory = nullptr,
                          *btn_Edit = nullptr, *btn_Close = nullptr;

private:
    void clear();
    void openCurrent(bool history);
    void syncEnabled();
    std::vector<std::int64_t> assignedIds() const;

    bool opening_ = false;
    std::vector<std::int64_t> managed_;
    platform::web::VectorRowSource* source_ = nullptr;
    std::vector<Row> rows_;
};

// Brings the open late list to the front, or with the "Open" right of "Treatment_Late" shows
// it; with opening set it lists the late records at once.
void ShowTreatmentLate(bool opening);
