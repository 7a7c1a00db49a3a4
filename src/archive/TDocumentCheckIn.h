#pragma once
// Check-in of a new version of a checked-out document: an uploaded file (coded into the
// document's folder as it arrives, refused when the archive already holds its content) is
// stored with a remark as the next version, which ends the check-out.
#include "archive/DocDialogs.h"
#include "domain/documents/DocStoreServices.h"
#include "platform/web/Form.h"

#include <string>

namespace platform::web {
class Button;
class Edit;
class FileUpload;
class Label;
class ProgressBar;
struct UploadedFile;
} // namespace platform::web

class TDocumentCheckIn : public platform::web::Form {
public:
    static constexpr const char* kFormName = "DocumentCheckIn";
    explicit TDocumentCheckIn(platform::web::Session& session);
    ~TDocumentCheckIn() override;

    platform::web::FileUpload* UniFileUpload1 = nullptr;
    platform::web::Label* xDocName = nullptr;
    platform::web::Label* xDocPath = nullptr;
    platform::web::Edit* xRemarks = nullptr;
    platform::web::ProgressBar* Bar = nullptr;
    platform::web::Button* btnOk = nullptr;
    platform::web::Button* btnCancel = nullptr;

    int DocId = 0;
    int FolderId = 0;
    TCurrencyId TreatmentId = 0;

    void Reset();

private:
    void UniFileUpload1Completed(const std::vector<platform::web::UploadedFile>& files);
    void btnOkClick();
    void discard();

    TPreparedFile prepared_;
    std::string docName_;
};

void ShowDocCheckIn(archive::ResultCallback callBack, int docId, int folderId,
                    TCurrencyId treatmentId, const std::string& text);
