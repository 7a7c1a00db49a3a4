#pragma once
// Steps the document upload dialogs share: an upload that arrived is checked by name, coded
// once into its folder's storage (size, CRC-32 and SHA-256 on the way) and refused when the
// archive already holds its content; the browser's copy is removed as soon as it is coded.
#include "domain/documents/DocStoreServices.h"
#include "platform/web/FileUpload.h"
#include "platform/web/Text.h"

#include <string>

namespace archive::uploads {

// The system's duplicate text ("text 2" of the session module).
extern const platform::web::Text AlreadyStored;
extern const platform::web::Text NoUploadedFiles;
// Where uploads land, as the document rows record it.
inline constexpr const char* kUploadFolder = "files/Temp/";
// Largest file the upload dialogs accept.
inline constexpr std::uint64_t kMaxUploadBytes = 10485760;

// What became of one uploaded file.
struct Arrival {
    std::string userName;  // the name the user's file had (last component only)
    std::string ext;       // without its dot
    std::string proposed;  // the document name proposed (file-name settings applied)
    TPreparedFile prepared;
    std::string refusal;   // why it cannot be stored ('' when it can)
};

// Name check, coding into folderId's storage and the duplicate test for one upload; the
// upload's file is removed in every case. Never raises for the file's own faults (they end in
// refusal); the session's store context is made by the caller.
Arrival Receive(TDocStore& store, const platform::web::UploadedFile& upload, int folderId,
                int userId, bool arabic);

// A typed document name made safe and given the upload's extension: its last path component,
// with every occurrence of "." + ext removed (letter case ignored), then "." + ext.
std::string TypedDocName(const std::string& typed, const std::string& ext);

} // namespace archive::uploads
