#pragma once
// Adding many documents to one folder: the user uploads several files at once (with the upload's
// progress bar); each is coded into the folder's storage as it arrives and listed with what
// became of it. Ok stores the ticked ones as one batch (one sync, one commit), each keeping its
// own result in the list; the caller refreshes once, when the dialog closes.
#include "archive/DocDialogs.h"
#include "domain/documents/DocStoreServices.h"
#include "platform/web/Form.h"

#include <memory>
#include <string>
#include <vector>

namespace platform::web {
class Button;
class FileUpload;
class Grid;
class VectorRowSource;
struct UploadedFile;
} // namespace platform::web

class TAddManyDocs : public platform::web::Form {
public:
    static constexpr const char* kFormName = "AddManyDocs";
    explicit TAddManyDocs(platform::web::Session& session);
    ~TAddManyDocs() override;

    platform::web::FileUpload* UniFileUpload1 = nullptr;
    platform::web::Grid* List = nullptr;
    platform::web::Button* btnOk = nullptr;
    platform::web::Button* btnCancel = nullptr;

    int FolderId = 0;
    TCurrencyId TreatmentId = 0;
    bool Stored = false; // Ok has stored the batch; the next Ok closes

    void Reset();

    struct Entry {
        std::string name;     // the user's file name
        std::string docName;  // the document name it is stored under
        std::int64_t size = 0;
        TPreparedFile prepared;
        std::string result;   // what became of it
        int docId = 0;
    };
    const std::vector<Entry>& entries() const { return entries_; }

private:
    void Uploaded(const std::vector<platform::web::UploadedFile>& files);
    void btnOkClick();
    void discardAll();
    void fillList();

    std::vector<Entry> entries_;
    platform::web::VectorRowSource* rows_ = nullptr;
};

void ShowAddManyDocs(archive::ResultCallback callBack, int folderId, TCurrencyId treatmentId);
