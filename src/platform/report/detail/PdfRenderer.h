#pragma once
// Draws prepared pages into a PDF file with Cairo and Pango.
#include "platform/report/Report.h"

#include <filesystem>
#include <stdexcept>

namespace platform::report::detail {

class RenderError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One run of a memo's text as it is drawn: its characters in reading order, its left and right
// edge and its baseline in pixels of the memo's page (or band), whether it reads right to left.
struct PlacedRun {
    std::string text;
    double left = 0, right = 0, baseline = 0;
    bool rtl = false;
};
// The runs of a memo's text as the PDF gets them, for checks of the layout.
std::vector<PlacedRun> layoutMemoText(const MemoView& memo);

void renderPdf(const std::vector<PreparedPage>& pages, const std::filesystem::path& file,
               const std::string& title);

} // namespace platform::report::detail
