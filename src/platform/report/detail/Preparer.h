#pragma once
// Lays a report out into printed pages.
#include "platform/report/Report.h"

#include <functional>
#include <map>
#include <stdexcept>

namespace platform::report::detail {

class PrepareError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct PrepareInput {
    const std::vector<std::unique_ptr<ReportPage>>& pages; // [0] is the data page
    const std::vector<std::pair<std::string, std::string>>& variables;
    std::function<RowSource*(std::string_view)> findDataset;
    const std::function<void(ReportComponent&)>& onBeforePrint;
    const std::map<std::string, Report::Function>& functions; // by upper-case name
};

// PrepareError naming the object and the fault when the template cannot be printed.
std::vector<PreparedPage> prepareReport(const PrepareInput& input);

} // namespace platform::report::detail
