#pragma once
// What the one-file upload dialogs (a new document, a checked-in version) are built of: the
// upload above a column of fields with the progress bar under them, and the coded upload that
// waits for Ok and is discarded in every other case.
#include "domain/documents/DocStoreServices.h"
#include "library/CurrencyId.h"
#include "platform/web/Form.h"
#include "platform/web/Text.h"

#include <vector>

namespace platform::web {
class Button;
class Edit;
class FileUpload;
class Label;
class Panel;
class ProgressBar;
struct UploadedFile;
} // namespace platform::web
namespace kit {
class FieldRows;
}

namespace archive::uploads {

// The caption of the row that shows the document's name.
extern const platform::web::Text FileNameCaption;

// Removes every file of a post but the first: a dialog keeps one file.
void DropFurtherFiles(const std::vector<platform::web::UploadedFile>& files);

class UploadDialog : public platform::web::Form {
public:
    ~UploadDialog() override;

    platform::web::FileUpload* UniFileUpload1 = nullptr;
    platform::web::Label* xDocPath = nullptr;
    platform::web::ProgressBar* Bar = nullptr;
    platform::web::Button* btnOk = nullptr;
    platform::web::Button* btnCancel = nullptr;

    int FolderId = 0;
    TCurrencyId TreatmentId = 0;

protected:
    // The caption frame, the Ok/Cancel bar and the upload "UniFileUpload1" above the field
    // column Fields ("pnlFields"); the caller wires Ok and the upload, adds its fields with
    // addPathRow among them, then addProgressBar. Closing the dialog discards the upload.
    UploadDialog(platform::web::Session& session, const char* name,
                 const platform::web::Text& caption, const platform::web::Text& description,
                 int height);
    // The read-only "xDocPath" row.
    void addPathRow();
    // The progress bar "Bar" on a line of its own under the fields.
    void addProgressBar();
    // Removes the coded file of an upload not stored (nothing when none is pending).
    void discard();

    kit::FieldRows* Fields = nullptr;
    TPreparedFile prepared_;

private:
    platform::web::Panel* body_ = nullptr;
};

} // namespace archive::uploads
