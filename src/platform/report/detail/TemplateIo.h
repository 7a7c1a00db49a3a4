#pragma once
// Reading and writing the template files (the format is described in ReportTemplates.md).
#include "platform/report/ReportPage.h"

#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform::report::detail {

class TemplateError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct TemplateContent {
    std::string name;
    std::vector<std::string> datasets;
    std::vector<std::pair<std::string, std::string>> variables;
    std::vector<std::unique_ptr<ReportPage>> pages; // [0] is the data page
};

// TemplateError (with the line) for anything that is not a well-formed template.
TemplateContent readTemplate(std::string_view text);
std::string writeTemplate(const std::string& name, const std::vector<std::string>& datasets,
                          const std::vector<std::pair<std::string, std::string>>& variables,
                          const std::vector<std::unique_ptr<ReportPage>>& pages);

} // namespace platform::report::detail
