#pragma once
// What happened to one correspondence record: its data, its documents, and for the chosen
// document its state changes (the record's own changes included) and its versions; and the
// printed history ("Treatment_History"), which lists every state change of the record and of
// its documents and every version of its documents.
#include "library/CurrencyId.h"
#include "platform/web/Form.h"

#include <string>

namespace platform::web {
class Button;
class Edit;
class Grid;
class Label;
class PageControl;
} // namespace platform::web
namespace platform::report {
class Report;
}

class TTreatmentHistory : public platform::web::Form {
public:
    static constexpr const char* kFormName = "TreatmentHistory";
    static constexpr const char* kScreenKey = "Treatment_History";

    explicit TTreatmentHistory(platform::web::Session& session);

    TCurrencyId TreatmentId = 0;
    platform::web::Edit *xCode = nullptr, *xName = nullptr, *xSerial = nullptr, *xDate = nullptr,
                        *xFolder = nullptr, *xState = nullptr, *xFlow = nullptr,
                        *xDepartment = nullptr, *xType = nullptr, *xRemarks = nullptr;
    platform::web::Label* lblLateDays = nullptr;
    platform::web::Grid *GDocs = nullptr, *GTransitions = nullptr, *GVersions = nullptr;
    platform::web::PageControl* Pages = nullptr;
    platform::web::Button *btn_Close = nullptr, *btnPRint = nullptr, *btn_Edit = nullptr;

    void Load(TCurrencyId treatmentId);
    void btn_EditClick();

private:
    void docChanged();
    int locked_ = 0, folderId_ = 0;
};

// Brings the open view to the front, or with the "Open" right of "Treatment_History" shows the
// session's view on the record.
void ShowTreatmentHistory(TCurrencyId treatmentId);

// The printed history of the record as a PDF. Without the "Open" right of "Rep_DocHistory" an
// error box says so; a missing template prints nothing.
void ShowRepDocHistory(bool design, TCurrencyId treatmentId);
// Fills a loaded history template with the record's rows (for the screen and the tests).
void FillTreatmentHistoryReport(platform::report::Report& rep, TCurrencyId treatmentId);
