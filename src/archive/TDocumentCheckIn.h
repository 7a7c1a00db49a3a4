#pragma once
// Check-in of a new version of a checked-out document: an uploaded file (coded into the
// document's folder as it arrives, refused when the archive already holds its content) is
// stored with a remark as the next version, which ends the check-out.
#include "archive/DocDialogs.h"
#include "archive/UploadDialogKit.h"

#include <string>

class TDocumentCheckIn : public archive::uploads::UploadDialog {
public:
    static constexpr const char* kFormName = "DocumentCheckIn";
    explicit TDocumentCheckIn(platform::web::Session& session);

    platform::web::Label* xDocName = nullptr;
    platform::web::Edit* xRemarks = nullptr;

    int DocId = 0;

    void Reset();

private:
    void UniFileUpload1Completed(const std::vector<platform::web::UploadedFile>& files);
    void btnOkClick();

    std::string docName_;
};

void ShowDocCheckIn(archive::ResultCallback callBack, int docId, int folderId,
                    TCurrencyId treatmentId, const std::string& text);
