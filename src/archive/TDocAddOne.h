#pragma once
// The upload of one document into a folder: the user's file is coded into the folder's storage
// as it arrives, refused when the archive already holds its content, and stored on Ok under
// the name shown (the user's own file name by default).
#include "archive/DocDialogs.h"
#include "archive/UploadDialogKit.h"

#include <string>

class TDocAddOne : public archive::uploads::UploadDialog {
public:
    static constexpr const char* kFormName = "DocAddOne";
    explicit TDocAddOne(platform::web::Session& session);

    platform::web::Edit* xDocName = nullptr;

    int DocId = 0; // the stored document after Ok

    // Clears what an earlier use left (a new call of the show procedures).
    void Reset();

private:
    void UniFileUpload1Completed(const std::vector<platform::web::UploadedFile>& files);
    void btnOkClick();

    std::string ext_;
};

// With the screen right "Doc_Add_One": for a correspondence record (treatmentId) in a folder.
void ShowDocAddOne(archive::ResultCallback callBack, int folderId, const std::string& text,
                   TCurrencyId treatmentId);
// Without a right test (the caller tested the folder's add right); no correspondence.
void ShowDocAddOneInFolder(archive::ResultCallback callBack, int folderId);
