#include "platform/report/PictureView.h"

#include <fstream>
#include <sstream>

namespace platform::report {

void PictureView::setPicture(std::string bytes)
{
    picture_ = std::make_shared<const std::string>(std::move(bytes));
}

bool PictureView::loadFromFile(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream data;
    data << in.rdbuf();
    if (in.bad())
        return false;
    setPicture(data.str());
    return true;
}

} // namespace platform::report
