#include "platform/report/Report.h"

#include "platform/base/Text.h"
#include "platform/report/detail/Expression.h"
#include "platform/report/detail/PdfRenderer.h"
#include "platform/report/detail/Preparer.h"
#include "platform/report/detail/TemplateIo.h"

#include <cctype>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <strings.h>

namespace platform::report {

namespace {

const auto sameName = platform::iequals;

// Templates larger than this are not report templates.
constexpr std::uintmax_t kMaxTemplateSize = 64u << 20;

} // namespace

struct Report::Impl {
    std::string name;
    std::string printerName;
    std::string lastError;
    std::vector<std::string> declaredDatasets;
    std::vector<std::pair<std::string, std::string>> variables;
    std::map<std::string, Report::Function> functions; // by upper-case name
    std::vector<std::unique_ptr<ReportPage>> pages;
    std::vector<RowSource*> datasets;
    std::vector<std::unique_ptr<RowSource>> ownedDatasets;
    std::vector<PreparedPage> prepared;
    bool isPrepared = false;

    Impl() { pages.push_back(std::make_unique<ReportPage>(true)); }
};

Report::Report() : impl_(std::make_unique<Impl>()) {}
Report::~Report() = default;
Report::Report(Report&&) noexcept = default;
Report& Report::operator=(Report&&) noexcept = default;

bool Report::loadFromString(std::string_view text)
{
    try {
        detail::TemplateContent t = detail::readTemplate(text);
        impl_->name = std::move(t.name);
        impl_->declaredDatasets = std::move(t.datasets);
        impl_->variables = std::move(t.variables);
        impl_->pages = std::move(t.pages);
        impl_->prepared.clear();
        impl_->isPrepared = false;
        impl_->lastError.clear();
        return true;
    } catch (const std::exception& e) {
        impl_->lastError = e.what();
        return false;
    }
}

bool Report::loadFromFile(const std::filesystem::path& file)
{
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) {
        impl_->lastError = file.string() + ": no such template file";
        return false;
    }
    auto size = std::filesystem::file_size(file, ec);
    if (ec || size > kMaxTemplateSize) {
        impl_->lastError = file.string() + ": " + (ec ? ec.message() : "file too large");
        return false;
    }
    std::ifstream in(file, std::ios::binary);
    std::ostringstream data;
    if (in)
        data << in.rdbuf();
    if (!in || in.bad()) {
        impl_->lastError = file.string() + ": cannot be read";
        return false;
    }
    if (!loadFromString(data.str())) {
        impl_->lastError = file.string() + ": " + impl_->lastError;
        return false;
    }
    return true;
}

std::string Report::saveToString() const
{
    return detail::writeTemplate(impl_->name, impl_->declaredDatasets, impl_->variables,
                                 impl_->pages);
}

bool Report::saveToFile(const std::filesystem::path& file) const
{
    std::filesystem::path temp = file;
    temp += ".part";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out << saveToString();
        out.close();
        if (!out) {
            std::error_code ec;
            std::filesystem::remove(temp, ec);
            impl_->lastError = file.string() + ": cannot be written";
            return false;
        }
    }
    std::error_code ec;
    std::filesystem::rename(temp, file, ec);
    if (ec) {
        std::filesystem::remove(temp, ec);
        impl_->lastError = file.string() + ": " + ec.message();
        return false;
    }
    return true;
}

void Report::clear()
{
    impl_->name.clear();
    impl_->declaredDatasets.clear();
    impl_->variables.clear();
    impl_->pages.clear();
    impl_->pages.push_back(std::make_unique<ReportPage>(true));
    impl_->prepared.clear();
    impl_->isPrepared = false;
}

const std::string& Report::name() const
{
    return impl_->name;
}
void Report::setName(std::string name)
{
    impl_->name = std::move(name);
}
const std::string& Report::lastError() const
{
    return impl_->lastError;
}
const std::string& Report::printerName() const
{
    return impl_->printerName;
}
void Report::setPrinterName(std::string name)
{
    impl_->printerName = std::move(name);
}

