// Report engine throughput: a 1,000-row master-data report (groups, page headers and
// footers, sums) laid out and written as PDF. Reported as pages per second.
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
    if (!r.loadFromFile(platform::sourceTreePath() /
                        "tests/platform/report/data/DocList.fr3"))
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

} // namespace
