#pragma once
// File upload: the browser posts one or many files; each lands under a random name in the
// program folder's files/Temp/ and the control's onUpload receives them. The name the user's
// file had is kept as data only (never part of a path).
#include "platform/web/Control.h"

#include <cstdint>
#include <filesystem>
#include <vector>

namespace platform::web {

struct UploadedFile {
    std::string originalName;   // cleaned for display: no folders, no control characters
    std::string sentName;       // exactly as the browser sent it (data only, to be checked)
    std::filesystem::path path; // files/Temp/<32 hex digits>[.ext]
    std::uint64_t size = 0;
};

class FileUpload : public Control {
public:
    FileUpload(Control* parent, std::string name);

    void setMultiple(bool m);
    bool multiple() const { return multiple_; }
    // Accepted types for the browser's picker, e.g. ".pdf,image/*" (a hint, not a check).
    void setAccept(std::string a);
    // Largest accepted file in bytes (0 = no limit of its own).
    void setMaxSize(std::uint64_t bytes);
    std::uint64_t maxSize() const { return maxSize_; }
    void setTitle(Text t);

    // Runs with the stored files; the files are the handler's to move or delete (whatever
    // is left in files/Temp/ is removed when the session ends).
    Event<const std::vector<UploadedFile>&> onUpload;

    void describe(boost::json::object& props) const override;

    // The name of an upload as kept for display ("../../x" -> "x", "a\\b" -> "b").
    static std::string cleanName(std::string_view raw);

private:
    friend class Application;
    bool multiple_ = false;
    std::string accept_;
    std::uint64_t maxSize_ = 0;
    Text title_;
};

} // namespace platform::web
