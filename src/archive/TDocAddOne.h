#pragma once
// The upload of one document into a folder: the user's file is coded into the folder's storage
// as it arrives, refused when the archive already holds its content, and stored on Ok under
// the name shown (the user's own file name by default).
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

class TDocAddOne : public platform::web::Form {
public:
    static constexpr const char* kFormName = "DocAddOne";
    explicit TDocAddOne(platform::web::Session& session);
    ~TDocAddOne() override;

    platform::web::FileUpload* UniFileUpload1 = nullptr;
    platform::web::Edit* xDocName = nullptr;
    platform::web::Label* xDocPath = nullptr;
    platform::web::ProgressBar* Bar = nullptr;
    platform::web::Button* btnOk = nullptr;
    platform::web::Button* btnCancel = nullptr;

    int FolderId = 0;
    TCurrencyId TreatmentId = 0;
    int DocId = 0; // the stored document after Ok

    // Clears what an earlier use left (a new call of the show procedures).
    void Reset();

private:
    void UniFileUpload1Completed(const std::vector<platform::web::UploadedFile>& files);
    void btnOkClick();
    void discard();

    TPreparedFile prepared_;
    std::string ext_;
};

// With the screen right "Doc_Add_One": for a correspondence record (treatmentId) in a folder.
void ShowDocAddOne(archive::ResultCallback callBack, int folderId, const std::string& text,
                   TCurrencyId treatmentId);
// Without a right test (the caller tested the folder's add right); no correspondence.
void ShowDocAddOneInFolder(archive::ResultCallback callBack, int folderId);
