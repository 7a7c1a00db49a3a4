#pragma once
// The history of one document: every stored version (when, by whom, which operation, how large,
// in which folder) and every workflow transition, under the document's name, folder, class,
// status and current version. Read-only and not modal; "Print" gives the version list as the
// report "DocHist".
#include "platform/web/Form.h"

#include <memory>
#include <string>
#include <vector>

namespace platform::report {
class MemoryRowSource;
}
namespace platform::web {
class Button;
class Grid;
class Label;
class VectorRowSource;
} // namespace platform::web

class TDocHistory : public platform::web::Form {
public:
    static constexpr const char* kFormName = "DocHistory";
    explicit TDocHistory(platform::web::Session& session);
    ~TDocHistory() override;

    platform::web::Label *xDocName = nullptr, *xCaption = nullptr, *xClassName = nullptr,
                         *xStatus = nullptr, *xCurrentVer = nullptr, *xRemark = nullptr;
    platform::web::Grid* G2 = nullptr; // versions
    platform::web::Grid* G = nullptr;  // transitions
    platform::web::Button* btnPrint = nullptr;
    platform::web::Button* btnOk = nullptr;

    int DocId = 0;
    // Reads both lists of DocId.
    void Open();
    // Prints the version list ("DocHist"); True when the report was shown.
    bool Print();

private:
    platform::web::VectorRowSource* versions_ = nullptr;
    platform::web::VectorRowSource* transitions_ = nullptr;
    std::unique_ptr<platform::report::MemoryRowSource> reportRows_;
};

void ShowDocHistory(int docId);
