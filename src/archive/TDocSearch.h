#pragma once
// The document search: documents found by keywords, folder, the start of their name, class and
// the class's custom values, status, lock and dates, only in the folders the user or the
// user's group holds rights on. The results come a page at a time with their total; from them
// the user opens a document's history, properties or preview. The frame lives in the frame
// host (ShowClassGenForm); the host's OK hands the current result to ShowDocFind's caller.
#include "archive/DocSearchQuery.h"
#include "platform/web/Frame.h"

#include <functional>
#include <memory>
#include <vector>

namespace platform::web {
class Button;
class ComboBox;
class CheckBox;
class Control;
class DatePicker;
class Edit;
class Grid;
class Label;
class Panel;
class QueryRowSource;
} // namespace platform::web
namespace kit {
class FieldRows;
}

class TDocSearchFrame : public platform::web::Frame {
public:
    static constexpr const char* kClassName = "TDocSearchFrame";
    TDocSearchFrame(platform::web::Control* parent, std::string name);
    ~TDocSearchFrame() override;

    platform::web::Edit *xKeyword = nullptr, *xDocName = nullptr, *xFolderName = nullptr,
                        *xClassName = nullptr;
    platform::web::Button *xFolderName_ = nullptr, *xClassName_ = nullptr;
    platform::web::Panel* ScrollBox1 = nullptr; // the chosen class's custom fields
    platform::web::ComboBox *lbStatus = nullptr, *lbLocked = nullptr;
    platform::web::CheckBox *cbLastModify = nullptr, *cbCheckIn = nullptr;
    platform::web::DatePicker *xLastModify = nullptr, *xCheckindate = nullptr;
    platform::web::Button *btnSearch = nullptr, *btnClear = nullptr;
    platform::web::Button *btnHistory = nullptr, *btndocProperity = nullptr, *btnPview = nullptr;
    platform::web::Label* xRecordCount = nullptr;
    platform::web::Grid* G = nullptr;

    int FolderId = 0; // xFolder_ID
    int ClassId = 0;  // xClassID

    // What the form says now.
    TDocSearchCriteria Criteria() const;
    void Search();
    void SearchClear();
    // Chooses a class (builds its search editors) or a folder, as the pickers do on OK.
    void SetClass(int classId, const std::string& name);
    void SetFolder(int folderId, const std::string& name);
    // The custom-field editor of a field, for tests.
    platform::web::Control* FieldEditor(int fieldId) const;
    // Doc_id of the current result row; 0 when there is none.
    int CurrentDocId();

    void btnHistoryClick();
    void btndocProperityClick();
    void btnPviewClick();

private:
    struct Field {
        int id;
        int type;
        platform::web::Control* editor;
    };
    bool currentRow(int& row);
    std::unique_ptr<platform::web::QueryRowSource> rows_;
    kit::FieldRows* fieldRows_ = nullptr;
    std::vector<Field> fields_;
};

// The browser's search command: screen right "Doc_Search".
void ShowDocSearch();
// The search as a picker (screen right "Doc_Find"); callBack gets the host's modal result and
// the Doc_id of the current result row (0 when none).
void ShowDocFind(std::function<void(int modalResult, int docId)> callBack);
