#include "customdata/generic/GenericReports.h"

#include "common/AppLog.h"
#include "common/ReportFormat.h"
#include "domain/customdata/TTable_Operation.h"
#include "library/DateTimeUtils.h"
#include "library/IntDates.h"
#include "platform/db/Dialect.h"
#include "platform/db/Transaction.h"
#include "platform/report/MemoryRowSource.h"
#include "platform/report/Report.h"

#include <zlib.h>

#include <algorithm>

namespace db = platform::db;
namespace rep = platform::report;
using TO = TTable_Operation;

namespace generic {

namespace {

constexpr const char* kDataset = "frxDBDataset1";
constexpr int kBandWidth = 718; // A4 between 10 mm margins
constexpr int kCaptionWidth = 200, kGap = 10, kLine = 22, kPictureHeight = 150;

std::string xmlEscaped(const std::string& s)
{
    std::string out;
    for (char c : s) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

// "yyyy-mm-dd..." as yyyymmdd; 0 for anything else.
int isoDate(const std::string& s)
{
    if (s.size() < 10 || s[4] != '-' || s[7] != '-')
        return 0;
    try {
        return std::stoi(s.substr(0, 4)) * 10000 + std::stoi(s.substr(5, 2)) * 100 +
               std::stoi(s.substr(8, 2));
    } catch (...) {
        return 0;
    }
}

// "hh:mm[:ss]" (also after a date and a space or "T") as hhmm; -1 for anything else.
int isoTime(std::string s)
{
    const auto sep = s.find_first_of(" T");
    if (s.size() > 10 && sep == 10)
        s = s.substr(11);
    if (s.size() < 5 || s[2] != ':')
        return -1;
    try {
        return std::stoi(s.substr(0, 2)) * 100 + std::stoi(s.substr(3, 2));
    } catch (...) {
        return -1;
    }
}

rep::Value fieldValue(const GenField& f, const db::Variant& v)
{
    if (v.isNullOrEmpty())
        return rep::Value::null();
    if (v.kind() == db::VariantKind::Blob) {
        const db::Blob& b = v.asBlob();
        return rep::Value::ofBlob(std::string(b.begin(), b.end()));
    }
    if (f.code == TO::ctDate && !v.isNumeric()) {
        const int d = isoDate(v.toString());
        return d ? rep::Value::ofNumber(d) : rep::Value::ofText(v.toString());
    }
    if (f.code == TO::ctTime && !v.isNumeric()) {
        const int t = isoTime(v.toString());
        return t >= 0 ? rep::Value::ofNumber(t) : rep::Value::ofText(v.toString());
    }
    if (v.kind() == db::VariantKind::Boolean)
        return rep::Value::ofText(v.asBool() ? "True" : "False");
    if (v.isNumeric())
        return rep::Value::ofNumber(v.toDouble());
    return rep::Value::ofText(v.toString());
}

std::string bytesOf(const db::Variant& v)
{
    if (v.kind() == db::VariantKind::Blob)
        return std::string(v.asBlob().begin(), v.asBlob().end());
    return v.isNullOrEmpty() ? std::string() : v.toString();
}

// The memo text that prints field f of the row.
std::string valueExpression(const GenField& f)
{
    const std::string ref = std::string(kDataset) + ".\"" + f.name + "\"";
    if (f.code == TO::ctDate)
        return "[DateText(" + ref + ")]";
    if (f.code == TO::ctTime)
        return "[TimeText(" + ref + ")]";
    return "[" + ref + "]";
}

} // namespace

std::int32_t TemplateCrc(const std::string& text)
{
    const uLong crc = ::crc32(::crc32(0L, Z_NULL, 0),
                              reinterpret_cast<const Bytef*>(text.data()),
                              static_cast<uInt>(text.size()));
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(crc));
}

std::string SafeReportName(const std::string& name)
{
    std::string s = name;
    const auto slash = s.find_last_of("/\\");
    if (slash != std::string::npos)
        s = s.substr(slash + 1);
    const auto colon = s.find_last_of(':');
    if (colon != std::string::npos)
        s = s.substr(colon + 1);
    std::string out;
    for (char c : s)
        if (static_cast<unsigned char>(c) >= 32 && std::string("<>\"|?*").find(c) == std::string::npos)
            out += c;
    const auto first = out.find_first_not_of(". ");
    out = first == std::string::npos ? std::string() : out.substr(first);
    while (!out.empty() && (out.back() == ' ' || out.back() == '.'))
        out.pop_back();
    return out;
}

std::vector<StoredReport> LoadReports(db::Connection& conn, int tableId)
{
    const db::QueryResult r =
        conn.query("SELECT Rep_ID, Report_Name, Report, Report_CRC, ISDefualtRep, Logo_Pict, "
                   "Footer_Page1, Footer_Page2 FROM Table_Reports WHERE Table_id = ? "
                   "ORDER BY Rep_ID",
                   {tableId});
    std::vector<StoredReport> out;
    for (std::size_t i = 0; i < r.rowCount(); ++i) {
        StoredReport s;
        s.repId = r.value(i, 0).toInt();
        s.name = r.value(i, 1).toString();
        const db::Variant t = r.value(i, 2);
        if (t.kind() == db::VariantKind::Blob)
            s.text.assign(t.asBlob().begin(), t.asBlob().end());
        else
            s.text = t.toString();
        s.crc = r.value(i, 3).isNullOrEmpty() ? 0 : r.value(i, 3).toInt64();
        s.isDefault = !r.value(i, 4).isNullOrEmpty() && r.value(i, 4).toInt() == 1;
        s.logo = bytesOf(r.value(i, 5));
        s.footer1 = bytesOf(r.value(i, 6));
        s.footer2 = bytesOf(r.value(i, 7));
        out.push_back(std::move(s));
    }
    return out;
}

std::optional<StoredReport> DefaultReport(const std::vector<StoredReport>& reports)
{
    for (const StoredReport& r : reports)
        if (r.isDefault)
            return r;
    if (reports.empty())
        return std::nullopt;
    return reports.front();
}

std::string CardTemplate(const GenericTable& table, bool arabic)
{
    // English layout; the Arabic one puts each object at the band's other side.
    const auto left = [arabic](int l, int w) { return arabic ? kBandWidth - l - w : l; };
    const std::string rtl = arabic ? " rtl=\"true\"" : "";
    const int valueLeft = kCaptionWidth + kGap, valueWidth = kBandWidth - valueLeft;
    std::string body;
    int top = 0, n = 0;
    for (const GenField& f : table.fields()) {
        const std::string id = std::to_string(++n);
        body += "      <memo name=\"Caption" + id + "\" left=\"" +
                std::to_string(left(0, kCaptionWidth)) + "\" top=\"" + std::to_string(top) +
                "\" width=\"" + std::to_string(kCaptionWidth) + "\" height=\"" +
                std::to_string(kLine) + "\" style=\"bold\" fill=\"#DDE4EE\" frame=\"all\"" + rtl +
                ">" + xmlEscaped(f.name) + "</memo>\n";
        if (f.image) {
            body += "      <picture name=\"Value" + id + "\" left=\"" +
                    std::to_string(left(valueLeft, valueWidth)) + "\" top=\"" +
                    std::to_string(top) + "\" width=\"" + std::to_string(valueWidth) +
                    "\" height=\"" + std::to_string(kPictureHeight) + "\" dataset=\"" + kDataset +
                    "\" field=\"" + xmlEscaped(f.name) + "\" description=\"" +
                    xmlEscaped(f.name) + "\"/>\n";
            top += kPictureHeight + 4;
        } else {
            body += "      <memo name=\"Value" + id + "\" left=\"" +
                    std::to_string(left(valueLeft, valueWidth)) + "\" top=\"" +
                    std::to_string(top) + "\" width=\"" + std::to_string(valueWidth) +
                    "\" height=\"" + std::to_string(kLine) + "\" frame=\"all\"" + rtl + ">" +
                    xmlEscaped(valueExpression(f)) + "</memo>\n";
            top += kLine;
        }
    }
    const std::string printed = arabic ? "تاريخ الطباعة : [PrintDate]" : "Printed: [PrintDate]";
    const std::string page =
        arabic ? "صفحة [Page#] من [TotalPages#]" : "Page [Page#] of [TotalPages#]";
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<report version=\"1\" name=\"Card\">\n"
           "  <data>\n"
           "    <dataset name=\"" + std::string(kDataset) + "\"/>\n"
           "    <variable name=\"TableName\">''</variable>\n"
           "    <variable name=\"FirmName\">''</variable>\n"
           "  </data>\n"
           "  <page name=\"Page1\" width=\"210\" height=\"297\" margins=\"10 10 10 10\">\n"
           "    <pageHeader name=\"PageHeader1\" height=\"70\">\n"
           "      <memo name=\"Firm\" left=\"" + std::to_string(left(0, 480)) +
           "\" top=\"0\" width=\"480\" height=\"22\" size=\"12\" style=\"bold\"" + rtl +
           ">[FirmName]</memo>\n"
           "      <memo name=\"Printed\" left=\"" + std::to_string(left(480, 238)) +
           "\" top=\"0\" width=\"238\" height=\"18\" size=\"9\" align=\"right\"" + rtl + ">" +
           printed + "</memo>\n"
           "      <memo name=\"PageNo\" left=\"" + std::to_string(left(480, 238)) +
           "\" top=\"18\" width=\"238\" height=\"18\" size=\"9\" align=\"right\"" + rtl + ">" +
           page + "</memo>\n"
           "      <memo name=\"Title\" left=\"0\" top=\"36\" width=\"718\" height=\"26\" "
           "size=\"14\" style=\"bold\" align=\"center\"" + rtl + ">[TableName]</memo>\n"
           "    </pageHeader>\n"
           "    <masterData name=\"MasterData1\" height=\"" + std::to_string(top + 10) +
           "\" dataset=\"" + kDataset + "\">\n" + body +
           "    </masterData>\n"
           "  </page>\n"
           "</report>\n";
}

std::string CheckTemplate(const std::string& text)
{
    rep::Report r;
    if (r.loadFromString(text))
        return {};
    return r.lastError().empty() ? "The report could not be read." : r.lastError();
}

int SaveReportTemplate(db::Connection& conn, int tableId, int repId, const std::string& name,
                       const std::string& text)
{
    const std::string error = CheckTemplate(text);
    if (!error.empty())
        throw platform::UserError("لم يمكن تحميل ملف التقرير.\r\n" + error,
                                  "Can't load report file.\r\n" + error);
    const std::string safe = SafeReportName(name);
    if (safe.empty())
        throw platform::UserError("اسم التقرير غير صالح", "The report's name is not valid.");
    const db::Blob bytes(text.begin(), text.end());
    db::Transaction tx(conn, db::TransactionMode::Immediate);
    if (repId == 0) {
        conn.dialect().lockKey(conn, "Table_Reports", "Rep_ID");
        const db::Variant m =
            conn.scalar("SELECT MAX(Rep_ID) FROM Table_Reports WHERE Table_id = ?", {tableId});
        repId = m.isNullOrEmpty() ? 1 : m.toInt() + 1;
        conn.execute("INSERT INTO Table_Reports (Table_id, Rep_ID, Report_Name, Report, "
                     "Report_CRC, ISDefualtRep) VALUES (?, ?, ?, ?, ?, ?)",
                     {tableId, repId, safe, bytes, TemplateCrc(text), repId == 1 ? 1 : 0});
    } else if (conn.execute("UPDATE Table_Reports SET Report_Name = ?, Report = ?, Report_CRC = ? "
                            "WHERE Table_id = ? AND Rep_ID = ?",
                            {safe, bytes, TemplateCrc(text), tableId, repId}) == 0) {
        throw RowGone();
    }
    tx.commit();
    return repId;
}

ReportPictures PicturesOf(const StoredReport& report)
{
    ReportPictures p;
    p.logo = report.logo;
    p.footer1 = report.footer1;
    p.footer2 = report.footer2;
    return p;
}

void DeleteReportTemplate(db::Connection& conn, int tableId, int repId)
{
    db::Transaction tx(conn, db::TransactionMode::Immediate);
    const db::Variant wasDefault = conn.scalar(
        "SELECT ISDefualtRep FROM Table_Reports WHERE Table_id = ? AND Rep_ID = ?",
        {tableId, repId});
    if (conn.execute("DELETE FROM Table_Reports WHERE Table_id = ? AND Rep_ID = ?",
                     {tableId, repId}) == 0)
        throw RowGone();
    if (!wasDefault.isNullOrEmpty() && wasDefault.toInt() == 1) {
        const db::Variant first =
            conn.scalar("SELECT MIN(Rep_ID) FROM Table_Reports WHERE Table_id = ?", {tableId});
        if (!first.isNullOrEmpty())
            conn.execute("UPDATE Table_Reports SET ISDefualtRep = 1 WHERE Table_id = ? AND "
                         "Rep_ID = ?",
                         {tableId, first.toInt()});
    }
    tx.commit();
}

bool LoadRowsReport(rep::Report& report, const std::string& text, const GenericTable& table,
                    const std::vector<Values>& rows, const std::string& title,
                    const ReportPictures& pictures, std::string& error)
{
    report.onBeforePrint = nullptr;
    report.clearDatasets();
    report.clear();
    if (!report.loadFromString(text)) {
        error = report.lastError();
        return false;
    }
    std::vector<std::string> names;
    for (const GenField& f : table.fields())
        names.push_back(f.name);
    auto source = std::make_unique<rep::MemoryRowSource>(kDataset, names);
    for (const Values& row : rows) {
        std::vector<rep::Value> values;
        for (const GenField& f : table.fields()) {
            const auto it = row.find(f.name);
            if (it == row.end()) {
                values.push_back(rep::Value::null());
            } else if (f.pictureFile) {
                // The row holds the store's name for the picture; the report draws its bytes.
                std::string bytes;
                if (pictures.storedPicture && !it->second.isNullOrEmpty()) {
                    try {
                        bytes = pictures.storedPicture(f, row, it->second.toString());
                    } catch (const std::exception& e) {
                        AppendLogLine(std::string("LaodRepImages:") + e.what());
                    }
                }
                values.push_back(bytes.empty() ? rep::Value::null()
                                               : rep::Value::ofBlob(std::move(bytes)));
            } else {
                values.push_back(fieldValue(f, it->second));
            }
        }
        source->addRow(std::move(values));
    }
    const rep::RowSource* data = source.get();
    report.addDataset(std::move(source));
    std::vector<std::string> pictureFields;
    for (const GenField& f : table.fields())
        if (f.image)
            pictureFields.push_back(f.name);
    report.onBeforePrint = [data, pictureFields, logo = pictures.logo,
                            footer1 = pictures.footer1,
                            footer2 = pictures.footer2](rep::ReportComponent& c) {
        try {
            if (auto* qr = c.as<rep::QrCodeView>()) {
                // A description that names no field of the row leaves the text as it is.
                if (!qr->description().empty())
                    qr->fillFromFields(*data);
                return;
            }
            auto* pic = c.as<rep::PictureView>();
            if (!pic)
                return;
            const std::string& d = pic->description();
            const std::string* own = d == "Logo"           ? &logo
                                     : d == "Footer_Page1" ? &footer1
                                     : d == "Footer_Page2" ? &footer2
                                                           : nullptr;
            if (own) {
                if (own->empty())
                    pic->clearPicture();
                else
                    pic->setPicture(*own);
                return;
            }
            const bool isPicture =
                std::any_of(pictureFields.begin(), pictureFields.end(),
                            [&](const std::string& n) { return TO::CompareText(n, d); });
            if (!isPicture)
                return;
            const rep::Value v = data->value(data->fieldIndex(d));
            if (v.kind == rep::Value::Kind::Blob && !v.text.empty())
                pic->setPicture(v.text);
            else
                pic->clearPicture();
        } catch (const std::exception& e) {
            AppendLogLine(std::string("LaodRepImages:") + e.what());
        }
    };
    report.setVariable("TableName", ReportTextValue(title));
    ReportDateStyle style;
    try {
        style = SessionReportDateStyle();
    } catch (...) {
        // Outside a session (tools): the default style.
    }
    const TDateTime now = Now();
    SetReportFormatting(report, style, DateToInt(now), TimeToInt(now));
    return true;
}

bool LoadRowReport(rep::Report& report, const std::string& text, const GenericTable& table,
                   const Values& row, const std::string& title, std::string& error)
{
    return LoadRowsReport(report, text, table, {row}, title, {}, error);
}

} // namespace generic
