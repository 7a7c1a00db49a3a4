#include "platform/report/detail/Symbols.h"

#include <memory>
#include <qrencode.h>
#include <zint.h>

namespace platform::report::detail {

std::optional<QrMatrix> encodeQr(const std::string& text, QrErrorCorrection level)
{
    if (text.empty())
        return std::nullopt;
    static const QRecLevel levels[] = {QR_ECLEVEL_L, QR_ECLEVEL_M, QR_ECLEVEL_Q, QR_ECLEVEL_H};
    // Byte mode keeps UTF-8 texts (Arabic names) intact; 0 lets the library pick the version.
    std::unique_ptr<QRcode, void (*)(QRcode*)> code(
        QRcode_encodeString8bit(text.c_str(), 0, levels[static_cast<int>(level)]), QRcode_free);
    if (!code)
        return std::nullopt;
    QrMatrix m;
    m.size = code->width;
    m.dark.resize(static_cast<std::size_t>(m.size) * m.size);
    for (std::size_t i = 0; i < m.dark.size(); ++i)
        m.dark[i] = code->data[i] & 1;
    return m;
}

int zintSymbology(const std::string& type)
{
    if (type == "code128")
        return BARCODE_CODE128;
    if (type == "code39")
        return BARCODE_CODE39;
    if (type == "code93")
        return BARCODE_CODE93;
    if (type == "ean8" || type == "ean13")
        return BARCODE_EANX;
    if (type == "upca")
        return BARCODE_UPCA;
    if (type == "itf")
        return BARCODE_C25INTER;
    if (type == "codabar")
        return BARCODE_CODABAR;
    return 0;
}

std::optional<BarcodeGeometry> encodeBarcode(const std::string& type, const std::string& text,
                                             std::string& error)
{
    int symbology = zintSymbology(type);
    if (symbology == 0) {
        error = "unknown barcode type " + type;
        return std::nullopt;
    }
    if (text.empty()) {
        error = "nothing to encode";
        return std::nullopt;
    }
    std::unique_ptr<zint_symbol, void (*)(zint_symbol*)> sym(ZBarcode_Create(), ZBarcode_Delete);
    if (!sym) {
        error = "out of memory";
        return std::nullopt;
    }
    sym->symbology = symbology;
    sym->input_mode = UNICODE_MODE;
    sym->show_hrt = 0;          // the report draws the text itself, in its own font
    sym->whitespace_width = 10; // quiet zones of ten modules, so scanners find the edges
    sym->scale = 1;
    int rc = ZBarcode_Encode_and_Buffer_Vector(sym.get(),
                                               reinterpret_cast<const unsigned char*>(text.data()),
                                               static_cast<int>(text.size()), 0);
    if (rc >= ZINT_ERROR || !sym->vector) {
        error = sym->errtxt[0] ? sym->errtxt : "cannot encode \"" + text + "\"";
        return std::nullopt;
    }
    BarcodeGeometry g;
    g.width = sym->vector->width;
    g.height = sym->vector->height;
    for (auto* r = sym->vector->rectangles; r; r = r->next)
        g.bars.push_back({r->x, r->y, r->width, r->height});
    g.readable = reinterpret_cast<const char*>(sym->text);
    if (g.readable.empty())
        g.readable = text;
    return g;
}

} // namespace platform::report::detail
