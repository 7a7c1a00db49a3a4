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

void renderPdf(const std::vector<PreparedPage>& pages, const std::filesystem::path& file,
               const std::string& title);

} // namespace platform::report::detail
