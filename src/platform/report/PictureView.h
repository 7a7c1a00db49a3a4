#pragma once
// A picture (PNG, JPEG or uncompressed BMP). Where it comes from, first match wins:
//   1. the blob field `dataField` of `dataset` in the current row;
//   2. the picture put into the object by code (setPicture, loadFromFile);
//   3. the file named by `file`, a text with expressions ("[ImageName]").
// Nothing is drawn when none gives a picture, or the bytes are not a picture we read.
#include "platform/report/ReportComponent.h"

#include <filesystem>

namespace platform::report {

class PictureView : public ComponentOf<PictureView> {
public:
    PictureView() : ComponentOf(ComponentKind::Picture) {}

    const std::string& file() const { return file_; }
    void setFile(std::string v) { file_ = std::move(v); }
    const std::string& dataset() const { return dataset_; }
    void setDataset(std::string v) { dataset_ = std::move(v); }
    const std::string& dataField() const { return dataField_; }
    void setDataField(std::string v) { dataField_ = std::move(v); }

    // Keep the picture's proportions inside the object (centred); otherwise stretch it to fill.
    bool keepAspect() const { return keepAspect_; }
    void setKeepAspect(bool v) { keepAspect_ = v; }

    const std::shared_ptr<const std::string>& picture() const { return picture_; }
    void setPicture(std::string bytes);
    void setPicture(std::shared_ptr<const std::string> bytes) { picture_ = std::move(bytes); }
    void clearPicture() { picture_.reset(); }
    // Reads the file into the object; false (picture unchanged) when it cannot be read.
    bool loadFromFile(const std::filesystem::path& file);

private:
    std::string file_, dataset_, dataField_;
    bool keepAspect_ = true;
    std::shared_ptr<const std::string> picture_; // shared by the printed copies
};

// The file extension (".png", ".jpg", ".bmp") of bytes that this engine reads and draws as a
// picture, judged by decoding them; "" for anything else, whatever its name says.
std::string pictureExtension(const std::string& bytes);

// A plain logo (a framed square with a document mark) as PNG bytes, for labels without one.
std::string plainLogoPng();

} // namespace platform::report
