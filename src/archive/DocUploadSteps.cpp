#include "archive/DocUploadSteps.h"

#include "common/FileNames.h"
#include "library/LibUtils.h"

#include <cctype>
#include <filesystem>

namespace archive::uploads {

const platform::web::Text AlreadyStored{
    "المستند موجود في الأرشيف بالفعل تحت المجلد التالي:",
    "The file already stored in the archive database under the following folder:"};
const platform::web::Text NoUploadedFiles{"لم يتم عمل تحميل لاى ملف ", "No uploaded files"};

Arrival Receive(TDocStore& store, const platform::web::UploadedFile& upload, int folderId,
                int userId, bool arabic)
{
    Arrival a;
    struct RemoveUpload {
        std::filesystem::path p;
        ~RemoveUpload()
        {
            std::error_code ec;
            std::filesystem::remove(p, ec);
        }
    } removeUpload{upload.path};
    std::string name, error;
    if (!CheckUploadName(upload.sentName.empty() ? upload.originalName : upload.sentName, arabic,
                         name, a.ext, error)) {
        a.userName = upload.originalName;
        a.refusal = error;
        return a;
    }
    a.userName = name;
    if (!store.PrepareFile(folderId, upload.path.string(), a.prepared)) {
        a.refusal = store.lastError();
        return a;
    }
    int docId = 0;
    std::string folderPath;
    if (store.FindStoredCopy(a.prepared, upload.path.string(), docId, folderPath)) {
        store.DiscardFile(a.prepared);
        a.refusal = AlreadyStored.pick(arabic) + "\n" + folderPath;
        return a;
    }
    std::string stem = name.substr(0, name.size() - a.ext.size() - 1), formatted = stem;
    FormatDocFileName(stem, std::to_string(userId), formatted);
    a.proposed = (formatted.empty() ? stem : formatted) + "." + a.ext;
    return a;
}

std::string TypedDocName(const std::string& typed, const std::string& ext)
{
    std::string s = Trim(typed);
    const auto cut = s.find_last_of("/\\");
    if (cut != std::string::npos)
        s = s.substr(cut + 1);
    const std::string dotExt = "." + ext;
    auto lower = [](std::string x) {
        for (char& c : x)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return x;
    };
    const std::string needle = lower(dotExt);
    for (auto pos = lower(s).find(needle); pos != std::string::npos; pos = lower(s).find(needle))
        s.erase(pos, dotExt.size());
    return s + dotExt;
}

} // namespace archive::uploads
