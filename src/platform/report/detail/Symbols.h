#pragma once
// Barcode and QR symbols as geometry, shared by preparing (sizes, checks) and drawing.
#include "platform/report/QrCodeView.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace platform::report::detail {

struct QrMatrix {
    int size = 0;                   // modules per side
    std::vector<std::uint8_t> dark; // size * size, row by row
};
// Nothing for an empty text or a text too long for a symbol.
std::optional<QrMatrix> encodeQr(const std::string& text, QrErrorCorrection level);

struct BarcodeGeometry {
    struct Bar {
        float x, y, width, height;
    };
    std::vector<Bar> bars;
    float width = 0, height = 0; // the whole symbol, quiet zones included
    std::string readable;        // the human-readable text Zint gives for the symbol
};
// The bars of a one-dimensional symbol; nothing, with the reason in `error`, when the text cannot
// be encoded in that symbology.
std::optional<BarcodeGeometry> encodeBarcode(const std::string& type, const std::string& text,
                                             std::string& error);
int zintSymbology(const std::string& type); // 0 for an unknown type

} // namespace platform::report::detail
