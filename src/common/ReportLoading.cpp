#include "common/ReportLoading.h"

#include "common/AppTexts.h"
#include "common/ReportFormat.h"
#include "library/IntDates.h"
#include "library/LibPaths.h"
#include "library/LibUtils.h"
#include "platform/ini/SourceTree.h"
#include "platform/report/Report.h"
#include "session/SessionContext.h"

#include <filesystem>

namespace fs = std::filesystem;
namespace report = platform::report;

namespace {

// The server process prints nowhere itself: reports leave it as PDF files, so it knows no
// printer and a report keeps the printer its template names.
std::vector<std::string> serverPrinters()
{
    return {};
}

// A template name stays a plain file name inside the reports folder.
bool safeTemplateName(const std::string& name)
{
    return !IsBlank(name) && name.find_first_of("/\\:") == std::string::npos &&
           name.find("..") == std::string::npos && name.find('\0') == std::string::npos;
}

void setFirmVariables(report::Report& r, const SessionContext& m)
{
    const TFirmInfo& firm = m.AppSettings.FirmInfo;
    for (const char* n : {"FirmName", "FirmName_", "_FirmName"})
        r.setVariable(n, ReportTextValue(firm.FirmName));
    for (const char* n : {"Address", "_Address", "Address_"})
        r.setVariable(n, ReportTextValue(firm.Address));
    const std::string cr[] = {firm.CRFooter.Footer1, firm.CRFooter.Footer2, firm.CRFooter.Footer3,
                              firm.CRFooter.Footer4, firm.CRFooter.Footer5};
    for (int i = 0; i < 5; ++i)
        r.setVariable("CRFooter" + std::to_string(i + 1), ReportTextValue(cr[i]));
    const std::string deb[] = {firm.DebFoorer.Footer1, firm.DebFoorer.Footer2,
                               firm.DebFoorer.Footer3, firm.DebFoorer.Footer4,
                               firm.DebFoorer.Footer5};
    for (int i = 0; i < 5; ++i)
        r.setVariable("DebFooter" + std::to_string(i + 1), ReportTextValue(deb[i]));
    const std::string phone = FirmPhoneFaxText(firm.Phone, firm.Fax, m.LangRTL);
    for (const char* n : {"Phone", "_Phone", "Phone_"})
        r.setVariable(n, ReportTextValue(phone));
    const std::string app = AppName();
    for (const char* n : {"AppName", "_AppName", "AppName_"})
        r.setVariable(n, ReportTextValue(app));
}

} // namespace

std::string ChooseReportPrinter(const std::vector<std::string>& printers, int index)
{
    if (printers.empty())
        return {};
    if (index >= 0 && index < static_cast<int>(printers.size()))
        return printers[static_cast<std::size_t>(index)];
    return printers.front();
}

std::string FirmPhoneFaxText(const std::string& phone, const std::string& fax, bool arabic)
{
    std::string s;
    if (!IsBlank(phone))
        s = std::string(arabic ? "هاتف:" : "Phone:") + " " + phone;
    if (!IsBlank(fax)) {
        if (!s.empty())
            s += "  ";
        s += std::string(arabic ? "فاكس:" : "Fax:") + " " + fax;
    }
    return s;
}

bool LoadReport(report::Report& Report, const std::string& Name, int PrinterIndex)
{
    SessionContext& m = CurrentSession();
    bool loaded = false;
    if (safeTemplateName(Name)) {
        // The data folder's copy wins (a template edited locally); the templates shipped with
        // the program stand in for any it lacks, so a fresh program folder prints.
        const fs::path folders[] = {fs::path(m.DataFolder) / "Reports",
                                    platform::sourceTreePath() / "files" / "Reports"};
        const auto find = [&](const std::string& fileName) -> fs::path {
            std::error_code ec;
            for (const fs::path& folder : folders)
                if (fs::is_regular_file(folder / fileName, ec))
                    return folder / fileName;
            return {};
        };
        fs::path file = m.LangRTL ? fs::path() : find(Name + "e.fr3");
        if (file.empty())
            file = find(Name + ".fr3");
        loaded = !file.empty() && Report.loadFromFile(file);
    }
    if (!loaded) {
        std::string text;
        m.ArEnText("لم يمكن تحميل ملف التقرير.", "Can't load report file.", text);
        ShowMainErrorMsg(text + "\r\n" + ReportsPath() + Name);
        return false;
    }
    if (PrinterIndex != -1) {
        const std::string printer = ChooseReportPrinter(serverPrinters(), PrinterIndex);
        if (!printer.empty())
            Report.setPrinterName(printer);
    }
    try {
        setFirmVariables(Report, m);
    } catch (...) {
        // The template is loaded; a report without the firm's data still prints.
    }
    const TDateTime now = Now();
    SetReportFormatting(Report, SessionReportDateStyle(), DateToInt(now), TimeToInt(now));
    return true;
}

void MirrorReportRTL(report::Report& Report)
{
    auto& pages = Report.pages();
    for (std::size_t p = 1; p < pages.size(); ++p) {
        for (auto& band : pages[p]->objects()) {
            const double b = band->width();
            for (auto& obj : band->objects()) {
                obj->setLeft(b - obj->left() - obj->width());
                auto* memo = obj->as<report::MemoView>();
                if (!memo)
                    continue;
                memo->setRightToLeft(!memo->rightToLeft());
                memo->setGapX(4);
                if (memo->hAlign() == report::HAlign::Right)
                    memo->setHAlign(report::HAlign::Left);
                report::Frame& f = memo->frame();
                if (f.left != f.right)
                    std::swap(f.left, f.right);
            }
        }
    }
}

int IniPrinterIndex()
{
    try {
        return std::stoi(ReadIniValue("GenSetting", "DPrinterIndex", -1));
    } catch (const std::exception&) {
        return -1;
    }
}
