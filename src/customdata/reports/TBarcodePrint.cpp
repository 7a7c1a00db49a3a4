#include "customdata/reports/TBarcodePrint.h"

#include "common/AppSettings.h"
#include "common/AppTexts.h"
#include "common/FileNames.h"
#include "common/LabelOpeners.h"
#include "common/MainPageScreens.h"
#include "common/ProcRegistry.h"
#include "common/ReportFormat.h"
#include "common/ScreenKit.h"
#include "common/TextUtils.h"
#include "customdata/reports/ReportScreens.h"
#include "library/IntDates.h"
#include "library/LibUtils.h"
#include "library/Tx11AdoConnection.h"
#include "platform/base/Error.h"
#include "platform/report/PictureView.h"
#include "platform/report/Report.h"
#include "platform/web/Button.h"
#include "platform/web/DatePicker.h"
#include "platform/web/Edit.h"
#include "platform/web/FileUpload.h"
#include "platform/web/Image.h"
#include "platform/web/Session.h"
#include "session/SessionContext.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace web = platform::web;
namespace fs = std::filesystem;
using web::Text;
using customdata::reports::ShowReportScreen;

namespace {

namespace txt {
const Text DocCaption{"طابع الباركود", "BarCode printer"};
const Text TreatmentCaption{" طباعة الباركود للمعاملة", "Treatment BarCode printer"};
const Text DocDescription{"ملصق وثيقة: الرقم المسلسل كباركود ورمز QR مع العنوان والتاريخ والشعار.",
                          "A document label: the serial as a barcode and a QR code, with the "
                          "title, the date and the logo."};
const Text TreatmentDescription{
    "ملصق معاملة: الرقم المسلسل كباركود ورمز QR مع العنوان والتاريخ وعدد المرفقات والشعار.",
    "A correspondence label: the serial as a barcode and a QR code, with the title, the date, "
    "the number of attachments and the logo."};
const Text Serial{"رقم المسلسل :", "Document Serial :"};
const Text Attachment{"المرفقات :", "Attachment :"};
const Text Title{"العنوان :", "Title:"};
const Text Date{"التاريخ :", "Date :"};
const Text LogoLabel{"الشعار :", "Logo :"};
const Text NewLogo{"شعار جديد :", "New logo :"};
const Text LogoChange{"تغيير الشعار", "Logo change"};
const Text SerialLower{"رقم المسلل يجب ان يكون اكبر من الرقم السابق",
                       "Serial  No must be greater than the saved serial "};
const Text DocInvalid{"رقم المسلسل غير صحيح", "Invalid serial No."};
const Text TreatmentInvalid{"رقم السريال غير صحيح", "Invalid serial No."};
const Text NotPicture{"الملف المختار ليس صورة (PNG أو JPEG أو BMP).",
                      "The chosen file is not a picture (PNG, JPEG or BMP)."};
const Text TooLarge{"حجم الصورة أكبر من 10 ميجابايت.", "The picture is larger than 10 MB."};
const Text LogoNotSaved{"لم يمكن حفظ الشعار.", "The logo could not be saved."};
} // namespace txt

[[noreturn]] void refuse(const Text& t)
{
    throw platform::UserError(t.ar, t.en);
}

const bool registered = [] {
    RegisterMainPageScreen("ShowDocBarcodePrint", ShowDocBarcodePrint,
                           TDocBarcodePrint::kScreenKey);
    RegisterMainPageScreen("ShowTreatmentBarcodePrint", ShowTreatmentBarcodePrint,
                           TTreatmentBarcodePrint::kScreenKey);
    LabelOpeners().ShowDocBarcodePrintFor = ShowDocBarcodePrintFor;
    LabelOpeners().ShowTreatmentBarcodePrintFor = ShowTreatmentBarcodePrintFor;
    return true;
}();

// The whole trimmed text as an integer; nullopt for anything else.
std::optional<long long> wholeNumber(const std::string& s)
{
    const std::string t = Trim(s);
    long long v = 0;
    const char* end = t.data() + t.size();
    auto [p, ec] = std::from_chars(t.data(), end, v);
    if (t.empty() || ec != std::errc() || p != end)
        return std::nullopt;
    return v;
}

std::string readBytes(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

SessionContext& ctx()
{
    return CurrentSession();
}

std::string lastSerial()
{
    // Read afresh: another session may have printed since this screen opened.
    TAppSetupDataRec rec;
    LoadAppSettings(ctx().Conn, rec, 0, 0, ctx().StartFolder);
    return rec.LastBarcodeDocSerial;
}

} // namespace

std::string ProposedDocSerial(const std::string& last)
{
    return std::to_string(wholeNumber(last).value_or(0) + 1);
}

std::string ProposedTreatmentSerial(const std::string& last)
{
    const auto v = wholeNumber(last);
    return v ? std::to_string(*v + 1) : last;
}

std::string Code128Text(const std::string& serial)
{
    const std::string t = Trim(serial);
    for (unsigned char c : t)
        if (c < 0x20 || c > 0x7E)
            return {};
    return t;
}

int DocSerialRefusal(const std::string& typed, const std::string& last, bool given)
{
    if (!given && wholeNumber(typed).value_or(0) < wholeNumber(last).value_or(0))
        return 1;
    if (Trim(typed).empty())
        return 2;
    return 0;
}

TBarcodePrintForm::TBarcodePrintForm(web::Session& s, const char* name, const char* iniSection)
    : Form(s, name), section_(iniSection)
{
    setBounds(0, 0, 560, 460);
    setAutoSize(true);
}

void TBarcodePrintForm::showLogo()
{
    const fs::path p(LogoFile);
    Logo->setUrl(web::Session::current().cacheFileFrom(p, "logo" + p.extension().string()));
}

void TBarcodePrintForm::LogoUploaded(const std::vector<web::UploadedFile>& files)
{
    if (files.empty())
        return;
    const web::UploadedFile& f = files.front();
    std::string bytes = f.size > kMaxLogoBytes ? std::string() : readBytes(f.path);
    std::error_code ec;
    for (const auto& each : files)
        fs::remove(each.path, ec); // the upload's temporary copies are ours to remove
    if (f.size > kMaxLogoBytes || bytes.size() > kMaxLogoBytes)
        refuse(txt::TooLarge);
    // The stored name takes the extension of what the bytes are, never of the sent name.
    const std::string ext = platform::report::pictureExtension(bytes);
    if (ext.empty())
        refuse(txt::NotPicture);
    const fs::path folder = fs::path(ctx().StartFolder) / "files" / "files";
    std::string name;
    NewGUIDFileName(ext, name);
    const fs::path target = folder / name;
    fs::create_directories(folder, ec);
    {
        std::ofstream out(target, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!out.flush())
            refuse(txt::LogoNotSaved);
    }
    LogoFile = target.string();
    WriteIniValue(section_, "Picture", LogoFile);
    showLogo();
}

bool TBarcodePrintForm::printLabel(const std::string& templateName)
{
    std::string date;
    FormatIntDate(xDate->date(), date);
    return customdata::reports::PrintReport(templateName, [&](platform::report::Report& r) {
        // Values, never expression text: a title with quotes prints as typed.
        r.setVariable("RepTitle", ReportTextValue(xTitle->text()));
        r.setVariable("DocSerial", ReportTextValue(xDocSerial->text()));
        // Code 128 carries printable ASCII only; other serials (Arabic ones) are left to the
        // QR code and the printed text.
        r.setVariable("BarSerial", ReportTextValue(Code128Text(xDocSerial->text())));
        r.setVariable("docDate", ReportTextValue(date));
        r.setVariable("DocAttachement", ReportTextValue(xAttachement->text()));
        r.setVariable("ImageName", ReportTextValue(LogoFile));
    });
}

namespace {

// Builds the controls and fills the defaults of either label screen.
void buildLabelScreen(TBarcodePrintForm& f, const Text& caption, const Text& description,
                      const std::string& section, const std::string& proposedSerial)
{
    const auto head =
        customdata::reports::AddReportHead(f, caption, description, [&f] { f.Print(); });
    f.btnPRint = head.print;
    f.btnOk = head.close;
    kit::FieldRows* rows = head.rows;
    f.xDocSerial = rows->addEdit("xDocSerial", txt::Serial);
    f.xTitle = rows->addEdit("xTitle", txt::Title);
    f.xAttachement = rows->addEdit("xAttachement", txt::Attachment, web::EditMode::Digits);
    web::Panel* dateRow = rows->addRow(txt::Date, "lblxDate");
    f.xDate = new web::DatePicker(dateRow, "xDate");
    f.xDate->setAlign(web::Align::Client);
    web::Panel* logoRow = rows->addRow(txt::LogoLabel, "lblLogo");
    f.Logo = new web::Image(logoRow, "Logo");
    f.Logo->setWidth(96);
    f.Logo->setHeight(96);
    f.Logo->setStretch(true);
    f.OD = new web::FileUpload(rows->addRow(txt::NewLogo, "lblOD"), "OD");
    f.OD->setAccept("image/*");
    f.OD->setMaxSize(TBarcodePrintForm::kMaxLogoBytes);
    f.OD->setTitle(txt::LogoChange);
    f.OD->setAlign(web::Align::Client);
    f.OD->onUpload = [&f](const std::vector<web::UploadedFile>& files) { f.LogoUploaded(files); };

    if (!customdata::reports::FinishReportScreen(f))
        return;
    SessionContext& m = ctx();
    f.xTitle->setText(ReadIniValue(section, "Title", ""));
    f.LogoFile = ReadIniValue(section, "Picture", "");
    std::error_code ec;
    if (f.LogoFile.empty() || !fs::is_regular_file(f.LogoFile, ec)) {
        // The logo named is gone: the plain logo is written to the program folder and used.
        f.LogoFile = (fs::path(m.StartFolder) / "Log.png").string();
        std::ofstream out(f.LogoFile, std::ios::binary | std::ios::trunc);
        const std::string png = platform::report::plainLogoPng();
        out.write(png.data(), static_cast<std::streamsize>(png.size()));
        out.close();
        WriteIniValue(section, "Picture", f.LogoFile);
    }
    f.Logo->setUrl(web::Session::current().cacheFileFrom(
        f.LogoFile, "logo" + fs::path(f.LogoFile).extension().string()));
    f.xDocSerial->setText(proposedSerial);
    f.xDate->setDate(DateToInt(::Date()));
}

} // namespace

TDocBarcodePrint::TDocBarcodePrint(web::Session& s)
    : TBarcodePrintForm(s, kFormName, "BarcodeSetting")
{
    buildLabelScreen(*this, txt::DocCaption, txt::DocDescription, section_,
                     closed() ? std::string() : ProposedDocSerial(lastSerial()));
}

void TDocBarcodePrint::Print()
{
    const bool given = GivenSerial != 0;
    const std::string typed = xDocSerial->text();
    switch (DocSerialRefusal(typed, given ? std::string() : lastSerial(), given)) {
    case 1:
        refuse(txt::SerialLower);
    case 2:
        refuse(txt::DocInvalid);
    default:
        break;
    }
    if (!printLabel("DocBarcodePrint") || given)
        return;
    SessionContext& m = ctx();
    TAppSetupDataRec rec;
    LoadAppSettings(m.Conn, rec, 0, 0, m.StartFolder);
    rec.LastBarcodeDocSerial = Trim(typed);
    SaveAppSettings(m.Conn, rec, 0);
    m.AppSettings.LastBarcodeDocSerial = rec.LastBarcodeDocSerial;
    WriteIniValue(section_, "Title", xTitle->text());
}

TTreatmentBarcodePrint::TTreatmentBarcodePrint(web::Session& s)
    : TBarcodePrintForm(s, kFormName, "TreatMentBarcodeSetting")
{
    buildLabelScreen(*this, txt::TreatmentCaption, txt::TreatmentDescription, section_,
                     closed() ? std::string() : ProposedTreatmentSerial(lastSerial()));
}

void TTreatmentBarcodePrint::Print()
{
    if (Trim(xDocSerial->text()).empty())
        refuse(txt::TreatmentInvalid);
    if (printLabel("TreatmentBarcodePrint"))
        WriteIniValue(section_, "Title", xTitle->text());
}

namespace {

template <class F> F* openLabel()
{
    F* out = nullptr;
    ShowReportScreen(F::kFormName, F::kScreenKey, [&]() -> web::Form* {
        out = web::Session::current().create<F>();
        return out;
    });
    if (!out) // it was open already
        out = dynamic_cast<F*>(web::Session::current().findForm(F::kFormName));
    return out;
}

} // namespace

void ShowDocBarcodePrint()
{
    openLabel<TDocBarcodePrint>();
}

void ShowTreatmentBarcodePrint()
{
    openLabel<TTreatmentBarcodePrint>();
}

void ShowDocBarcodePrintFor(int date, int attachments, double serial)
{
    auto* f = openLabel<TDocBarcodePrint>();
    if (!f || f->closed())
        return;
    f->GivenSerial = serial;
    std::ostringstream s;
    s << std::fixed;
    s.precision(0);
    s << serial;
    f->xDocSerial->setText(s.str());
    f->xDate->setDate(web::DatePicker::validDate(date) ? date : 0);
    f->xAttachement->setText(std::to_string(attachments));
}

void ShowTreatmentBarcodePrintFor(int date, int attachments, const std::string& serial, double)
{
    auto* f = openLabel<TTreatmentBarcodePrint>();
    if (!f || f->closed())
        return;
    f->xDocSerial->setText(serial);
    f->xDate->setDate(web::DatePicker::validDate(date) ? date : 0);
    f->xAttachement->setText(std::to_string(attachments));
}
