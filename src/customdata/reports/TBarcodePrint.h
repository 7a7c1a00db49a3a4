#pragma once
// The label screens: a document label ("BarCode printer") and a correspondence label
// ("Treatment BarCode printer"), each a serial as Code 128 with its text and as a QR code,
// with a title, a date, the number of attachments and a logo, printed through the templates
// "DocBarcodePrint" and "TreatmentBarcodePrint". Titles and logos are kept per kind of label
// in the application ini; document labels are numbered from the settings'
// LastBarcodeDocSerial.
#include "platform/web/Form.h"

#include <string>
#include <vector>

namespace platform::web {
class Button;
class DatePicker;
class Edit;
class FileUpload;
class Image;
struct UploadedFile;
} // namespace platform::web

class TBarcodePrintForm : public platform::web::Form {
public:
    // Largest logo accepted from the browser.
    static constexpr std::uint64_t kMaxLogoBytes = 10485760;

    platform::web::Edit* xDocSerial = nullptr;
    platform::web::Edit* xAttachement = nullptr;
    platform::web::Edit* xTitle = nullptr;
    platform::web::DatePicker* xDate = nullptr;
    platform::web::Image* Logo = nullptr;
    platform::web::FileUpload* OD = nullptr;
    platform::web::Button* btnOk = nullptr;
    platform::web::Button* btnPRint = nullptr;

    // The logo file the labels print (full path).
    std::string LogoFile;

    // Prints the label (refusals raised in the session's language).
    virtual void Print() = 0;
    // Keeps an uploaded picture as the logo: pictures only (by content), under a new random
    // name in the program folder's files/files/.
    void LogoUploaded(const std::vector<platform::web::UploadedFile>& files);

protected:
    TBarcodePrintForm(platform::web::Session& session, const char* name, const char* iniSection);
    // Prints this screen's template with the five variables; false when it did not load.
    bool printLabel(const std::string& templateName);
    void showLogo();

    std::string section_;
};

class TDocBarcodePrint : public TBarcodePrintForm {
public:
    static constexpr const char* kFormName = "DocBarcodePrint";
    static constexpr const char* kScreenKey = "Doc_Barcode_Print";
    explicit TDocBarcodePrint(platform::web::Session& session);

    // The serial given by the opener (a document's id); 0 when typed by the user.
    double GivenSerial = 0;
    void Print() override;
};

class TTreatmentBarcodePrint : public TBarcodePrintForm {
public:
    static constexpr const char* kFormName = "TreatmentBarcodePrint";
    static constexpr const char* kScreenKey = "Treatment_Barcode_Print";
    explicit TTreatmentBarcodePrint(platform::web::Session& session);
    void Print() override;
};

// The serial a document label proposes: the saved one read as an integer (0 when it is no
// number) plus 1.
std::string ProposedDocSerial(const std::string& lastSerial);
// The serial a correspondence label proposes: the saved one plus 1 when it is an integer,
// else the saved text unchanged.
std::string ProposedTreatmentSerial(const std::string& lastSerial);
// The serial as the label's Code 128 carries it: trimmed, "" unless printable ASCII only.
std::string Code128Text(const std::string& serial);
// Why a document label may not print: 1 for a typed serial below the saved one (text that is
// no number reads as 0), 2 for a blank serial, 0 when it may. A given serial is never compared.
int DocSerialRefusal(const std::string& typed, const std::string& lastSerial, bool given);

void ShowDocBarcodePrint();
void ShowTreatmentBarcodePrint();
// For a given document: its date (yyyymmdd), attachments and serial (the document's id).
void ShowDocBarcodePrintFor(int date, int attachments, double serial);
// For a correspondence: its date, number of attached documents and serial text; id unused.
void ShowTreatmentBarcodePrintFor(int date, int attachments, const std::string& serial,
                                  double id);
