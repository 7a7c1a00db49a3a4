#pragma once
// Check-out, copy-out and preview. A stored version is never handed out as it lies in the
// storage: it is unpacked into the session's own cache under a new random name, checked
// against its stored checksum, and only then shown (and, for a check-out, the document marked
// checked out). The cache is the session's: its files are served to it alone and removed when
// it ends. Pictures, PDF and plain text open in a viewer window; anything else downloads.
#include "archive/DocDialogs.h"
#include "platform/web/Form.h"

#include <string>

namespace platform::web {
class Button;
class Label;
} // namespace platform::web

class TDocCopy : public platform::web::Form {
public:
    static constexpr const char* kFormName = "DocCopy";
    explicit TDocCopy(platform::web::Session& session);

    platform::web::Label* xFilename = nullptr;
    platform::web::Button* btnOk = nullptr;
    platform::web::Button* btnCancel = nullptr;

    // Entries of the document id, ":" and the name, joined by "|".
    std::string DocList;
    int FolderId = 0;
    bool Preview = false;
    // The cache address of the last file written (for the caller's tests).
    std::string LastUrl;

    // Copies out every entry; True unless something unexpected ended the loop. A refused or
    // damaged document is reported, skipped and leaves the result Cancel.
    bool CopyOutList();

private:
    void btnOkClick();
};

// Check-out of one document / of several ("id:name|id:name"), and the preview of one.
// callBack receives the modal result when the dialog closes (not when it could not open).
void ShowDocCopy(archive::ResultCallback callBack, int folderId, int docId,
                 const std::string& docName, const std::string& docPath);
void ShowDocCopyList(archive::ResultCallback callBack, int folderId, const std::string& docIds,
                     const std::string& docList, const std::string& path,
                     const std::string& namesForView);
void ShowDocPreview(int folderId, int docId, const std::string& docName);