std::vector<std::unique_ptr<ReportPage>>& Report::pages()
{
    return impl_->pages;
}
const std::vector<std::unique_ptr<ReportPage>>& Report::pages() const
{
    return impl_->pages;
}

ReportPage& Report::addPage()
{
    impl_->pages.push_back(std::make_unique<ReportPage>());
    impl_->pages.back()->setName("Page" + std::to_string(impl_->pages.size() - 1));
    return *impl_->pages.back();
}

namespace {
void collect(ReportComponent& c, std::vector<ReportComponent*>& out)
{
    for (auto& child : c.objects()) {
        out.push_back(child.get());
        collect(*child, out);
    }
}
} // namespace

std::vector<ReportComponent*> Report::allObjects()
{
    std::vector<ReportComponent*> out;
    for (auto& page : impl_->pages)
        collect(*page, out);
    return out;
}

ReportComponent* Report::findObject(std::string_view name)
{
    for (ReportComponent* c : allObjects())
        if (sameName(c->name(), name))
            return c;
    return nullptr;
}

const std::vector<std::string>& Report::declaredDatasets() const
{
    return impl_->declaredDatasets;
}
void Report::declareDataset(std::string name)
{
    impl_->declaredDatasets.push_back(std::move(name));
}

void Report::setVariable(const std::string& name, std::string expression)
{
    for (auto& [k, v] : impl_->variables)
        if (sameName(k, name)) {
            v = std::move(expression);
            return;
        }
    impl_->variables.emplace_back(name, std::move(expression));
}

void Report::setFunction(const std::string& name, Function function)
{
    std::string key = name;
    for (char& c : key)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (key.empty() || key == "IIF" || detail::isAggregateFunction(key))
        throw std::invalid_argument("a report function cannot be named \"" + name + "\"");
    impl_->functions[key] = std::move(function);
}

std::optional<std::string> Report::variable(const std::string& name) const
{
    for (const auto& [k, v] : impl_->variables)
        if (sameName(k, name))
            return v;
    return std::nullopt;
}

const std::vector<std::pair<std::string, std::string>>& Report::variables() const
{
    return impl_->variables;
}

void Report::addDataset(RowSource& source)
{
    impl_->datasets.push_back(&source);
}

void Report::addDataset(std::unique_ptr<RowSource> source)
{
    impl_->datasets.push_back(source.get());
    impl_->ownedDatasets.push_back(std::move(source));
}

void Report::clearDatasets()
{
    impl_->datasets.clear();
    impl_->ownedDatasets.clear();
}

RowSource* Report::findDataset(std::string_view name) const
{
    // The latest of two datasets of one name wins, as a screen re-binding a name expects.
    for (auto it = impl_->datasets.rbegin(); it != impl_->datasets.rend(); ++it)
        if (sameName((*it)->name(), name))
            return *it;
    return nullptr;
}

bool Report::prepare()
{
    impl_->prepared.clear();
    impl_->isPrepared = false;
    try {
        detail::PrepareInput in{impl_->pages, impl_->variables,
                                [this](std::string_view n) { return findDataset(n); },
                                onBeforePrint, impl_->functions};
        impl_->prepared = detail::prepareReport(in);
        impl_->isPrepared = true;
        impl_->lastError.clear();
        return true;
    } catch (const std::exception& e) {
        impl_->prepared.clear();
        impl_->lastError = (impl_->name.empty() ? std::string() : impl_->name + ": ") + e.what();
        return false;
    }
}

const std::vector<PreparedPage>& Report::preparedPages() const
{
    return impl_->prepared;
}

bool Report::exportPdf(const std::filesystem::path& file)
{
    try {
        if (!impl_->isPrepared)
            throw std::runtime_error("the report is not prepared");
        if (impl_->prepared.empty())
            throw std::runtime_error("the report has no page to print");
        detail::renderPdf(impl_->prepared, file, impl_->name);
        return true;
    } catch (const std::exception& e) {
        impl_->lastError = e.what();
        return false;
    }
}

} // namespace platform::report
