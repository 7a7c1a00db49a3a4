#pragma once
// A report: a template loaded from a file (pages, bands, objects), the variables and datasets
// it reads, and, once prepared, its printed pages, which can be exported to a PDF file.
//
//   Report r;
//   if (!r.loadFromFile(dir / "FolderDetails.fr3")) show(r.lastError());
//   r.setVariable("RepTitle", "'Documents'");
//   r.addDataset(rows);                       // a RowSource named as the template expects
//   if (r.prepare()) r.exportPdf(cache / "R-101502.123.pdf");
//
// Errors: load, prepare and export return false and leave a message in lastError(); a failed
// load keeps what the report held before.
#include "platform/report/Band.h"
#include "platform/report/BarcodeView.h"
#include "platform/report/ChartView.h"
#include "platform/report/LineView.h"
#include "platform/report/MemoView.h"
#include "platform/report/PictureView.h"
#include "platform/report/QrCodeView.h"
#include "platform/report/ReportPage.h"
#include "platform/report/RowSource.h"
#include "platform/report/ShapeView.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string_view>

namespace platform::report {

// One printed page: copies of the template's objects placed on the paper (positions in
// pixels from the paper's top-left corner), their texts with every expression resolved.
struct PreparedPage {
    double paperWidth = 210, paperHeight = 297; // millimetres
    std::vector<std::unique_ptr<ReportComponent>> objects;
};

class Report {
public:
    Report();
    ~Report();
    Report(Report&&) noexcept;
    Report& operator=(Report&&) noexcept;

    // --- Template -------------------------------------------------------------------------
    bool loadFromFile(const std::filesystem::path& file);
    bool loadFromString(std::string_view text);
    std::string saveToString() const;
    bool saveToFile(const std::filesystem::path& file) const;
    // Back to an empty report: one data page, no variables; datasets stay attached.
    void clear();

    const std::string& name() const;
    void setName(std::string name);
    const std::string& lastError() const;

    // Where the report would print; kept for the caller (the PDF export is the output here).
    const std::string& printerName() const;
    void setPrinterName(std::string name);

    // --- Structure --------------------------------------------------------------------------
    // pages()[0] is the data page; printed pages follow.
    std::vector<std::unique_ptr<ReportPage>>& pages();
    const std::vector<std::unique_ptr<ReportPage>>& pages() const;
    ReportPage& addPage();
    // Every band and object of every page, depth first.
    std::vector<ReportComponent*> allObjects();
    ReportComponent* findObject(std::string_view name);

    // Dataset names the template declares on its data page (information for its readers).
    const std::vector<std::string>& declaredDatasets() const;
    void declareDataset(std::string name);

    // --- Variables ---------------------------------------------------------------------------
    // A variable's value is an expression, evaluated when the report is prepared: a text is
    // given between single quotes ("'ACME'"). A name not in the template is added.
    void setVariable(const std::string& name, std::string expression);
    std::optional<std::string> variable(const std::string& name) const;
    const std::vector<std::pair<std::string, std::string>>& variables() const;

    // --- Functions -----------------------------------------------------------------------------
    // A function templates call by name ("[DateText(db.\"Log_date\")]"), given by the host
    // for what the engine cannot know (the session's date format, its calendar). Names are not
    // case-sensitive; IIF and the aggregates cannot be replaced. Like datasets, functions stay
    // when another template is loaded. A template calling a function nobody gave fails to
    // prepare; an exception thrown by a function ends prepare() with false and its message.
    using Function = std::function<Value(const std::vector<Value>& args)>;
    void setFunction(const std::string& name, Function function);

    // --- Datasets ------------------------------------------------------------------------------
    // Attaches a dataset under its name(); the report does not own the first form.
    void addDataset(RowSource& source);
    void addDataset(std::unique_ptr<RowSource> source);
    void clearDatasets();
    RowSource* findDataset(std::string_view name) const;

    // Called for every band and object just before it is printed (each time its band is), so a
    // screen can put its pictures and QR texts in. Changes stay on the template object. An
    // exception thrown here ends prepare() with false; a hook whose errors must not stop the
    // report catches them itself.
    std::function<void(ReportComponent&)> onBeforePrint;

    // --- Output ----------------------------------------------------------------------------------
    // Lays out the printed pages: page breaks, repeated page headers/footers and group breaks.
    bool prepare();
    const std::vector<PreparedPage>& preparedPages() const;
    // Writes the prepared pages as PDF (to a temporary name first, then renamed into place).
    bool exportPdf(const std::filesystem::path& file);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace platform::report
