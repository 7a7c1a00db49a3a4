#pragma once
// Base of everything a report template holds: pages, bands and the objects inside bands.
// Positions and sizes are in pixels of 1/96 inch (the template unit); page paper sizes and
// margins are in millimetres (see ReportPage).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform::report {

inline constexpr double kPxPerMm = 96.0 / 25.4;

enum class ComponentKind {
    DataPage,
    Page,
    Band,
    Memo,
    Line,
    Shape,
    Picture,
    Barcode,
    QrCode,
    Chart
};

// An RGB colour, or no colour at all (no fill).
struct Color {
    std::uint8_t r = 0, g = 0, b = 0;
    bool none = false;

    static Color rgb(std::uint8_t r, std::uint8_t g, std::uint8_t b) { return {r, g, b, false}; }
    static Color black() { return rgb(0, 0, 0); }
    static Color white() { return rgb(255, 255, 255); }
    static Color transparent() { return {0, 0, 0, true}; }
    bool operator==(const Color&) const = default;

    std::string toText() const; // "#RRGGBB" or "none"
    // "#RRGGBB", "#RGB" or "none"; false for anything else.
    static bool parse(const std::string& text, Color& out);
};

class ReportComponent {
public:
    using Objects = std::vector<std::unique_ptr<ReportComponent>>;

    explicit ReportComponent(ComponentKind kind) : kind_(kind) {}
    ReportComponent(const ReportComponent& other); // copies the children too
    ReportComponent& operator=(const ReportComponent&) = delete;
    virtual ~ReportComponent();

    ComponentKind kind() const { return kind_; }

    const std::string& name() const { return name_; }
    void setName(std::string name) { name_ = std::move(name); }

    double left() const { return left_; }
    void setLeft(double v) { left_ = v; }
    double top() const { return top_; }
    void setTop(double v) { top_ = v; }
    double width() const { return width_; }
    void setWidth(double v) { width_ = v; }
    double height() const { return height_; }
    void setHeight(double v) { height_ = v; }

    // Free texts the screens use to find and fill objects before printing (a picture whose
    // description names a column, a QR code whose description lists fields).
    const std::string& description() const { return description_; }
    void setDescription(std::string v) { description_ = std::move(v); }
    const std::string& hint() const { return hint_; }
    void setHint(std::string v) { hint_ = std::move(v); }

    // Child objects: the bands of a page, the objects of a band.
    Objects& objects() { return objects_; }
    const Objects& objects() const { return objects_; }
    ReportComponent& add(std::unique_ptr<ReportComponent> child);

    virtual std::unique_ptr<ReportComponent> clone() const = 0;

    template <class T> T* as() { return dynamic_cast<T*>(this); }
    template <class T> const T* as() const { return dynamic_cast<const T*>(this); }

private:
    ComponentKind kind_;
    std::string name_;
    double left_ = 0, top_ = 0, width_ = 0, height_ = 0;
    std::string description_, hint_;
    Objects objects_;
};

// Gives a concrete component its clone().
template <class Derived> class ComponentOf : public ReportComponent {
public:
    using ReportComponent::ReportComponent;
    std::unique_ptr<ReportComponent> clone() const override
    {
        return std::make_unique<Derived>(static_cast<const Derived&>(*this));
    }
};

} // namespace platform::report
