// Label and folder-report throughput in both layouts (English left to right, Arabic right to
// left): a 1,000-row folder documents report (50 folders, mixed Arabic and Latin names) laid
// out and written as PDF, and a run of 100 labels, each with its Code 128, its QR code and
// its logo, written as 100 PDFs. Reported as pages per second.
#include "common/ReportFormat.h"
#include "platform/ini/SourceTree.h"
#include "platform/report/MemoryRowSource.h"
#include "platform/report/PictureView.h"
#include "platform/report/Report.h"
#include "support/TestEnv.h"

#include <benchmark/benchmark.h>

#include <fstream>

using namespace platform::report;

namespace {

Report loadTemplate(const std::string& name)
{
    Report r;
    if (!r.loadFromFile(platform::sourceTreePath() / "files/Reports" / (name + ".fr3")))
        throw std::runtime_error(r.lastError());
    SetReportFormatting(r, ReportDateStyle{}, 20240105, 1705);
    r.setVariable("FirmName", "'شركة الأرشيف'");
    return r;
}

std::unique_ptr<MemoryRowSource> folderRows(int count)
{
    auto r = std::make_unique<MemoryRowSource>(
        "frxDBDataset1",
        std::vector<std::string>{"Folder_id", "Caption", "Doc_name", "DocSize", "Doc_ver",
                                 "DocStatus", "Class_name", "CurrentUser"});
    for (int n = 0; n < count; ++n)
        r->addRow({Value::ofNumber(n / 20),
                   Value::ofText((n / 20) % 2 ? "مجلد " + std::to_string(n / 20)
                                              : "Folder " + std::to_string(n / 20)),
                   Value::ofText(n % 3 ? "خطاب رقم " + std::to_string(n) + ".pdf"
                                       : "Letter-" + std::to_string(n) + ".pdf"),
                   Value::ofText(std::to_string(n * 7 % 900) + " KB"), Value::ofNumber(1 + n % 4),
                   Value::ofText(n % 5 ? "Archived" : "Locked"), Value::ofText("Letters"),
                   Value::ofText(n % 2 ? "محمد عبد الله" : "Clerk")});
    return r;
}

void BM_FolderDetailsPdf(benchmark::State& state)
{
    const bool arabic = state.range(0) != 0;
    Report r = loadTemplate(arabic ? "FolderDetails" : "eFolderDetails");
    r.setVariable("FolderName", "'Main'");
    r.setVariable("SubFolders", "1");
    r.addDataset(folderRows(1000));
    testenv::TempDir dir("labelsbench");
    std::size_t pages = 0;
    for (auto _ : state) {
        if (!r.prepare() || !r.exportPdf(dir / "R-000000.000.pdf"))
            state.SkipWithError(r.lastError().c_str());
        pages += r.preparedPages().size();
    }
    state.SetLabel(arabic ? "Arabic" : "English");
    state.counters["pages"] = double(r.preparedPages().size());
    state.counters["pages/s"] = benchmark::Counter(double(pages), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FolderDetailsPdf)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_LabelsPdf(benchmark::State& state)
{
    const bool arabic = state.range(0) != 0;
    testenv::TempDir dir("labelsbench");
    const auto logo = dir / "logo.png";
    {
        std::ofstream out(logo, std::ios::binary);
        out << plainLogoPng();
    }
    Report r = loadTemplate(arabic ? "TreatmentBarcodePrint" : "eDocBarcodePrint");
    r.setVariable("RepTitle", arabic ? "'الإدارة العامة للوثائق'" : "'General archive'");
    r.setVariable("docDate", "'05/01/2024'");
    r.setVariable("DocAttachement", "'3'");
    r.setVariable("ImageName", ReportTextValue(logo.string()));
    std::size_t pages = 0;
    for (auto _ : state) {
        for (int n = 0; n < 100; ++n) {
            const std::string serial = std::to_string(240000 + n);
            r.setVariable("DocSerial", ReportTextValue(arabic ? "وارد/" + serial : serial));
            r.setVariable("BarSerial", ReportTextValue(serial));
            if (!r.prepare() || !r.exportPdf(dir / "L.pdf"))
                state.SkipWithError(r.lastError().c_str());
            pages += r.preparedPages().size();
        }
    }
    state.SetLabel(arabic ? "Arabic" : "English");
    state.counters["pages/s"] = benchmark::Counter(double(pages), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_LabelsPdf)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace
