#include "platform/report/ReportComponent.h"

#include <cstdio>

namespace platform::report {

std::string Color::toText() const
{
    if (none)
        return "none";
    char buf[8];
    std::snprintf(buf, sizeof buf, "#%02X%02X%02X", r, g, b);
    return buf;
}

bool Color::parse(const std::string& text, Color& out)
{
    if (text == "none" || text == "transparent") {
        out = transparent();
        return true;
    }
    auto hex = [](char c) -> int {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    };
    if (text.size() == 7 && text[0] == '#') {
        int v[6];
        for (int i = 0; i < 6; ++i)
            if ((v[i] = hex(text[i + 1])) < 0)
                return false;
        out = rgb(v[0] * 16 + v[1], v[2] * 16 + v[3], v[4] * 16 + v[5]);
        return true;
    }
    if (text.size() == 4 && text[0] == '#') {
        int v[3];
        for (int i = 0; i < 3; ++i)
            if ((v[i] = hex(text[i + 1])) < 0)
                return false;
        out = rgb(v[0] * 17, v[1] * 17, v[2] * 17);
        return true;
    }
    return false;
}

ReportComponent::ReportComponent(const ReportComponent& other)
    : kind_(other.kind_), name_(other.name_), left_(other.left_), top_(other.top_),
      width_(other.width_), height_(other.height_), description_(other.description_),
      hint_(other.hint_)
{
    objects_.reserve(other.objects_.size());
    for (const auto& child : other.objects_)
        objects_.push_back(child->clone());
}

ReportComponent::~ReportComponent() = default;

ReportComponent& ReportComponent::add(std::unique_ptr<ReportComponent> child)
{
    objects_.push_back(std::move(child));
    return *objects_.back();
}

} // namespace platform::report
