// Report engine throughput: a 1,000-row master-data report (groups, page headers and
// footers, sums) laid out and written as PDF, and the 1,000-row user log in its Arabic
// right-to-left layout (mixed Arabic and Latin cells, formatted dates and times). Reported as
// pages per second.
#include "common/ReportFormat.h"
#include "platform/ini/SourceTree.h"
#include "platform/report/MemoryRowSource.h"
#include "platform/report/Report.h"
#include "support/TestEnv.h"

#include <benchmark/benchmark.h>

using namespace platform::report;

namespace {

std::unique_ptr<MemoryRowSource> rows(int count)
{
    auto r = std::make_unique<MemoryRowSource>(
        "frxDBDataset1",
        std::vector<std::string>{"Folder_id", "Caption", "Doc_name", "Doc_size", "Days"});
    for (int n = 0; n < count; ++n)
        r->addRow({Value::ofNumber(n / 100), Value::ofText("Folder " + std::to_string(n / 100)),
                   Value::ofText("Document number " + std::to_string(n) + ".pdf"),
                   Value::ofText(std::to_string(n * 7 % 900) + " KB"), Value::ofNumber(n % 7)});
    return r;
}

Report loaded()
{
    Report r;
    if (!r.loadFromFile(platform::sourceTreePath() / "tests/platform/report/data/DocList.fr3"))
        throw std::runtime_error(r.lastError());
    r.addDataset(rows(1000));
    return r;
}

void BM_PrepareOnly(benchmark::State& state)
{
    Report r = loaded();
    std::size_t pages = 0;
    for (auto _ : state) {
        if (!r.prepare())
            state.SkipWithError(r.lastError().c_str());
        pages += r.preparedPages().size();
    }
    state.counters["pages/s"] = benchmark::Counter(double(pages), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PrepareOnly)->Unit(benchmark::kMillisecond);

void BM_PrepareAndExportPdf(benchmark::State& state)
{
    testenv::TempDir dir("reportbench");
    Report r = loaded();
    std::size_t pages = 0;
    for (auto _ : state) {
        if (!r.prepare() || !r.exportPdf(dir / "R-000000.000.pdf"))
            state.SkipWithError(r.lastError().c_str());
        pages += r.preparedPages().size();
    }
    state.counters["pages"] = double(r.preparedPages().size());
    state.counters["pages/s"] = benchmark::Counter(double(pages), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PrepareAndExportPdf)->Unit(benchmark::kMillisecond);

void BM_ArabicUserLogPdf(benchmark::State& state)
{
    Report r;
    if (!r.loadFromFile(platform::sourceTreePath() / "files/Reports/UserLog.fr3"))
        throw std::runtime_error(r.lastError());
    auto log = std::make_unique<MemoryRowSource>(
        "frxDBDataset1",
        std::vector<std::string>{"Log_date", "Log_time", "User_name", "OP_Remarks"});
    for (int n = 0; n < 1000; ++n)
        log->addRow({Value::ofNumber(20240101 + n % 28), Value::ofNumber(9000000 + n * 1000),
                     Value::ofText(n % 2 ? "محمد عبد الله" : "Clerk"),
                     Value::ofText(n % 3 ? "فتح المجلد رقم " + std::to_string(n)
                                         : "Opened folder Invoices-" + std::to_string(n))});
    r.addDataset(std::move(log));
    SetReportFormatting(r, ReportDateStyle{}, 20240105, 1705);
    r.setVariable("FirmName", "'شركة الأرشيف'");
    testenv::TempDir dir("reportbench");
    std::size_t pages = 0;
    for (auto _ : state) {
        if (!r.prepare() || !r.exportPdf(dir / "R-000000.000.pdf"))
            state.SkipWithError(r.lastError().c_str());
        pages += r.preparedPages().size();
    }
    state.counters["pages"] = double(r.preparedPages().size());
    state.counters["pages/s"] = benchmark::Counter(double(pages), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ArabicUserLogPdf)->Unit(benchmark::kMillisecond);

} // namespace
