#pragma once
// The assignment reports: documents whose current assignment names a chosen user ("Assigned
// Document to user"), documents past their deadline ("Late Document "), and per user the days
// of completed assignments ("User Performance"). Each screen collects its filters, reads its
// rows with every value bound, and prints them through its template as a PDF.
#include "platform/web/Form.h"

#include <memory>
#include <string>

namespace platform::web {
class Button;
class Edit;
struct Key;
} // namespace platform::web
namespace platform::report {
class MemoryRowSource;
}

class TRepAssignmentBase : public platform::web::Form {
public:
    int UserId = 0;   // the chosen user; the filter applies while xUserName is not blank
    int FolderId = 0; // the chosen folder and its sub folders, while xFolderName is not blank
    int DateFrom = 0, DateTo = 0; // Assign_Date bounds, each while its edit is not blank

    platform::web::Edit* xUserName = nullptr;
    platform::web::Button* BtnGetUser = nullptr;
    platform::web::Edit* xFolderName = nullptr;
    platform::web::Button* BtnGetFolder = nullptr;
    platform::web::Edit* xDateFrom = nullptr;
    platform::web::Button* btnDateFrom = nullptr;
    platform::web::Edit* xDateTo = nullptr;
    platform::web::Button* btnDateTo = nullptr;
    platform::web::Button* btnPRint = nullptr;
    platform::web::Button* btnOk = nullptr;

    // The report's rows, named "db", for the filters as they stand.
    virtual std::unique_ptr<platform::report::MemoryRowSource> BuildRows() = 0;
    void Print();

protected:
    struct Filters {
        bool folder, dates;
    };
    TRepAssignmentBase(platform::web::Session& session, const char* name, const platform::web::Text& caption,
                       const platform::web::Text& description, const char* templateName, Filters filters);
    bool userChosen() const;
    bool folderChosen() const;
    bool fromChosen() const;
    bool toChosen() const;
    // The chosen folder and every folder below it.
    std::vector<std::int64_t> folderIds() const;

private:
    void PickUser();
    void PickFolder();
    void PickDate(bool from);
    void DateKey(platform::web::Key& k, bool from);
    std::string template_;
};

class TRepAssignmentDocuments : public TRepAssignmentBase {
public:
    static constexpr const char* kFormName = "RepAssignmentDocuments";
    static constexpr const char* kScreenKey = "Rep_Assignment_Documents";
    explicit TRepAssignmentDocuments(platform::web::Session& session);
    std::unique_ptr<platform::report::MemoryRowSource> BuildRows() override;
};

class TRepLateDocument : public TRepAssignmentBase {
public:
    static constexpr const char* kFormName = "RepLateDocument";
    static constexpr const char* kScreenKey = "Rep_Late_Document";
    explicit TRepLateDocument(platform::web::Session& session);
    // today (yyyymmdd) fixes the day the deadlines are compared with; 0 for the real today.
    int Today = 0;
    std::unique_ptr<platform::report::MemoryRowSource> BuildRows() override;
};

class TRepUserPerformance : public TRepAssignmentBase {
public:
    static constexpr const char* kFormName = "RepUserPerformance";
    static constexpr const char* kScreenKey = "Rep_User_Performance";
    explicit TRepUserPerformance(platform::web::Session& session);
    std::unique_ptr<platform::report::MemoryRowSource> BuildRows() override;
};

void ShowRepAssignmentDocuments();
void ShowRepLateDocument();
void ShowRepUserPerformance();
