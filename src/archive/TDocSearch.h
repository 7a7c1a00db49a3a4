#pragma once
// The document search: documents found by keywords, folder, the start of their name, class and
// the class's custom values, status, lock and dates, only in the folders the user or the
// user's group holds rights on. The results come a page at a time with their total; from them
// the user opens a document's history, properties or preview. The frame lives in the frame
// host (ShowClassGenForm); the host's OK hands the current result to ShowDocFind's caller.
#include "archive/DocSearchQuery.h"
#include "common/SearchKit.h"

#include <functional>
#include <memory>
#include <vector>

class TDocSearchFrame : public searchkit::SearchFrame {
public:
    static constexpr const char* kClassName = "TDocSearchFrame";
    TDocSearchFrame(platform::web::Control* parent, std::string name);

    platform::web::Button *btnSearch = nullptr, *btnClear = nullptr;
    platform::web::Button *btnHistory = nullptr, *btndocProperity = nullptr, *btnPview = nullptr;

    // What the form says now.
    TDocSearchCriteria Criteria() const;
    void Search();
    void SearchClear();
    // Doc_id of the current result row; 0 when there is none.
    int CurrentDocId();

    void btnHistoryClick();
    void btndocProperityClick();
    void btnPviewClick();
};

// The browser's search command: screen right "Doc_Search".
void ShowDocSearch();
// The search as a picker (screen right "Doc_Find"); callBack gets the host's modal result and
// the Doc_id of the current result row (0 when none).
void ShowDocFind(std::function<void(int modalResult, int docId)> callBack);
