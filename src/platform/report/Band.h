#pragma once
// A horizontal strip of a page. Bands are printed top to bottom in the order the page lists
// them: a master data band once per row of its dataset, with the header, group headers, group
// footers and footer around it that the page lists next to it.
#include "platform/report/ReportComponent.h"

namespace platform::report {

enum class BandType {
    ReportTitle, // once, at the top of the first page
    PageHeader,  // at the top of every page
    Header,      // before the first row of the master data band that follows it
    GroupHeader, // when its condition changes, before the rows of the group
    MasterData,  // once per row of its dataset (rowCount times without a dataset)
    GroupFooter, // after the last row of a group (pairs with group headers, innermost first)
    Footer,      // after the last row of the master data band before it
    Summary,     // once, after all data
    PageFooter,  // at the bottom of every page
};

const char* bandTypeName(BandType type); // the template element name ("masterData")
bool bandTypeFromName(const std::string& name, BandType& out);

class Band : public ComponentOf<Band> {
public:
    explicit Band(BandType type) : ComponentOf(ComponentKind::Band), type_(type) {}

    BandType type() const { return type_; }

    // Master data: the dataset's name; empty prints the band rowCount times.
    const std::string& dataset() const { return dataset_; }
    void setDataset(std::string v) { dataset_ = std::move(v); }
    int rowCount() const { return rowCount_; }
    void setRowCount(int v) { rowCount_ = v; }

    // Group header: the expression whose value, when it changes, starts a new group.
    const std::string& condition() const { return condition_; }
    void setCondition(std::string v) { condition_ = std::move(v); }

    // Header and group header: printed again at the top of each page its rows continue on.
    bool reprintOnNewPage() const { return reprintOnNewPage_; }
    void setReprintOnNewPage(bool v) { reprintOnNewPage_ = v; }
    // Any band but page header and footer: start a new page before printing it (not on the
    // first band of a page).
    bool startNewPage() const { return startNewPage_; }
    void setStartNewPage(bool v) { startNewPage_ = v; }

private:
    BandType type_;
    std::string dataset_;
    int rowCount_ = 1;
    std::string condition_;
    bool reprintOnNewPage_ = false;
    bool startNewPage_ = false;
};

} // namespace platform::report
