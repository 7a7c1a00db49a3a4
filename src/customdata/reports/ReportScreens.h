#pragma once
// What the report screens share: opening one instance per session behind its screen right,
// printing a template in the session's language, and the document columns the folder and
// assignment reports compute (size, status and current holder as texts).
#include "platform/report/MemoryRowSource.h"
#include "platform/web/Text.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform::db {
struct QueryResult;
}
namespace platform::report {
class Report;
}
namespace platform::web {
class Button;
class Edit;
class Form;
} // namespace platform::web
namespace kit {
class FieldRows;
}

namespace customdata::reports {

// The session's form of that name brought to the front when open; otherwise, with the right
// "Open" on screenKey, made (create) and shown, not modally. Without the right the refusal is
// raised in the session's language.
void ShowReportScreen(const std::string& formName, const std::string& screenKey,
                      const std::function<platform::web::Form*()>& create);

// What every report screen starts with: f under caption, its title and description, the bar
// with Print (btnPRint, runs print) and Close (btnOk, closes f), and a content panel holding a
// whole-line "rows" for the screen's fields.
struct ReportHead {
    platform::web::Button* print;
    platform::web::Button* close;
    kit::FieldRows* rows;
};
ReportHead AddReportHead(platform::web::Form& f, const platform::web::Text& caption,
                         const platform::web::Text& description, std::function<void()> print);

// A line of rows under caption: a read-only edit (named edit, its label "lbl" + edit) showing
// what the "..." button (named button, with hint) lets the user pick.
void AddPickerRow(kit::FieldRows* rows, const platform::web::Text& caption, const char* edit,
                  const char* button, const platform::web::Text& hint, platform::web::Edit*& e,
                  platform::web::Button*& b);

// Decorates f as the report screens are and closes it when nobody is logged in; false then.
bool FinishReportScreen(platform::web::Form& f);

// The printer index of the application ini (GenSetting, DPrinterIndex, -1 when unset).
int ReportPrinterIndex();

// Loads baseName (with "e" before it in an English session), lets fill set variables and
// datasets, prepares and shows the PDF. False when the template did not load (LoadReport has
// said so) or the report could not be shown.
bool PrintReport(const std::string& baseName,
                 const std::function<void(platform::report::Report&)>& fill);

// The rows of a query as a report dataset of that name, every column under its own name.
std::unique_ptr<platform::report::MemoryRowSource> RowsOf(const platform::db::QueryResult& r,
                                                          const std::string& name,
                                                          const std::vector<int>& order = {});

// The texts the document reports compute for a row.
struct DocTexts {
    std::string size, status, currentUser;
};
// Size as FileSizeText; "Locked" with the locking user for a locked document, else
// "Archived" / "Checked-out" by status with the user who stored the current version.
DocTexts DocumentTexts(double docSize, int locked, int statusId, const std::string& userName,
                       const std::string& lockUserName, bool arabic);

// Appends DocSize, DocStatus and CurrentUser to a row source built by RowsOf from rows that
// have Doc_size, Locked, Status_id, User_name and lockUserName.
std::unique_ptr<platform::report::MemoryRowSource>
DocumentRowsOf(const platform::db::QueryResult& r, const std::string& name, bool arabic,
               const std::vector<int>& order = {});

// Lets the user pick a folder; chosen gets its id and name unless the pick was cancelled.
void PickFolder(std::function<void(int folderId, const std::string& folderName)> chosen);

// root first, then (with subFolders) the folders under it in tree order.
std::vector<int> FolderAndSubFolders(int root, bool subFolders);

} // namespace customdata::reports
